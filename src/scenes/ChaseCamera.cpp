#include "scenes/ChaseCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"

namespace qd {
namespace {
constexpr float kShakeTime = 0.45f;  // seconds a full shake takes to die away
constexpr float kShakeSize = 0.55f;  // world units at full strength
}  // namespace

void ChaseCamera::Start() {
    Place(1.0f, 1.0f);
}

void ChaseCamera::Update() {
    const float dt = World::Get().DeltaTime();
    if (dt <= 0.0f) return;
    // The chase follows its own path; the shake rides on top of it.
    GameObject& self = Object();
    self.SetPosition(self.Position() - shakeOffset_);
    // Frame-rate independent smoothing: the same share of the gap closes per second at any rate.
    Place(1.0f - std::exp(-followRate * dt), 1.0f - std::exp(-turnRate * dt));
    shakeOffset_ = Vec3(0.0f);
    if (shake_ > 0.0f) {
        shake_ = std::max(0.0f, shake_ - dt / kShakeTime);
        const float t = static_cast<float>(World::Get().TimeExact() - shakeStart_);
        const float amount = kShakeSize * shake_ * shake_;
        shakeOffset_ = (self.Right() * std::sin(t * 71.0f) + self.Up() * std::sin(t * 53.0f + 1.3f)) * amount;
        self.SetPosition(self.Position() + shakeOffset_);
    }
}

void ChaseCamera::Shake(float strength) {
    if (strength <= shake_) return;
    shake_ = std::min(1.0f, strength);
    shakeStart_ = World::Get().TimeExact();
}

void ChaseCamera::Place(float positionFraction, float turnFraction) {
    GameObject* ship = target.Get();
    if (!ship) return;
    const Vec3 up = ship->Up();
    const Vec3 wanted = ship->Position() - ship->Forward() * distance + up * height;
    GameObject& self = Object();
    const Vec3 position = glm::mix(self.Position(), wanted, positionFraction);
    self.SetPosition(position);
    const Vec3 aim = ship->Position() + ship->Forward() * lookAhead - position;
    self.SetRotation(Slerp(self.Rotation(), LookRotation(aim, up), turnFraction));
}

}  // namespace qd
