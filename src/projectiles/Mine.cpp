#include "projectiles/Mine.h"

#include "world/BattleRules.h"
#include "world/Damage.h"

namespace qd {

void Mine::OnTriggerEnter(GameObject& other) {
    const Combatant* craft = other.GetComponent<Combatant>();
    if (!craft || BattleRules::SameSide(craft->CombatTeam(), team)) return;
    GameObject& self = Object();
    // Two units entering in the same step set it off once.
    if (self.IsDestroying()) return;
    World::Get().Instantiate(explosion, self.Position(), self.Rotation());
    World::Get().Destroy(&self);
}

}  // namespace qd
