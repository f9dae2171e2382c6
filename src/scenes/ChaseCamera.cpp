#include "scenes/ChaseCamera.h"

#include <cmath>

#include "platform/core/World.h"

namespace qd {

void ChaseCamera::Start() {
    Place(1.0f, 1.0f);
}

void ChaseCamera::Update() {
    const float dt = World::Get().DeltaTime();
    if (dt <= 0.0f) return;
    // Frame-rate independent smoothing: the same share of the gap closes per second at any rate.
    Place(1.0f - std::exp(-followRate * dt), 1.0f - std::exp(-turnRate * dt));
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
