// Rigid bodies, colliders, contacts and the ray cast. Bullet does the work behind this header;
// nothing of it is visible to game code.
//
// - A RigidBody has no gravity; its linear velocity is set by code and kept until code or a contact
//   changes it. Its rotation is always the object's (set by code): collisions never spin it.
// - Colliders on the body's object and on descendants without a body of their own form one compound
//   body. Colliders with no RigidBody on the object or an ancestor are static scenery.
// - Physics runs in fixed steps out of game time (none at time scale 0). After each step, every new
//   touching pair is reported once: a trigger pair as OnTriggerEnter to the components of both
//   objects, a solid pair as OnCollisionEnter to both. The reported objects are the body owners.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace qd {

class RigidBody : public Component {
public:
    // Tuning, read when the body enters the world (object activation).
    float mass = 1.0f;
    /// A body moved only by its object's transform (it pushes others, contacts do not move it).
    bool kinematic = false;
    /// Sweep the body's path each step so that a small fast body cannot pass through a target.
    bool continuous = false;

    Vec3 Velocity() const;
    void SetVelocity(Vec3 velocity);

    ~RigidBody() override;
    void OnEnable() override;   // enters the physics world
    void OnDisable() override;  // leaves it at once: no later contact or ray hit

    struct Impl;
    Impl* impl = nullptr;  // owned by the physics module
private:
    Vec3 pendingVelocity_{0.0f};
    friend struct PhysicsAccess;
};

class Collider : public Component {
public:
    /// A trigger reports entry and gives no response.
    bool isTrigger = false;
    /// Offset of the shape from the object's origin, in the object's frame.
    Vec3 center{0.0f};

    ~Collider() override;
    void OnEnable() override;
    void OnDisable() override;

    struct Impl;
    Impl* impl = nullptr;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
};

class BoxCollider : public Collider {
public:
    Vec3 size{1.0f};  // full extents
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    int axis = 2;         // 0 x, 1 y, 2 z
};

struct RaycastHit {
    GameObject* object = nullptr;  // the body owner of the struck collider (or the collider's object)
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

namespace Physics {

/// The first collider along the ray within `maxDistance`, triggers included. False when none.
bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit);

/// Fixed step length in seconds of game time.
inline constexpr float kFixedStep = 1.0f / 60.0f;

// Engine side: the World calls these.
/// Advances by whole fixed steps out of the accumulated game time and dispatches contact entries.
void StepWorld(float deltaTime);
/// Drops every body (scene change).
void ResetWorld();
/// Seconds spent in the last StepWorld's simulation (for the benchmark figures).
double LastStepSeconds();

}  // namespace Physics
}  // namespace qd
