#include "projectiles/Mine.h"

#include "ai/AIUnit.h"

namespace qd {

void Mine::OnTriggerEnter(GameObject& other) {
    const AIUnit* unit = other.GetComponent<AIUnit>();
    if (!unit || unit->myTeam == team) return;
    GameObject& self = Object();
    // Two units entering in the same step set it off once.
    if (self.IsDestroying()) return;
    World::Get().Instantiate(explosion, self.Position(), self.Rotation());
    World::Get().Destroy(&self);
}

}  // namespace qd
