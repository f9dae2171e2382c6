// Interim physics: integrates velocities with no contacts. Replaced by the Bullet module.
#include "platform/Physics.h"

#include <algorithm>
#include <vector>

#include "platform/World.h"

namespace qd {

struct RigidBody::Impl {
    Vec3 velocity{0.0f};
};
struct Collider::Impl {};

namespace {
std::vector<RigidBody*> bodies;
double accumulator = 0.0;
}  // namespace

Vec3 RigidBody::Velocity() const { return impl ? impl->velocity : pendingVelocity_; }
// Writes both copies, so Velocity gives the same answer before and after the first OnEnable
// creates impl.
void RigidBody::SetVelocity(Vec3 v) {
    pendingVelocity_ = v;
    if (impl) impl->velocity = v;
}
RigidBody::~RigidBody() {
    bodies.erase(std::remove(bodies.begin(), bodies.end(), this), bodies.end());
    delete impl;
}
void RigidBody::OnEnable() {
    // Created once and kept through OnDisable, so a body that is enabled again still has its
    // velocity.
    if (!impl) impl = new Impl{pendingVelocity_};
    bodies.push_back(this);
}
void RigidBody::OnDisable() { bodies.erase(std::remove(bodies.begin(), bodies.end(), this), bodies.end()); }
Collider::~Collider() = default;
void Collider::OnEnable() {}
void Collider::OnDisable() {}

namespace Physics {
bool Raycast(Vec3, Vec3, float, RaycastHit*) { return false; }
void StepWorld(float dt) {
    accumulator += dt;
    // The remainder waits for the next call: from zero, a dt of 0.04 runs two steps of 1/60 and
    // leaves about 0.0067. A dt shorter than a step may move nothing.
    while (accumulator >= kFixedStep) {
        accumulator -= kFixedStep;
        for (RigidBody* b : bodies) {
            GameObject& o = b->Object();
            o.SetPosition(o.Position() + b->Velocity() * kFixedStep);
        }
    }
}
void ResetWorld() {
    // Only empties the list; the bodies themselves are not deleted here.
    bodies.clear();
    accumulator = 0.0;
}
double LastStepSeconds() { return 0.0; }
}  // namespace Physics
}  // namespace qd
