// Rigid bodies, colliders, contacts and the ray cast. Bullet does the work behind this header;
// nothing of it is visible to game code.
//
// - A RigidBody has no gravity and no damping; its linear velocity is set by code and kept until
//   code or a contact changes it. Its rotation is always the object's (set by code): collisions
//   never spin it. Each fixed step the object's world transform is pushed into the physics world,
//   so code may also move bodies by setting positions and rotations.
// - Colliders on the body's object and on descendants without a body of their own form one compound
//   body. Colliders with no RigidBody on the object or an ancestor are static scenery (code may still
//   move or turn them). A body whose colliders mix triggers and solids gets a trigger volume and a
//   solid hull that move together.
// - Bodies and colliders of one object hierarchy never touch each other (a hard point does not
//   collide with its own carrier).
// - Physics runs in fixed steps out of game time (none at time scale 0). After each step, every new
//   touching pair is reported once: a trigger pair as OnTriggerEnter to the components of both
//   objects, a solid pair as OnCollisionEnter to both. The reported objects are the body owners.
// - Layers: every body and static collider is on one of 32 layers; SetLayersCollide says which
//   layers meet. A body takes its RigidBody's layer, or when that is 0 the layer of its first
//   collider.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace qd {

class RigidBody final : public Component {
  public:
    // Tuning, read when the body enters the world (object activation).
    float mass = 1.0f;
    /// A body moved only by its object's transform (it pushes others, contacts do not move it).
    /// Its Velocity() is how fast its object moved during the last step.
    bool kinematic = false;
    /// Sweep the body's path each step so that a small fast body cannot pass through a target.
    bool continuous = false;
    /// Collision layer, 0..31 (see Physics::SetLayersCollide).
    int layer = 0;

    Vec3 Velocity() const;
    /// Kept from the moment it is set, also when set before the body enters the world.
    void SetVelocity(Vec3 velocity);

    ~RigidBody() override;
    void OnEnable() override;   // enters the physics world (its colliders are gathered before the next step)
    void OnDisable() override;  // leaves it at once: no later contact or ray hit

    struct Impl;
    Impl* impl = nullptr;  // owned by the physics module
  private:
    Vec3 pendingVelocity_{0.0f};
    friend struct PhysicsAccess;
};

class Collider : public Component {
  public:
    // Shape fields are read when the collider enters the world (object activation); the object's
    // world scale at that moment scales the shape.
    /// A trigger reports entry and gives no response.
    bool isTrigger = false;
    /// Offset of the shape from the object's origin, in the object's frame.
    Vec3 center{0.0f};
    /// Collision layer of static scenery, 0..31; a body's colliders go with the body's layer.
    int layer = 0;

    ~Collider() override;
    void OnEnable() override;   // joins its body (or the static scenery) before the next step or ray cast
    void OnDisable() override;  // leaves at once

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

inline constexpr int kLayerCount = 32;
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

/// The first collider along the ray within `maxDistance`, triggers included, on a layer whose bit is
/// set in `layerMask`. A body (or static collider) that contains the ray's origin is never hit, so a
/// ray cast from inside a body does not strike that body. False when nothing is hit. Bodies are where
/// the last step left them (objects moved by code since are seen there until the next step); bodies
/// and colliders that entered the world since are included.
bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit,
             uint32_t layerMask = kAllLayers);

/// Whether bodies on layers `a` and `b` meet (contacts and sweeps). All pairs meet by default; the
/// table is kept across scene changes.
void SetLayersCollide(int a, int b, bool collide);
bool LayersCollide(int a, int b);
/// Every layer meets every layer again.
void ResetLayers();

/// Fixed step length in seconds of game time.
inline constexpr float kFixedStep = 1.0f / 60.0f;
/// At most this many fixed steps per frame; time beyond is dropped so that a stall cannot spiral.
inline constexpr int kMaxStepsPerFrame = 8;

// Engine side: the World calls these.
/// Advances by whole fixed steps out of the accumulated game time and dispatches contact entries.
void StepWorld(float deltaTime);
/// Drops every body (scene change).
void ResetWorld();
/// Seconds spent in the last StepWorld (simulation and contact dispatch), for the benchmark figures.
double LastStepSeconds();
/// Fixed steps run by the last StepWorld.
int LastStepCount();
/// From the next step on, writes every step's bodies to `file` (nullptr stops): each part's shape,
/// layer and family once, then as each step starts the parts that entered, left, or did not fly on
/// in a straight line, so that a program on Bullet alone can step the very same bodies (the floor
/// benchmark; the format is described beside the writer). For benchmarks: it costs more than a step.
void TraceSteps(std::FILE* file);
/// Broadphase pairs (bodies whose bounds overlap) after the last step, for the benchmark figures.
int PairCount();
/// Start-of-process state of what outlives a scene: every layer meets every layer, no step traced.
/// The bodies go with the World's objects (ResetWorld). Tests, between cases.
void Reset();
bool AtStart();

}  // namespace Physics
}  // namespace qd
