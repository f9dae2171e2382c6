/*
 * Both contact callbacks apply one rule, chosen by the component found on the other object: a
 * Combatant takes the wreck's blow, a Shot is replaced by its explosion, and anything else is left
 * alone.
 */
#include "projectiles/WorldEffects.h"

#include "platform/core/World.h"
#include "projectiles/Shot.h"
#include "world/Damage.h"

namespace qd {

// --- contact destroyer ---------------------------------------------------------------------------

void DestroyOnCollision::OnTriggerEnter(GameObject& other) {
    HandleHit(other);
}
void DestroyOnCollision::OnCollisionEnter(GameObject& other) {
    HandleHit(other);
}

void DestroyOnCollision::HandleHit(GameObject& other) {
    if (Combatant* craft = other.GetComponent<Combatant>()) {
        // No shot struck it: the wreck scores nothing and names no killer.
        craft->TakeBlow(WreckBlow());
        return;
    }
    // Reached only without a Combatant, so an object carrying both components takes the blow and
    // is not removed here.
    if (Shot* shot = other.GetComponent<Shot>()) {
        World::Get().Instantiate(shot->shotExplosion, other.Position(), other.Rotation());
        World::Get().Destroy(&other);
    }
}

// --- timed destroyer -----------------------------------------------------------------------------

void DestroyByTime::Start() {
    // The delay is read once, here, so destroyTime must be set before Start runs.
    World::Get().Destroy(&Object(), destroyTime);
}

// --- spinner -------------------------------------------------------------------------------------

void SlowlyRotate::Update() {
    const float dt = World::Get().DeltaTime();
    // At dt = 0.02 the default turn is -0.1 degrees about x, so 50 such frames make -5.
    Object().Rotate(rotateUp ? Vec3(0.0f, 1.0f, 0.0f) * dt : Vec3(-5.0f, 0.0f, 0.0f) * dt);
}

}  // namespace qd
