#include "projectiles/WorldEffects.h"
#include "platform/storage/Events.h"

#include "ai/AIUnit.h"
#include "platform/core/World.h"
#include "projectiles/Shot.h"

namespace qd {

// --- contact destroyer ---------------------------------------------------------------------------

void DestroyOnCollision::OnTriggerEnter(GameObject& other) {
    HandleHit(other);
}
void DestroyOnCollision::OnCollisionEnter(GameObject& other) {
    HandleHit(other);
}

void DestroyOnCollision::HandleHit(GameObject& other) {
    if (AIUnit* unit = other.GetComponent<AIUnit>()) {
        if (!unit->inactive && unit->health - kDamage <= 0)
            Events::Emit("unit_destroyed", {{"unit", unit->unitName},
                                            {"team", unit->myTeam},
                                            {"killer_team", nullptr},
                                            {"by_player", false},
                                            {"points", 0}});
        unit->TakeDamage(&Object(), kDamage);
        return;
    }
    if (Shot* shot = other.GetComponent<Shot>()) {
        World::Get().Instantiate(shot->shotExplosion, other.Position(), other.Rotation());
        World::Get().Destroy(&other);
    }
}

// --- timed destroyer -----------------------------------------------------------------------------

void DestroyByTime::Start() {
    World::Get().Destroy(&Object(), destroyTime);
}

// --- spinner -------------------------------------------------------------------------------------

void SlowlyRotate::Update() {
    const float dt = World::Get().DeltaTime();
    Object().Rotate(rotateUp ? Vec3(0.0f, 1.0f, 0.0f) * dt : Vec3(-5.0f, 0.0f, 0.0f) * dt);
}

}  // namespace qd
