#include "projectiles/WorldEffects.h"

#include "ai/AIUnit.h"
#include "platform/World.h"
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
