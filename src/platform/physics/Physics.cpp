// The physics module on Bullet's collision world. Bullet finds pairs and contact points and solves
// contact impulses; the module integrates the simple motion itself (straight lines, no gravity, no
// damping, no turning), so the step stays deterministic and costs no more than the game needs.
//
// Sections: state | parts and shapes | bodies and colliders | step | contacts | trace | ray cast |
//           component side | engine side | layers
//
// One fixed step:
//   1. build bodies whose colliders changed; push the transforms of objects that code moved into
//      the bodies' motion rows and their bounds into the broadphase (and drop bodies of objects
//      being destroyed),
//   2. find pairs; bring Bullet's copies of the paired bodies up to date; find contact points at
//      those transforms; solve the solid contacts and take back what the solver changed,
//   3. move dynamic bodies by velocity × step; sweep continuous bodies along that path,
//   4. write dynamic positions back to their objects,
//   5. list new touching pairs, then hand them to the components (outside Bullet).
#include "platform/physics/Physics.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/Jobs.h"
#include "platform/core/Pool.h"
#include "platform/core/World.h"
#include "platform/physics/GridBroadphase.h"

namespace qd {

namespace {

#if !QD_POOLS_STEP_ASIDE
// Bodies, shapes and pair lists come from the block pools as well, next to the objects they belong
// to. Set before main, ahead of the first physics allocation, and never changed.
void* BulletAllocate(size_t size, int alignment) {
    return pool::AllocateTagged(size, static_cast<size_t>(alignment));
}
void BulletRelease(void* block) {
    pool::ReleaseTagged(block);
}
[[maybe_unused]] const bool kBulletUsesPools =
    (btAlignedAllocSetCustomAligned(BulletAllocate, BulletRelease), true);
#endif

constexpr float kGridCell = 48.0f;    // the broadphase's finest cells
constexpr float kTouchSlop = 0.001f;  // a contact point this close counts as touching
constexpr int kMaxSweepHits = 8;
// A pair stays known this many steps after it was last seen touching, so that a resting contact that
// flickers in and out by a hair is not reported again.
constexpr uint64_t kGraceSteps = 3;
// A continuous body stopped by a solid is left this far inside it, so that the next step's solver
// sees the contact and takes the speed out of it.
constexpr float kStopDepth = 0.01f;

btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}

Vec3 WorldScale(const GameObject& o) {
    const Mat4 m = o.WorldMatrix();
    return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

/// One Bullet collision object: a body's hull, a body's trigger volume, or one static collider.
struct Part {
    struct Child {
        Collider* collider;  // valid while the body is built: any change rebuilds it first
        btTransform local;
    };
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody for a body's main part
    RigidBody::Impl* body = nullptr;            // the body it belongs to; null for static scenery
    GameObject* owner = nullptr;                // the body's object or the static collider's object
    ObjectRef ownerRef;
    std::vector<Child> children;  // compound children (empty for a single plain shape)
    float boundingRadius = 0.0f;
    btScalar sphereRadius = 0.0f;  // a plain sphere's radius (its margin), for the bounds
    uint32_t serial = 0;           // creation order; pair keys and every sort use it
    int layer = 0;
    int stamp = 0;
    bool trigger = false;
    bool dynamic = false;  // belongs to a body that moves by velocity
    bool syncChildren = false;
    bool inWorld = false;
    bool sphere = false;  // a plain sphere: its bounds need no call into its shape
};

Part* PartOf(const btCollisionObject* o) {
    return o ? static_cast<Part*>(o->getUserPointer()) : nullptr;
}
Part* PartOf(const btBroadphaseProxy* p) {
    return p ? PartOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

uint64_t PairKey(uint32_t a, uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<uint64_t>(a) << 32) | b;
}

}  // namespace

struct RigidBody::Impl : pool::Pooled {
    RigidBody* component = nullptr;  // null once the component is gone (the next flush frees it)
    GameObject* owner = nullptr;
    uint32_t ownerSlot = 0;  // the owner's handle slot: the step's walks read its row, not the object
    Part main;               // the solid hull, or the trigger volume when every collider is a trigger
    Part trigger;            // the trigger volume of a body that also has a solid hull
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<Collider::Impl*> colliders;
    Vec3 velocity{0.0f};  // authoritative while there is no Bullet body
    // Kept here while the body is out of the world; its motion row holds them while it is in.
    Vec3 kinematicVelocity{0.0f};
    Vec3 lastPosition{0.0f};
    Quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    int listIndex = -1;  // in the body list and the motion rows while enabled
    bool enabled = false;
    bool queued = false;
    bool kinematic = false;
    bool continuous = false;

    btRigidBody* Body() const { return static_cast<btRigidBody*>(main.object.get()); }
};

struct Collider::Impl : pool::Pooled {
    Collider* component = nullptr;  // null once the component is gone
    RigidBody::Impl* body = nullptr;
    Part part;  // static scenery only
    std::unique_ptr<btCollisionShape> shape;
    Vec3 lastPosition{0.0f};
    Quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    uint32_t serial = 0;
    int listIndex = -1;
    bool enabled = false;
    bool queued = false;
};

namespace {

/// What the step's walks read and write of one body, in a row of a dense array in body order, so that
/// the walks stream through it instead of visiting the body's record and its Bullet objects, which
/// after a long battle lie scattered across the pools. The row holds the body's pose and velocity;
/// Bullet's copies are brought up to date (`Mirror`) only where Bullet reads them: the pairs its
/// narrowphase and solver see, the targets of sweeps, the bodies a ray cast meets, and the parts
/// whose bounds Bullet computes itself.
struct Motion {
    RigidBody::Impl* body = nullptr;  // null for a body that left the list this step
    btRigidBody* parts[2] = {};       // the hull (or lone trigger volume) and the trigger volume
    static constexpr uint32_t kOut = UINT32_MAX;
    uint32_t grid[2] = {kOut, kOut};                // each part's broadphase id while it is in the world
    btTransform pose = btTransform::getIdentity();  // both parts'
    btVector3 end{0, 0, 0};                         // the pose's origin where the step is predicted to end
    btVector3 velocity{0, 0, 0};  // the hull's (the kinematic velocity for a kinematic body)
    btVector3 from{0, 0, 0};      // this step's start and end, for the sweep
    btVector3 to{0, 0, 0};
    Vec3 lastPosition{0.0f};  // the transform last pushed or written back
    Quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 kinematicVelocity{0.0f};   // measured from the object's motion
    uint64_t sweptStep = 0;         // the step in which the body was last swept
    uint32_t ownerSlot = 0;         // the owner's handle slot: the walks read its row, not the object
    uint32_t serials[2] = {};       // the parts'
    btScalar sphereRadius[2] = {};  // a plain sphere part's radius; 0 for any other shape
    btScalar sweepReach = 0;        // a step longer than this is swept
    bool kinematic = false;
    bool continuous = false;
    bool syncChildren = false;     // either part has children on descendants moved by code
    bool basisOfRotation = false;  // the pose's basis is the one of lastRotation (not the solver's)
    bool readRow = true;           // read the object's row at the next push even if nothing touched it
    bool hasParent = false;        // the object is a child (its row is read every step: parents move)
    bool gone = false;             // the object is being destroyed: the parts are gone, the row is left be
};

// --- state -----------------------------------------------------------------------------------------

bool PairAllowed(const Part& a, const Part& b);

struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
        if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
        const Part* a = PartOf(p0);
        const Part* b = PartOf(p1);
        return a && b && PairAllowed(*a, *b);
    }
};

struct Entry {
    uint64_t key;
    ObjectRef a;
    ObjectRef b;
    bool trigger;
};

struct State {
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<GridBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btCollisionWorld> world;
    PairFilter filter;
    btContactSolverInfo solverInfo;

    std::vector<RigidBody::Impl*> bodies;  // enable order; null holes compacted each step
    std::vector<Motion> motion;            // one row per entry of `bodies`
    std::vector<Collider::Impl*> statics;  // likewise
    size_t bodyHoles = 0;                  // null entries in `bodies` (and empty motion rows)
    bool staticHoles = false;
    std::vector<RigidBody::Impl*> dirtyBodies;
    std::vector<Collider::Impl*> dirtyColliders;

    struct Known {
        uint64_t key;
        uint64_t lastSeen;  // step count when last seen touching
    };
    std::vector<Known> known;         // pairs that touched within the last few steps, by key
    std::vector<Known> nextKnown;     // being built this step
    std::vector<uint64_t> touching;   // pairs touching in this step's contact points, sorted
    std::vector<uint64_t> sweepKeys;  // pairs found by sweeps this step
    std::vector<Entry> entries;
    std::vector<Entry> dispatching;
    std::vector<btPersistentManifold*> manifolds;
    std::vector<btCollisionObject*> solveBodies;
    std::vector<uint32_t> swept;  // this step's fast bodies by index, in body order
    // What the workers' share of a pass leaves to the step's own thread, a list per chunk of bodies:
    // body indices, in body order, each with the kind of work left (PushTransforms) or the swept
    // bodies (Integrate).
    struct Left {
        uint32_t body;
        uint32_t kind;
    };
    std::vector<std::vector<Left>> left;
    std::vector<uint8_t> chunkHasChild;  // per chunk: a moving body that is another's child was pushed
    struct Candidate {
        uint64_t key;  // mover serial, then other serial
        const Part* mover;
        const Part* other;
    };
    std::vector<Candidate> candidates;
    std::vector<GameObject*> gatherStack;
    std::vector<Collider*> gathered;
    std::vector<Collider*> solids;
    std::vector<Collider*> triggers;

    uint32_t layerMask[Physics::kLayerCount];
    uint32_t nextSerial = 1;
    int stamp = 0;
    uint64_t steps = 0;
    double accumulator = 0.0;
    double lastStepSeconds = 0.0;
    int lastStepCount = 0;
    uint64_t resets = 0;

    State() { std::fill(std::begin(layerMask), std::end(layerMask), Physics::kAllLayers); }
};

State& S() {
    static State* state = new State();  // never destroyed: components may outlive static teardown
    return *state;
}

Motion& MotionOf(const RigidBody::Impl& b) {
    return S().motion[static_cast<size_t>(b.listIndex)];
}

/// Brings Bullet's copies of the body's pose, predicted end and velocity up to the motion row's.
void Mirror(const Motion& m) {
    btTransform end = m.pose;
    end.setOrigin(m.end);
    for (btRigidBody* part : m.parts) {
        if (!part) continue;
        part->setWorldTransform(m.pose);
        part->setInterpolationWorldTransform(end);
    }
    if (m.parts[0]) m.parts[0]->setLinearVelocity(m.velocity);
}

/// Mirrors the body that a part in Bullet's hands belongs to (scenery is always up to date).
void MirrorOwner(const btCollisionObject* o) {
    const Part* p = PartOf(o);
    if (p && p->body && p->body->listIndex >= 0) Mirror(MotionOf(*p->body));
}

btCollisionWorld& TheBulletWorld() {
    State& s = S();
    if (!s.world) {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 8192;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 8192;
        s.config = std::make_unique<btDefaultCollisionConfiguration>(info);
        s.dispatcher = std::make_unique<btCollisionDispatcher>(s.config.get());
        // Fighters and shots (with a step's travel) fit the finest cells; of the cell sizes tried
        // (8 to 64), 48 gave the shortest step in battles of 200 to 20,000 units.
        s.broadphase = std::make_unique<GridBroadphase>(kGridCell);
        s.solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        s.world = std::make_unique<btCollisionWorld>(s.dispatcher.get(), s.broadphase.get(), s.config.get());
        s.world->getPairCache()->setOverlapFilterCallback(&s.filter);
        // A moving body's bounds cover its whole step (start to predicted end), so that the pairs found
        // at the step's start are also the candidates for the sweeps of fast bodies.
        s.world->getDispatchInfo().m_useContinuous = true;
        s.world->setForceUpdateAllAabbs(false);
        s.solverInfo = btContactSolverInfo();
        s.solverInfo.m_splitImpulse = true;
        // Penetration is always undone by position, never by added speed: with no damping, speed
        // added to push bodies apart would be kept forever.
        s.solverInfo.m_splitImpulsePenetrationThreshold = 0.0f;
        s.solverInfo.m_timeStep = Physics::kFixedStep;
    }
    return *s.world;
}

int Group(int layer) {
    return static_cast<int>(1u << layer);
}
int Mask(int layer) {
    return static_cast<int>(S().layerMask[layer]);
}
int ClampLayer(int layer) {
    return layer < 0 ? 0 : (layer >= Physics::kLayerCount ? Physics::kLayerCount - 1 : layer);
}

bool Related(const GameObject* a, const GameObject* b) {
    for (const GameObject* o = a->Parent(); o; o = o->Parent()) {
        if (o == b) return true;
    }
    for (const GameObject* o = b->Parent(); o; o = o->Parent()) {
        if (o == a) return true;
    }
    return false;
}

/// Which parts may touch: never two parts of one body or of one object hierarchy, never two pieces
/// of scenery, and a kinematic body meets scenery or another kinematic body only through a trigger.
bool PairAllowed(const Part& a, const Part& b) {
    if (a.body && a.body == b.body) return false;
    if (!a.dynamic && !b.dynamic) {
        if (!a.body && !b.body) return false;
        if (!a.trigger && !b.trigger) return false;
    }
    if ((a.owner->Parent() || b.owner->Parent()) && Related(a.owner, b.owner)) return false;
    return true;
}

/// The part's place in its body's motion row (0 hull, 1 trigger volume); -1 for scenery or a body
/// out of the list.
int PartIndex(const Part& p) {
    if (!p.body || p.body->listIndex < 0) return -1;
    return &p == &p.body->main ? 0 : 1;
}

void AddToWorld(Part& p) {
    if (p.inWorld || !p.object) return;
    TheBulletWorld().addCollisionObject(p.object.get(), Group(p.layer), Mask(p.layer));
    p.inWorld = true;
    if (const int k = PartIndex(p); k >= 0)
        MotionOf(*p.body).grid[k] = GridBroadphase::IdOf(p.object->getBroadphaseHandle());
}

void RemoveFromWorld(Part& p) {
    if (!p.inWorld) return;
    S().world->removeCollisionObject(p.object.get());
    p.inWorld = false;
    if (const int k = PartIndex(p); k >= 0) MotionOf(*p.body).grid[k] = Motion::kOut;
}

// --- parts and shapes ------------------------------------------------------------------------------

std::unique_ptr<btCollisionShape> MakeShape(const Collider& c, Vec3 scale) {
    scale = glm::abs(scale);
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        const float r = sphere->radius * std::max({scale.x, scale.y, scale.z});
        return std::make_unique<btSphereShape>(std::max(r, 1e-4f));
    }
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        const Vec3 half = glm::max(glm::abs(box->size) * scale * 0.5f, Vec3(1e-4f));
        auto shape = std::make_unique<btBoxShape>(ToBt(half));
        // Bullet keeps its margin inside the box; a thin box gets a thinner margin.
        shape->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
        return shape;
    }
    if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        const int axis = std::clamp(capsule->axis, 0, 2);
        const float radial = axis == 0
                                 ? std::max(scale.y, scale.z)
                                 : (axis == 1 ? std::max(scale.x, scale.z) : std::max(scale.x, scale.y));
        const float r = std::max(capsule->radius * radial, 1e-4f);
        const float cylinder = std::max(capsule->height * scale[axis] - 2.0f * r, 0.0f);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
        if (axis == 1) return std::make_unique<btCapsuleShape>(r, cylinder);
        return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    }
    return nullptr;
}

/// The collider's shape frame relative to the body's frame (the owner's world position and rotation).
btTransform ColliderLocal(const GameObject& owner, const Collider& c) {
    const GameObject& co = c.Object();
    const Vec3 centerWorld = co.TransformPoint(c.center);
    const Quat inv = glm::conjugate(owner.Rotation());
    const Vec3 p = inv * (centerWorld - owner.Position());
    const Quat r = glm::normalize(inv * co.Rotation());
    return btTransform(ToBt(r), ToBt(p));
}

bool SameTransform(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getBasis()[0] == b.getBasis()[0] &&
           a.getBasis()[1] == b.getBasis()[1] && a.getBasis()[2] == b.getBasis()[2];
}

/// Builds the shape of one part from its colliders; null when none has a known shape.
btCollisionShape* BuildPartShape(RigidBody::Impl& b, const std::vector<Collider*>& list, Part& part) {
    part.children.clear();
    part.syncChildren = false;
    if (list.size() == 1 && &list[0]->Object() == b.owner && list[0]->center == Vec3(0.0f)) {
        auto shape = MakeShape(*list[0], WorldScale(*b.owner));
        if (!shape) return nullptr;
        b.shapes.push_back(std::move(shape));
        return b.shapes.back().get();
    }
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(list.size()));
    for (Collider* c : list) {
        auto shape = MakeShape(*c, WorldScale(c->Object()));
        if (!shape) continue;
        const btTransform local = ColliderLocal(*b.owner, *c);
        compound->addChildShape(local, shape.get());
        b.shapes.push_back(std::move(shape));
        part.children.push_back({c, local});
        if (&c->Object() != b.owner) part.syncChildren = true;
    }
    if (compound->getNumChildShapes() == 0) return nullptr;
    b.shapes.push_back(std::move(compound));
    return b.shapes.back().get();
}

void SetupPart(Part& part, btCollisionShape* shape) {
    btVector3 center;
    shape->getBoundingSphere(center, part.boundingRadius);
    part.boundingRadius += center.length();
    part.sphere = shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
    part.sphereRadius = part.sphere ? shape->getMargin() : 0.0f;
    part.object->setUserPointer(&part);
    part.object->setActivationState(DISABLE_DEACTIVATION);
}

// --- bodies and colliders ------------------------------------------------------------------------

void MarkDirty(RigidBody::Impl* b) {
    if (b->queued) return;
    b->queued = true;
    S().dirtyBodies.push_back(b);
}

void MarkDirty(Collider::Impl* c) {
    if (c->queued) return;
    c->queued = true;
    S().dirtyColliders.push_back(c);
}

void DestroyParts(RigidBody::Impl& b) {
    Motion* m = b.listIndex >= 0 ? &MotionOf(b) : nullptr;
    if (b.Body() && m && !b.kinematic) b.velocity = FromBt(m->velocity);
    for (Part* p : {&b.main, &b.trigger}) {
        RemoveFromWorld(*p);
        p->object.reset();
        p->children.clear();
    }
    b.shapes.clear();
    if (m) {
        m->parts[0] = m->parts[1] = nullptr;
        m->syncChildren = false;
    }
}

void DestroyStatic(Collider::Impl& c) {
    RemoveFromWorld(c.part);
    c.part.object.reset();
    c.shape.reset();
    if (c.listIndex >= 0) {
        S().statics[c.listIndex] = nullptr;
        S().staticHoles = true;
        c.listIndex = -1;
    }
}

void DetachColliders(RigidBody::Impl& b) {
    for (Collider::Impl* c : b.colliders) {
        if (c->body == &b) c->body = nullptr;
    }
    b.colliders.clear();
}

void GatherColliders(RigidBody::Impl& b) {
    State& s = S();
    s.gathered.clear();
    s.gatherStack.clear();
    s.gatherStack.push_back(b.owner);
    while (!s.gatherStack.empty()) {
        GameObject* o = s.gatherStack.back();
        s.gatherStack.pop_back();
        for (const auto& comp : o->Components()) {
            auto* c = dynamic_cast<Collider*>(comp.get());
            if (c && c->impl && c->impl->enabled) s.gathered.push_back(c);
        }
        // Children in reverse so that the walk visits them in their order.
        const auto& children = o->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (!(*it)->GetComponent<RigidBody>()) s.gatherStack.push_back(*it);
        }
    }
}

void BuildBody(RigidBody::Impl& b) {
    State& s = S();
    DestroyParts(b);
    DetachColliders(b);
    RigidBody& rbc = *b.component;
    b.owner = &rbc.Object();
    b.ownerSlot = b.owner->Slot();
    b.kinematic = rbc.kinematic;
    b.continuous = rbc.continuous;
    Motion& m = MotionOf(b);
    m.ownerSlot = b.ownerSlot;
    m.kinematic = b.kinematic;
    m.continuous = b.continuous;
    m.lastPosition = b.owner->Position();
    m.lastRotation = b.owner->Rotation();
    m.kinematicVelocity = Vec3(0.0f);
    m.readRow = true;
    m.gone = false;
    m.serials[0] = b.main.serial;
    m.serials[1] = b.trigger.serial;
    if (b.owner->IsDestroying()) return;

    GatherColliders(b);
    s.solids.clear();
    s.triggers.clear();
    for (Collider* c : s.gathered) {
        Collider::Impl* ci = c->impl;
        if (ci->part.object) DestroyStatic(*ci);
        ci->body = &b;
        b.colliders.push_back(ci);
        (c->isTrigger ? s.triggers : s.solids).push_back(c);
    }
    int layer = ClampLayer(rbc.layer);
    if (layer == 0 && !s.gathered.empty()) layer = ClampLayer(s.gathered.front()->layer);

    const bool allTriggers = s.solids.empty();
    const std::vector<Collider*>& mainList = allTriggers ? s.triggers : s.solids;
    btCollisionShape* mainShape = mainList.empty() ? nullptr : BuildPartShape(b, mainList, b.main);
    const btTransform pose(ToBt(m.lastRotation), ToBt(m.lastPosition));
    if (mainShape) {
        const float mass = b.kinematic ? 0.0f : std::max(rbc.mass, 1e-3f);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, mainShape, btVector3(0, 0, 0));
        info.m_friction = 0.0f;
        info.m_restitution = 0.0f;
        info.m_startWorldTransform = pose;
        auto body = std::make_unique<btRigidBody>(info);
        body->setAngularFactor(0.0f);
        body->setFlags(BT_DISABLE_WORLD_GRAVITY);  // and no gyroscopic terms
        int flags = body->getCollisionFlags();
        if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        if (allTriggers) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        body->setCollisionFlags(flags);
        body->setLinearVelocity(b.kinematic ? btVector3(0, 0, 0) : ToBt(b.velocity));
        b.main.object = std::move(body);
        b.main.body = &b;
        b.main.owner = b.owner;
        b.main.ownerRef = b.owner->Ref();
        b.main.layer = layer;
        b.main.trigger = allTriggers;
        b.main.dynamic = !b.kinematic;
        SetupPart(b.main, mainShape);
        AddToWorld(b.main);
    }
    if (!allTriggers && !s.triggers.empty()) {
        if (btCollisionShape* shape = BuildPartShape(b, s.triggers, b.trigger)) {
            // A rigid body too (never solved), so that its bounds cover its step like the hull's.
            btRigidBody::btRigidBodyConstructionInfo info(b.kinematic ? 0.0f : 1.0f, nullptr, shape,
                                                          btVector3(0, 0, 0));
            info.m_startWorldTransform = pose;
            auto object = std::make_unique<btRigidBody>(info);
            object->setAngularFactor(0.0f);
            object->setFlags(BT_DISABLE_WORLD_GRAVITY);
            int flags = object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE;
            if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            object->setCollisionFlags(flags);
            b.trigger.object = std::move(object);
            b.trigger.body = &b;
            b.trigger.owner = b.owner;
            b.trigger.ownerRef = b.owner->Ref();
            b.trigger.layer = layer;
            b.trigger.trigger = true;
            b.trigger.dynamic = !b.kinematic;
            SetupPart(b.trigger, shape);
            AddToWorld(b.trigger);
        }
    }
    m.parts[0] = b.Body();
    m.parts[1] = static_cast<btRigidBody*>(b.trigger.object.get());
    m.pose = pose;
    m.basisOfRotation = true;
    m.end = pose.getOrigin();
    m.velocity = m.parts[0] ? m.parts[0]->getLinearVelocity() : btVector3(0, 0, 0);
    m.syncChildren = b.main.syncChildren || b.trigger.syncChildren;
    for (int k = 0; k < 2; ++k) {
        const Part& p = k == 0 ? b.main : b.trigger;
        m.sphereRadius[k] = p.object && p.sphere ? p.sphereRadius : 0.0f;
    }
    m.sweepReach = 0.5f * std::max(b.main.boundingRadius, b.trigger.boundingRadius);
}

void BuildStatic(Collider::Impl& c) {
    State& s = S();
    Collider& col = *c.component;
    GameObject& o = col.Object();
    if (o.IsDestroying()) return;
    c.shape = MakeShape(col, WorldScale(o));
    if (!c.shape) return;
    c.lastPosition = o.Position();
    c.lastRotation = o.Rotation();
    const btTransform pose(ToBt(c.lastRotation), ToBt(o.TransformPoint(col.center)));
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(c.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (col.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    object->setWorldTransform(pose);
    object->setInterpolationWorldTransform(pose);
    object->setFriction(0.0f);
    object->setRestitution(0.0f);
    Part& p = c.part;
    p.object = std::move(object);
    p.body = nullptr;
    p.owner = &o;
    p.ownerRef = o.Ref();
    p.serial = c.serial;
    p.layer = ClampLayer(col.layer);
    p.trigger = col.isTrigger;
    p.dynamic = false;
    p.children.clear();
    p.syncChildren = false;
    SetupPart(p, c.shape.get());
    // Scenery sleeps: Bullet skips it until code moves it, and then its bounds are refreshed here.
    p.object->forceActivationState(ISLAND_SLEEPING);
    AddToWorld(p);
    c.listIndex = static_cast<int>(s.statics.size());
    s.statics.push_back(&c);
}

RigidBody* BodyFor(const Collider& c) {
    for (GameObject* o = &c.Object(); o; o = o->Parent()) {
        if (auto* rb = o->GetComponent<RigidBody>()) return rb;
    }
    return nullptr;
}

/// Builds what changed since the last step: new colliders join their body or the scenery, changed
/// bodies are rebuilt. Runs before each step and each ray cast.
void Flush() {
    State& s = S();
    for (size_t i = 0; i < s.dirtyColliders.size(); ++i) {
        Collider::Impl* c = s.dirtyColliders[i];
        c->queued = false;
        if (!c->component) {
            delete c;
            continue;
        }
        if (!c->enabled || c->body || c->part.object) continue;
        if (RigidBody* rb = BodyFor(*c->component)) {
            if (rb->impl && rb->impl->enabled) MarkDirty(rb->impl);
            // Otherwise the body enters the world soon and gathers this collider then.
        } else {
            BuildStatic(*c);
        }
    }
    s.dirtyColliders.clear();
    for (size_t i = 0; i < s.dirtyBodies.size(); ++i) {
        RigidBody::Impl* b = s.dirtyBodies[i];
        b->queued = false;
        if (!b->component) {
            delete b;
            continue;
        }
        if (b->enabled) BuildBody(*b);
    }
    s.dirtyBodies.clear();
}

/// Closes the holes left by bodies that went. The body list is compacted once holes are an eighth
/// of it (the walks step over the few before), so that shots going every step do not move the
/// whole list each step; `all` closes every hole (scene change).
void Compact(bool all = false) {
    State& s = S();
    if (s.bodyHoles > 0 && (all || s.bodyHoles * 8 > s.bodies.size())) {
        size_t out = 0;
        for (size_t i = 0; i < s.bodies.size(); ++i) {
            RigidBody::Impl* b = s.bodies[i];
            if (!b) continue;
            b->listIndex = static_cast<int>(out);
            if (out != i) s.motion[out] = s.motion[i];
            s.bodies[out++] = b;
        }
        s.bodies.resize(out);
        s.motion.resize(out);
        s.bodyHoles = 0;
    }
    if (s.staticHoles) {
        size_t out = 0;
        for (Collider::Impl* c : s.statics) {
            if (!c) continue;
            c->listIndex = static_cast<int>(out);
            s.statics[out++] = c;
        }
        s.statics.resize(out);
        s.staticHoles = false;
    }
}

// --- step ------------------------------------------------------------------------------------------

void SetPose(Part& p, const btTransform& t) {
    if (!p.object) return;
    p.object->setWorldTransform(t);
    p.object->setInterpolationWorldTransform(t);
}

/// Gives the broadphase the part's bounds at its pose, widened by the contact threshold and, for a
/// moving body, stretched to its step's end. Most parts are plain spheres (fighters and shots): their
/// bounds come straight from the pose, with the very arithmetic of Bullet's own update, without its
/// calls into the shape; every other part goes through Bullet.
void RefreshBounds(Part& p) {
    if (!p.inWorld) return;
    State& s = S();
    btCollisionObject& o = *p.object;
    if (!p.sphere) {
        s.world->updateSingleAabb(&o);
        return;
    }
    const btVector3 extent(p.sphereRadius, p.sphereRadius, p.sphereRadius);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    btVector3 lo = o.getWorldTransform().getOrigin() - extent;
    btVector3 hi = o.getWorldTransform().getOrigin() + extent;
    lo -= threshold;
    hi += threshold;
    s.broadphase->setAabb(o.getBroadphaseHandle(), lo, hi, s.dispatcher.get());
}

/// A plain sphere part's bounds from its motion row: from the pose to the predicted end for a body
/// that moves by velocity. False for a runaway body, whose bounds Bullet must see.
bool SphereBounds(const Motion& m, int k, btVector3& lo, btVector3& hi) {
    const btScalar r = m.sphereRadius[k];
    const btVector3 extent(r, r, r);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    lo = m.pose.getOrigin() - extent;
    hi = m.pose.getOrigin() + extent;
    lo -= threshold;
    hi += threshold;
    if (m.kinematic) return true;
    btVector3 endLo = m.end - extent;
    btVector3 endHi = m.end + extent;
    endLo -= threshold;
    endHi += threshold;
    lo.setMin(endLo);
    hi.setMax(endHi);
    return (hi - lo).length2() < btScalar(1e12);
}

/// The same for part `k` of a body, from its motion row.
void RefreshBounds(Motion& m, int k) {
    const uint32_t id = m.grid[k];
    if (id == Motion::kOut) return;
    State& s = S();
    btVector3 lo, hi;
    if (m.sphereRadius[k] == 0.0f || !SphereBounds(m, k, lo, hi)) {
        // Another shape, or a runaway body: Bullet takes that out of the simulation.
        Mirror(m);
        s.world->updateSingleAabb(m.parts[k]);
        return;
    }
    s.broadphase->SetBounds(id, lo, hi);
}

/// Both parts' bounds.
void RefreshParts(Motion& m) {
    RefreshBounds(m, 0);
    RefreshBounds(m, 1);
}

/// The same on a worker, for a plain sphere part: false (nothing written) when the bounds need the
/// step's own thread (a runaway body, a change of the grid's level).
bool RefreshBoundsShared(const Motion& m, int k) {
    const uint32_t id = m.grid[k];
    if (id == Motion::kOut) return true;
    btVector3 lo, hi;
    return SphereBounds(m, k, lo, hi) && S().broadphase->SetBoundsBeforePairs(id, lo, hi);
}

/// Moves compound children that sit on descendants moved by code; true when any moved.
bool SyncChildren(RigidBody::Impl& b, Part& p) {
    if (!p.syncChildren || !p.object) return false;
    auto* compound = static_cast<btCompoundShape*>(p.object->getCollisionShape());
    bool changed = false;
    for (size_t i = 0; i < p.children.size(); ++i) {
        const btTransform local = ColliderLocal(*b.owner, *p.children[i].collider);
        if (SameTransform(local, p.children[i].local)) continue;
        p.children[i].local = local;
        compound->updateChildTransform(static_cast<int>(i), local, false);
        changed = true;
    }
    if (changed) compound->recalculateLocalAabb();
    return changed;
}

/// Whether the push must read the body's object row: a root body's row is where its write-back left
/// it unless code touched it since, so a shot in flight is not read at all.
bool NeedsRow(const Motion& m, const ObjectRows& rows) {
    return m.readRow || m.hasParent || m.syncChildren || rows.Touched(m.ownerSlot);
}

/// The motion rows stream in order; the rows of the bodies' objects do not: a few places ahead
/// (within [.., end)), asks for the object's row, which the walk writes next (or, with `reading`,
/// reads if it must).
void PrefetchRows(const std::vector<Motion>& motion, size_t i, size_t end, bool reading = false) {
    if (i + 8 >= end) return;
    const Motion& m = motion[i + 8];
    if (!m.body) return;
    const ObjectRows& rows = ObjectRows::Live();
    if (!reading || NeedsRow(m, rows)) rows.PrefetchRow(m.ownerSlot);
}

/// Bodies per chunk of the physics passes that run on the frame's workers.
constexpr size_t kBodyChunk = 512;

/// What a push on a worker leaves to the step's own thread.
enum Leftover : uint32_t {
    kLeftNothing,
    kLeftBody,    // the whole push: nothing of the body was touched
    kLeftBounds,  // only the parts' bounds
};

/// Pushes a body's object transform into its motion row and its bounds into the broadphase. With
/// `shared` (on a worker) it leaves to the step's own thread whatever touches more than the body's
/// own rows and bounds: a body whose object goes, compound children, shapes whose bounds Bullet
/// computes, bounds that change level; it says which.
Leftover PushBody(Motion& m, float dt, ObjectRows& rows, bool shared) {
    if (!m.body || m.gone) return kLeftNothing;  // a hole, or a body whose object goes this frame
    const bool needsRow = NeedsRow(m, rows);
    if (shared) {
        if (m.syncChildren) return kLeftBody;
        for (int k = 0; k < 2; ++k) {
            if (m.grid[k] != Motion::kOut && m.sphereRadius[k] == 0.0f) return kLeftBody;
        }
        if (needsRow && rows.Destroying(rows.RowOfSlot(m.ownerSlot))) return kLeftBody;
    }
    Vec3 pos = m.lastPosition;
    Quat rot = m.lastRotation;
    if (needsRow) {
        rows.TakeTouched(m.ownerSlot);
        m.readRow = false;
        const uint32_t row = rows.RowOfSlot(m.ownerSlot);
        if (rows.Destroying(row)) {
            if (m.parts[0] || m.parts[1]) DestroyParts(*m.body);
            m.gone = true;
            return kLeftNothing;
        }
        pos = rows.Position(row);
        rot = rows.Rotation(row);
        m.hasParent = rows.Parent(row) != ObjectRows::kNone;
    }
    if (m.kinematic) m.kinematicVelocity = (pos - m.lastPosition) / dt;
    bool childrenMoved = false;
    if (m.syncChildren) {
        // Both parts sync, whether or not the first one moved.
        RigidBody::Impl& b = *m.body;
        const bool mainChildrenMoved = b.main.syncChildren && SyncChildren(b, b.main);
        const bool triggerChildrenMoved = b.trigger.syncChildren && SyncChildren(b, b.trigger);
        childrenMoved = mainChildrenMoved || triggerChildrenMoved;
    }
    const bool turned = rot != m.lastRotation;
    const bool moved = turned || pos != m.lastPosition;
    m.lastPosition = pos;
    m.lastRotation = rot;
    const bool hasBody = m.parts[0] != nullptr;
    if (hasBody && m.kinematic) m.velocity = ToBt(m.kinematicVelocity);
    const bool moving = hasBody && !m.kinematic && !m.velocity.fuzzyZero();
    if (!moved && !childrenMoved && !moving) return kLeftNothing;
    if (!hasBody) return kLeftNothing;
    if (turned || !m.basisOfRotation) {
        m.pose = btTransform(ToBt(rot), ToBt(pos));
        m.basisOfRotation = true;
    } else {
        m.pose.setOrigin(ToBt(pos));  // the same basis as the same rotation gives, without its cost
    }
    m.end = moving ? m.pose.getOrigin() + m.velocity * dt : m.pose.getOrigin();
    if (shared) {
        // Both or neither: a part set here is set again, to the same, on the step's thread.
        return RefreshBoundsShared(m, 0) && RefreshBoundsShared(m, 1) ? kLeftNothing : kLeftBounds;
    }
    RefreshParts(m);
    return kLeftNothing;
}

/// Sizes the per-chunk lists for a pass over `count` bodies and empties them.
void StartChunks(size_t count) {
    State& s = S();
    const size_t chunks = (count + kBodyChunk - 1) / kBodyChunk;
    if (s.left.size() < chunks) s.left.resize(chunks);
    if (s.chunkHasChild.size() < chunks) s.chunkHasChild.resize(chunks);
    for (size_t c = 0; c < chunks; ++c) {
        s.left[c].clear();
        s.chunkHasChild[c] = 0;
    }
}

/// Whether a body moved by velocity is another object's child: its write-back reads its parent's
/// row, which another body's write-back may be writing.
bool MovingChild(const Motion& m) {
    return m.body && !m.gone && !m.kinematic && m.hasParent;
}

/// Pushes every body, the bodies cut into chunks on the frame's workers. Each body writes only its
/// own motion row, its own touched mark and its own bounds; what would touch more is left, in body
/// order, for this thread after the chunks, which gives what pushing them one by one gives: the
/// broadphase files every body anew at the pair search that follows, whatever the order in which
/// their bounds were set. Returns whether any moving body is a child (see Integrate).
bool PushTransforms(float dt) {
    State& s = S();
    ObjectRows& rows = ObjectRows::Live();
    const size_t count = s.motion.size();
    StartChunks(count);
    Jobs::For(count, kBodyChunk, [&](size_t begin, size_t end) {
        std::vector<State::Left>& left = s.left[begin / kBodyChunk];
        bool child = false;
        for (size_t i = begin; i < end; ++i) {
            PrefetchRows(s.motion, i, end, true);
            Motion& m = s.motion[i];
            const Leftover l = PushBody(m, dt, rows, true);
            if (l != kLeftNothing) left.push_back({static_cast<uint32_t>(i), l});
            child = child || MovingChild(m);
        }
        s.chunkHasChild[begin / kBodyChunk] = child;
    });
    bool anyChild = false;
    for (size_t c = 0; c * kBodyChunk < count; ++c) {
        for (const State::Left& l : s.left[c]) {
            Motion& m = s.motion[l.body];
            if (l.kind == kLeftBody) {
                PushBody(m, dt, rows, false);
            } else {
                RefreshParts(m);
            }
            anyChild = anyChild || MovingChild(m);
        }
        anyChild = anyChild || s.chunkHasChild[c];
    }
    for (Collider::Impl* c : s.statics) {
        GameObject& o = c->component->Object();
        if (o.IsDestroying()) {
            RemoveFromWorld(c->part);
            continue;
        }
        const Vec3 pos = o.Position();
        const Quat rot = o.Rotation();
        if (pos == c->lastPosition && rot == c->lastRotation) continue;
        c->lastPosition = pos;
        c->lastRotation = rot;
        const Vec3 center = c->component->center;
        const Vec3 at = center == Vec3(0.0f) ? pos : o.TransformPoint(center);
        SetPose(c->part, btTransform(ToBt(rot), ToBt(at)));
        RefreshBounds(c->part);
    }
    return anyChild;
}

uint64_t ManifoldKey(const btPersistentManifold* m) {
    return PairKey(PartOf(m->getBody0())->serial, PartOf(m->getBody1())->serial);
}

/// Solves the solid contacts found at the step's start, in an order that does not depend on memory
/// addresses, so that two runs with the same inputs give the same motion.
void SolveContacts(float dt) {
    State& s = S();
    const int stamp = ++s.stamp;
    s.manifolds.clear();
    s.solveBodies.clear();
    btDispatcher& d = *s.dispatcher;
    const int count = d.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0 || !d.needsResponse(m->getBody0(), m->getBody1())) continue;
        s.manifolds.push_back(m);
        for (const btCollisionObject* o : {m->getBody0(), m->getBody1()}) {
            Part* p = PartOf(o);
            if (!p->dynamic || p->stamp == stamp) continue;
            p->stamp = stamp;
            s.solveBodies.push_back(const_cast<btCollisionObject*>(o));
        }
    }
    if (s.manifolds.empty()) return;
    std::sort(s.manifolds.begin(), s.manifolds.end(),
              [](const btPersistentManifold* a, const btPersistentManifold* b) {
                  const uint64_t ka = ManifoldKey(a), kb = ManifoldKey(b);
                  if (ka != kb) return ka < kb;
                  if (a->getNumContacts() != b->getNumContacts())
                      return a->getNumContacts() < b->getNumContacts();
                  const btVector3& pa = a->getContactPoint(0).m_localPointA;
                  const btVector3& pb = b->getContactPoint(0).m_localPointA;
                  if (pa.x() != pb.x()) return pa.x() < pb.x();
                  if (pa.y() != pb.y()) return pa.y() < pb.y();
                  return pa.z() < pb.z();
              });
    std::sort(s.solveBodies.begin(), s.solveBodies.end(),
              [](const btCollisionObject* a, const btCollisionObject* b) {
                  return PartOf(a)->serial < PartOf(b)->serial;
              });
    s.solverInfo.m_timeStep = dt;
    s.solver->solveGroup(s.solveBodies.data(), static_cast<int>(s.solveBodies.size()), s.manifolds.data(),
                         static_cast<int>(s.manifolds.size()), nullptr, 0, s.solverInfo, nullptr,
                         s.dispatcher.get());
}

/// Takes back what the solver changed: the pose (pushed out of contact) and velocity of the solved
/// bodies' hulls.
void ReadBackSolved() {
    State& s = S();
    for (btCollisionObject* o : s.solveBodies) {
        Motion& m = MotionOf(*PartOf(o)->body);
        m.pose = o->getWorldTransform();
        m.basisOfRotation = false;
        m.velocity = static_cast<btRigidBody*>(o)->getLinearVelocity();
    }
}

/// Writes a body's end of step back to its object.
void WriteBackBody(Motion& m) {
    ObjectRows& rows = ObjectRows::Live();
    const uint32_t row = rows.RowOfSlot(m.ownerSlot);
    const Vec3 p = FromBt(m.to);
    if (!m.hasParent) {
        rows.SetRootPositionQuietly(row, p);
        m.lastPosition = p;
        return;
    }
    rows.SetPosition(row, p);
    m.lastPosition = rows.Parent(row) != ObjectRows::kNone ? rows.Position(row) : p;
    if (m.lastPosition != p && m.parts[0]) {
        // A child body: the parent's transform rounds the position; keep Bullet on the object's.
        m.pose.setOrigin(ToBt(m.lastPosition));
        m.end = m.pose.getOrigin();
        Mirror(m);
    }
}

/// Moves a body to its end of step and, unless a sweep may stop it (then true: the caller lists it
/// for the sweeps), writes it back to its object.
bool IntegrateBody(Motion& m, float dt, uint64_t step) {
    if (!m.body || m.kinematic || m.gone) return false;
    if (m.parts[0]) {
        m.from = m.pose.getOrigin();
        m.to = m.from + m.velocity * dt;
        // The bounds set at the step's start already cover this end (bodies whose speed the
        // solver changed are refreshed below).
        m.pose.setOrigin(m.to);
        m.end = m.to;
        if (m.continuous && (m.to - m.from).length() > m.sweepReach) {
            m.sweptStep = step;
            if (m.grid[0] != Motion::kOut) return true;
        }
    } else {
        m.from = ToBt(m.lastPosition);
        m.to = m.from + ToBt(m.body->velocity) * dt;
    }
    WriteBackBody(m);
    return false;
}

/// Moves every body to its end of step. A body that no sweep can stop has its end now and is
/// written back to its object in the same pass; the swept ones are listed for the sweeps. The
/// bodies are cut into chunks on the frame's workers unless a moving body is a child, whose
/// write-back reads its parent's row: then the chunks run one by one, in order, on this thread.
void Integrate(float dt, bool movingChildren) {
    State& s = S();
    const size_t count = s.motion.size();
    StartChunks(count);
    auto chunk = [&](size_t begin, size_t end) {
        std::vector<State::Left>& swept = s.left[begin / kBodyChunk];
        for (size_t i = begin; i < end; ++i) {
            PrefetchRows(s.motion, i, end);
            if (IntegrateBody(s.motion[i], dt, s.steps)) swept.push_back({static_cast<uint32_t>(i), 0});
        }
    };
    if (movingChildren) {
        for (size_t begin = 0; begin < count; begin += kBodyChunk)
            chunk(begin, std::min(count, begin + kBodyChunk));
    } else {
        Jobs::For(count, kBodyChunk, chunk);
    }
    s.swept.clear();
    for (size_t c = 0; c * kBodyChunk < count; ++c) {
        for (const State::Left& l : s.left[c])
            s.swept.push_back(l.body);
    }
    for (btCollisionObject* o : s.solveBodies)
        RefreshParts(MotionOf(*PartOf(o)->body));
}

/// Brings Bullet up to date for every body in a broadphase pair: the narrowphase, the solver and the
/// sweeps read those, and no others.
void MirrorPairs() {
    btBroadphasePairArray& pairs = S().world->getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        MirrorOwner(static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject));
        MirrorOwner(static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject));
    }
}

bool Live(const GameObject* o) {
    return o && !o->IsDestroying() && o->ActiveInHierarchy();
}

bool WasKnown(uint64_t key) {
    const auto& k = S().known;
    auto it = std::lower_bound(k.begin(), k.end(), key,
                               [](const State::Known& a, uint64_t b) { return a.key < b; });
    return it != k.end() && it->key == key;
}

bool IsKnown(uint64_t key) {
    State& s = S();
    return WasKnown(key) || std::binary_search(s.touching.begin(), s.touching.end(), key) ||
           std::find(s.sweepKeys.begin(), s.sweepKeys.end(), key) != s.sweepKeys.end();
}

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    struct Hit {
        const Part* part;
        float fraction;
    };
    const Part* mover;
    btVector3 path;
    Hit hits[kMaxSweepHits];
    int count = 0;

    SweepCallback(const Part* p, const btVector3& motion) : mover(p), path(motion) {
        m_collisionFilterGroup = Group(p->layer);
        m_collisionFilterMask = Mask(p->layer);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        const Part* other = PartOf(r.m_hitCollisionObject);
        const float f = r.m_hitFraction;
        const bool solid = !mover->trigger && !other->trigger;
        // Sliding along or leaving a solid surface is no hit (the step's contacts handle it).
        if (solid && r.m_hitNormalLocal.dot(path) >= 0.0f) return m_closestHitFraction;
        int slot = -1;
        for (int i = 0; i < count; ++i) {
            if (hits[i].part == other) slot = i;
        }
        if (slot >= 0) {
            hits[slot].fraction = std::min(hits[slot].fraction, f);
        } else if (count < kMaxSweepHits) {
            hits[count++] = {other, f};
        } else {
            int far = 0;
            for (int i = 1; i < count; ++i) {
                if (hits[i].fraction > hits[far].fraction) far = i;
            }
            if (f < hits[far].fraction) hits[far] = {other, f};
        }
        // A solid stop ends the path: nothing beyond it is reached.
        if (solid) m_closestHitFraction = std::min(m_closestHitFraction, f);
        return m_closestHitFraction;
    }
};

/// Sweeps one part from `from` to `to`; records every touch up to the first solid stop and returns
/// the fraction of the path that the part may travel (1 when nothing stops it).
float SweepPart(const Part& part, const btVector3& from, const btVector3& to, const btQuaternion& rot) {
    State& s = S();
    if (!part.inWorld) return 1.0f;
    // The candidates are the pairs found at the step's start (their bounds cover the whole step).
    const uint64_t first = static_cast<uint64_t>(part.serial) << 32;
    auto it = std::lower_bound(s.candidates.begin(), s.candidates.end(), first,
                               [](const State::Candidate& c, uint64_t k) { return c.key < k; });
    if (it == s.candidates.end() || it->mover != &part) return 1.0f;
    SweepCallback cb(&part, to - from);
    const btTransform t0(rot, from), t1(rot, to);
    btCollisionShape* shape = part.object->getCollisionShape();
    for (; it != s.candidates.end() && it->mover == &part; ++it) {
        const Part& other = *it->other;
        if (!other.inWorld || !Live(other.owner)) continue;
        if ((part.trigger || other.trigger) && IsKnown(PairKey(part.serial, other.serial))) continue;
        btCollisionObject* target = other.object.get();
        auto query = [&](const btCollisionShape* cast, const btTransform& a, const btTransform& b) {
            if (!cast->isConvex()) return;
            btCollisionWorld::objectQuerySingle(static_cast<const btConvexShape*>(cast), a, b, target,
                                                target->getCollisionShape(), target->getWorldTransform(), cb,
                                                0.0f);
        };
        if (shape->isCompound()) {
            auto* compound = static_cast<btCompoundShape*>(shape);
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                const btTransform& local = compound->getChildTransform(i);
                query(compound->getChildShape(i), t0 * local, t1 * local);
            }
        } else {
            query(shape, t0, t1);
        }
    }
    if (cb.count == 0) return 1.0f;
    std::sort(cb.hits, cb.hits + cb.count, [](const auto& a, const auto& b) {
        return a.fraction != b.fraction ? a.fraction < b.fraction : a.part->serial < b.part->serial;
    });
    const float stop = cb.m_closestHitFraction;
    for (int i = 0; i < cb.count; ++i) {
        const SweepCallback::Hit& h = cb.hits[i];
        if (h.fraction > stop) break;
        const uint64_t key = PairKey(part.serial, h.part->serial);
        if (IsKnown(key)) continue;
        s.sweepKeys.push_back(key);
        const bool lowFirst = part.serial < h.part->serial;
        s.entries.push_back({key, lowFirst ? part.ownerRef : h.part->ownerRef,
                             lowFirst ? h.part->ownerRef : part.ownerRef, part.trigger || h.part->trigger});
    }
    return stop;
}

bool Swept(const Part& p) {
    return p.body && p.body->listIndex >= 0 && MotionOf(*p.body).sweptStep == S().steps;
}

/// Whether the part with this serial met anything at the step's start (it has sweep candidates).
bool HasCandidates(uint32_t serial) {
    const State& s = S();
    const uint64_t first = static_cast<uint64_t>(serial) << 32;
    auto it = std::lower_bound(s.candidates.begin(), s.candidates.end(), first,
                               [](const State::Candidate& c, uint64_t k) { return c.key < k; });
    return it != s.candidates.end() && (it->key >> 32) == serial;
}

/// The pairs of this step that involve a swept part, ordered by mover and then other (creation
/// order, whatever order the broadphase found them in).
void GatherCandidates() {
    State& s = S();
    s.candidates.clear();
    btBroadphasePairArray& pairs = s.world->getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        const Part* a = PartOf(pairs[i].m_pProxy0);
        const Part* b = PartOf(pairs[i].m_pProxy1);
        if (!a || !b) continue;
        if (Swept(*a)) s.candidates.push_back({(static_cast<uint64_t>(a->serial) << 32) | b->serial, a, b});
        if (Swept(*b)) s.candidates.push_back({(static_cast<uint64_t>(b->serial) << 32) | a->serial, b, a});
    }
    std::sort(s.candidates.begin(), s.candidates.end(),
              [](const State::Candidate& x, const State::Candidate& y) { return x.key < y.key; });
}

/// Sweeps the fast bodies along their step, stops them at the first solid in the way, and writes
/// them back to their objects.
void SweepContinuous() {
    State& s = S();
    if (s.swept.empty()) return;
    GatherCandidates();
    for (uint32_t index : s.swept) {
        Motion& m = s.motion[index];
        // Most fast bodies (shots in open space) meet nothing: their record is not even visited.
        if (HasCandidates(m.serials[0]) || (m.grid[1] != Motion::kOut && HasCandidates(m.serials[1]))) {
            RigidBody::Impl& b = *m.body;
            const btVector3 path = m.to - m.from;
            const btQuaternion rot = ToBt(m.lastRotation);
            float stop = SweepPart(b.main, m.from, m.to, rot);
            if (m.grid[1] != Motion::kOut) SweepPart(b.trigger, m.from, m.from + path * stop, rot);
            if (stop < 1.0f) {
                const btScalar length = path.length();
                m.to = m.from + path * stop + path / length * std::min(kStopDepth, length * (1.0f - stop));
                m.pose.setOrigin(m.to);
                m.end = m.to;
                Mirror(m);
            }
        }
        WriteBackBody(m);
    }
}

// --- contacts ----------------------------------------------------------------------------------

/// Whether the manifold's two objects are plain spheres resting against each other. Bullet keeps no
/// contact point for two spheres a hair apart (other shapes keep theirs within the breaking
/// distance), so that two bodies flying on together in contact would otherwise be reported again.
bool SpheresResting(const btPersistentManifold& m) {
    const btCollisionObject* o0 = m.getBody0();
    const btCollisionObject* o1 = m.getBody1();
    const btCollisionShape* s0 = o0->getCollisionShape();
    const btCollisionShape* s1 = o1->getCollisionShape();
    if (s0->getShapeType() != SPHERE_SHAPE_PROXYTYPE || s1->getShapeType() != SPHERE_SHAPE_PROXYTYPE)
        return false;
    const btScalar reach = static_cast<const btSphereShape*>(s0)->getRadius() +
                           static_cast<const btSphereShape*>(s1)->getRadius() +
                           m.getContactBreakingThreshold();
    return (o0->getWorldTransform().getOrigin() - o1->getWorldTransform().getOrigin()).length2() <=
           reach * reach;
}

/// Lists the pairs touching after this step and, among them, the new ones.
void CollectContacts() {
    State& s = S();
    s.touching.clear();
    btDispatcher& d = *s.dispatcher;
    const int count = d.getNumManifolds();
    const size_t firstNew = s.entries.size();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        const Part* a = PartOf(m->getBody0());
        const Part* b = PartOf(m->getBody1());
        if (n == 0) {
            if (a->inWorld && b->inWorld && SpheresResting(*m)) {
                const uint64_t key = PairKey(a->serial, b->serial);
                if (WasKnown(key)) s.touching.push_back(key);
            }
            continue;
        }
        if (!a->inWorld || !b->inWorld) continue;
        const uint64_t key = PairKey(a->serial, b->serial);
        if (!WasKnown(key)) {
            float closest = m->getContactPoint(0).getDistance();
            for (int j = 1; j < n; ++j)
                closest = std::min(closest, m->getContactPoint(j).getDistance());
            if (closest > kTouchSlop) continue;
            if (a->serial > b->serial) std::swap(a, b);
            s.entries.push_back({key, a->ownerRef, b->ownerRef, a->trigger || b->trigger});
        }
        s.touching.push_back(key);
    }
    std::sort(s.touching.begin(), s.touching.end());
    s.touching.erase(std::unique(s.touching.begin(), s.touching.end()), s.touching.end());
    // One entry per pair (a compound pair has a manifold per child), in creation order.
    auto begin = s.entries.begin() + static_cast<std::ptrdiff_t>(firstNew);
    std::sort(begin, s.entries.end(), [](const Entry& x, const Entry& y) { return x.key < y.key; });
    s.entries.erase(
        std::unique(begin, s.entries.end(), [](const Entry& x, const Entry& y) { return x.key == y.key; }),
        s.entries.end());
}

void FinishContacts() {
    State& s = S();
    if (!s.sweepKeys.empty()) {
        s.touching.insert(s.touching.end(), s.sweepKeys.begin(), s.sweepKeys.end());
        std::sort(s.touching.begin(), s.touching.end());
        s.touching.erase(std::unique(s.touching.begin(), s.touching.end()), s.touching.end());
        s.sweepKeys.clear();
    }
    // Merge: pairs touching now, and pairs not seen for fewer than kGraceSteps steps.
    s.nextKnown.clear();
    size_t k = 0;
    for (uint64_t key : s.touching) {
        for (; k < s.known.size() && s.known[k].key < key; ++k) {
            if (s.steps - s.known[k].lastSeen < kGraceSteps) s.nextKnown.push_back(s.known[k]);
        }
        if (k < s.known.size() && s.known[k].key == key) ++k;
        s.nextKnown.push_back({key, s.steps});
    }
    for (; k < s.known.size(); ++k) {
        if (s.steps - s.known[k].lastSeen < kGraceSteps) s.nextKnown.push_back(s.known[k]);
    }
    s.known.swap(s.nextKnown);
}

/// Calls the components of `self` with `other`, checking both objects again before every call: a
/// handler may destroy, deactivate or replace either of them.
void Deliver(ObjectRef self, ObjectRef other, bool trigger) {
    GameObject* a = self.Get();
    if (!Live(a) || !Live(other.Get())) return;
    const size_t count = a->Components().size();
    for (size_t i = 0; i < count; ++i) {
        a = self.Get();
        GameObject* b = other.Get();
        if (!Live(a) || !Live(b) || i >= a->Components().size()) return;
        Component* c = a->Components()[i].get();
        if (trigger) {
            c->OnTriggerEnter(*b);
        } else {
            c->OnCollisionEnter(*b);
        }
    }
}

void Dispatch() {
    State& s = S();
    s.dispatching.swap(s.entries);
    s.entries.clear();
    for (size_t i = 0; i < s.dispatching.size(); ++i) {
        const Entry e = s.dispatching[i];
        Deliver(e.a, e.b, e.trigger);
        Deliver(e.b, e.a, e.trigger);
    }
    s.dispatching.clear();
}

// --- trace ----------------------------------------------------------------------------------------

/// Writes each step's bodies for a program on Bullet alone to step again (the floor benchmark). A
/// trace is binary, in this machine's byte order: "QDPT1\n", the step's length (f32), then one record
/// after another, each opened by a letter:
///   'S'  a step begins: the records up to 'E' give the world as the step starts, after the push;
///   'A'  a part entered: serial (u32), body (u32, 0 for scenery), layer group and mask (i32, i32),
///        flags (u8: 1 trigger, 2 scenery, 4 kinematic, 8 swept when its step is longer than the
///        reach), reach (f32), mass (f32), the owner's slot and its ancestors' (u8 count, then u32
///        each, the owner first), its shape, then its pose as in 'P';
///   'P'  a part's pose and velocity changed from where a straight flight from the last record takes
///        it: serial (u32), position (3 f32), rotation (x, y, z, w f32), velocity (3 f32);
///   'R'  a part left: serial (u32);
///   'E'  the step's records end.
/// A shape is a type (u8) and its numbers: 0 sphere (radius), 1 box (half extents with margin, 3 f32;
/// margin f32), 2 capsule (axis u8, radius, half height f32), 3 compound (u16 count, then each child's
/// position (3 f32), rotation (4 f32) and shape); any other shape is written as the box of its bounds.
struct Tracer {
    std::FILE* file = nullptr;
    struct Seen {
        btVector3 position, velocity;
        btQuaternion rotation;
        uint64_t step;
    };
    std::unordered_map<uint32_t, Seen> seen;  // by serial
    std::vector<uint32_t> gone;
    uint64_t step = 0;

    template <class T>
    void Put(T v) {
        std::fwrite(&v, sizeof v, 1, file);
    }
    void PutVector(const btVector3& v) {
        for (int i = 0; i < 3; ++i)
            Put<float>(v[i]);
    }
    void PutRotation(const btQuaternion& q) {
        for (int i = 0; i < 4; ++i)
            Put<float>(q[i]);
    }
    void PutShape(const btCollisionShape* shape) {
        switch (shape->getShapeType()) {
            case SPHERE_SHAPE_PROXYTYPE:
                Put<uint8_t>(0);
                Put<float>(static_cast<const btSphereShape*>(shape)->getRadius());
                return;
            case BOX_SHAPE_PROXYTYPE: {
                const auto* box = static_cast<const btBoxShape*>(shape);
                Put<uint8_t>(1);
                PutVector(box->getHalfExtentsWithMargin());
                Put<float>(box->getMargin());
                return;
            }
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto* capsule = static_cast<const btCapsuleShape*>(shape);
                Put<uint8_t>(2);
                Put<uint8_t>(static_cast<uint8_t>(capsule->getUpAxis()));
                Put<float>(capsule->getRadius());
                Put<float>(capsule->getHalfHeight());
                return;
            }
            case COMPOUND_SHAPE_PROXYTYPE: {
                const auto* compound = static_cast<const btCompoundShape*>(shape);
                Put<uint8_t>(3);
                Put<uint16_t>(static_cast<uint16_t>(compound->getNumChildShapes()));
                for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                    PutVector(compound->getChildTransform(i).getOrigin());
                    PutRotation(compound->getChildTransform(i).getRotation());
                    PutShape(compound->getChildShape(i));
                }
                return;
            }
            default: {
                btVector3 lo, hi;
                shape->getAabb(btTransform::getIdentity(), lo, hi);
                Put<uint8_t>(1);
                PutVector((hi - lo) * 0.5f);
                Put<float>(0.0f);
            }
        }
    }
    void PutPose(uint32_t serial, const btTransform& pose, const btVector3& velocity) {
        Put<uint32_t>(serial);
        PutVector(pose.getOrigin());
        PutRotation(pose.getRotation());
        PutVector(velocity);
    }

    void Part(const ::qd::Part& p, const btTransform& pose, const btVector3& velocity, float reach,
              float dt) {
        const btQuaternion rotation = pose.getRotation();
        auto it = seen.find(p.serial);
        if (it == seen.end()) {
            Put<char>('A');
            Put<uint32_t>(p.serial);
            Put<uint32_t>(p.body ? p.body->main.serial | 0x80000000u : 0u);
            const btBroadphaseProxy* proxy = p.object->getBroadphaseHandle();
            Put<int32_t>(proxy->m_collisionFilterGroup);
            Put<int32_t>(proxy->m_collisionFilterMask);
            const bool kinematic = p.body && p.body->kinematic;
            const bool swept = p.body && p.body->continuous;
            Put<uint8_t>(static_cast<uint8_t>((p.trigger ? 1 : 0) | (p.body ? 0 : 2) | (kinematic ? 4 : 0) |
                                              (swept ? 8 : 0)));
            Put<float>(reach);
            const auto* rigid = btRigidBody::upcast(p.object.get());
            Put<float>(rigid && rigid->getInvMass() > 0 ? 1.0f / rigid->getInvMass() : 0.0f);
            uint8_t depth = 0;
            for (const GameObject* o = p.owner; o && depth < 255; o = o->Parent())
                ++depth;
            Put<uint8_t>(depth);
            uint8_t written = 0;
            for (const GameObject* o = p.owner; o && written < depth; o = o->Parent(), ++written)
                Put<uint32_t>(o->Slot());
            PutShape(p.object->getCollisionShape());
            PutPose(p.serial, pose, velocity);
            seen[p.serial] = {pose.getOrigin(), velocity, rotation, step};
            return;
        }
        Seen& was = it->second;
        const btVector3 flown = was.position + was.velocity * dt;
        if (!(flown == pose.getOrigin()) || !(was.velocity == velocity) || !(was.rotation == rotation)) {
            Put<char>('P');
            PutPose(p.serial, pose, velocity);
        }
        was = {pose.getOrigin(), velocity, rotation, step};
    }

    void Step(float dt) {
        State& s = S();
        ++step;
        Put<char>('S');
        for (const Motion& m : s.motion) {
            if (!m.body || m.gone) continue;
            const btVector3 velocity = m.kinematic ? ToBt(m.kinematicVelocity) : m.velocity;
            if (m.grid[0] != Motion::kOut) Part(m.body->main, m.pose, velocity, m.sweepReach, dt);
            if (m.grid[1] != Motion::kOut) Part(m.body->trigger, m.pose, velocity, m.sweepReach, dt);
        }
        for (const Collider::Impl* c : s.statics) {
            if (c && c->part.inWorld)
                Part(c->part, c->part.object->getWorldTransform(), btVector3(0, 0, 0), 0.0f, dt);
        }
        gone.clear();
        for (const auto& [serial, was] : seen) {
            if (was.step != step) gone.push_back(serial);
        }
        std::sort(gone.begin(), gone.end());
        for (uint32_t serial : gone) {
            Put<char>('R');
            Put<uint32_t>(serial);
            seen.erase(serial);
        }
        Put<char>('E');
    }
};

Tracer& T() {
    static Tracer tracer;
    return tracer;
}

void FixedStep(float dt) {
    State& s = S();
    TheBulletWorld();
    ++s.steps;
    Flush();
    Compact();
    const bool movingChildren = PushTransforms(dt);
    if (T().file) T().Step(dt);
    s.world->computeOverlappingPairs();
    MirrorPairs();
    s.dispatcher->dispatchAllCollisionPairs(s.world->getPairCache(), s.world->getDispatchInfo(),
                                            s.dispatcher.get());
    SolveContacts(dt);
    ReadBackSolved();
    Integrate(dt, movingChildren);
    MirrorPairs();  // at the step's end, for the contacts' checks and as the sweeps' targets
    s.entries.clear();
    CollectContacts();
    SweepContinuous();
    FinishContacts();
    Dispatch();
}

// --- ray cast ------------------------------------------------------------------------------------

bool ShapeContains(const btCollisionShape* shape, const btVector3& p) {
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
            return p.length2() <= r * r;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
            return std::fabs(p.x()) <= h.x() && std::fabs(p.y()) <= h.y() && std::fabs(p.z()) <= h.z();
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCapsuleShape*>(shape);
            const int up = c->getUpAxis();
            btVector3 q = p;
            q[up] -= std::clamp(p[up], -c->getHalfHeight(), c->getHalfHeight());
            return q.length2() <= c->getRadius() * c->getRadius();
        }
        case COMPOUND_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCompoundShape*>(shape);
            for (int i = 0; i < c->getNumChildShapes(); ++i) {
                if (ShapeContains(c->getChildShape(i), c->getChildTransform(i).invXform(p))) return true;
            }
            return false;
        }
        default:
            return false;
    }
}

bool PartContains(const Part& part, const btVector3& p) {
    if (!part.object || !part.inWorld) return false;
    return ShapeContains(part.object->getCollisionShape(), part.object->getWorldTransform().invXform(p));
}

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    uint32_t layers;
    mutable const void* ownersSeen[8] = {};
    mutable bool ownerInside[8] = {};
    mutable int seen = 0;

    RayCallback(const btVector3& from, const btVector3& to, uint32_t mask)
        : ClosestRayResultCallback(from, to), layers(mask) {}

    bool OwnerContainsOrigin(const Part& p) const {
        const void* id = p.body ? static_cast<const void*>(p.body) : static_cast<const void*>(&p);
        for (int i = 0; i < seen; ++i) {
            if (ownersSeen[i] == id) return ownerInside[i];
        }
        const bool inside = p.body ? PartContains(p.body->main, m_rayFromWorld) ||
                                         PartContains(p.body->trigger, m_rayFromWorld)
                                   : PartContains(p, m_rayFromWorld);
        if (seen < 8) {
            ownersSeen[seen] = id;
            ownerInside[seen++] = inside;
        }
        return inside;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!(static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layers)) return false;
        const Part* p = PartOf(proxy);
        if (!p || !p->inWorld || !Live(p->owner)) return false;
        // Bullet tests the ray against the part's pose next.
        MirrorOwner(p->object.get());
        return !OwnerContainsOrigin(*p);
    }
};

}  // namespace

// --- component side ------------------------------------------------------------------------------

Vec3 RigidBody::Velocity() const {
    if (!impl) return pendingVelocity_;
    if (impl->kinematic && impl->enabled) return MotionOf(*impl).kinematicVelocity;
    if (impl->Body()) return FromBt(MotionOf(*impl).velocity);
    return impl->velocity;
}

void RigidBody::SetVelocity(Vec3 velocity) {
    pendingVelocity_ = velocity;
    if (!impl) return;
    impl->velocity = velocity;
    if (impl->Body() && !impl->kinematic) MotionOf(*impl).velocity = ToBt(velocity);
}

RigidBody::~RigidBody() {
    if (!impl) return;
    if (impl->enabled) OnDisable();
    DestroyParts(*impl);
    DetachColliders(*impl);
    impl->component = nullptr;
    if (!impl->queued) delete impl;
    impl = nullptr;
}

void RigidBody::OnEnable() {
    State& s = S();
    if (!impl) {
        impl = new Impl();
        impl->velocity = pendingVelocity_;
    }
    if (impl->enabled) return;
    impl->component = this;
    impl->owner = &Object();
    impl->ownerSlot = Object().Slot();
    impl->enabled = true;
    impl->main.serial = s.nextSerial++;
    impl->trigger.serial = s.nextSerial++;
    impl->listIndex = static_cast<int>(s.bodies.size());
    s.bodies.push_back(impl);
    Motion& m = s.motion.emplace_back();
    m.body = impl;
    m.ownerSlot = impl->ownerSlot;
    m.kinematic = impl->kinematic;
    m.lastPosition = impl->lastPosition;
    m.lastRotation = impl->lastRotation;
    m.kinematicVelocity = impl->kinematicVelocity;
    MarkDirty(impl);
}

void RigidBody::OnDisable() {
    if (!impl || !impl->enabled) return;
    State& s = S();
    DestroyParts(*impl);
    pendingVelocity_ = impl->velocity;
    // Colliders still active (only when the body alone is dropped) become scenery.
    for (Collider::Impl* c : impl->colliders) {
        if (c->body == impl && c->enabled) MarkDirty(c);
    }
    DetachColliders(*impl);
    impl->enabled = false;
    if (impl->listIndex >= 0) {
        Motion& m = MotionOf(*impl);
        impl->lastPosition = m.lastPosition;
        impl->lastRotation = m.lastRotation;
        impl->kinematicVelocity = m.kinematicVelocity;
        m = Motion();
        s.bodies[impl->listIndex] = nullptr;
        ++s.bodyHoles;
        impl->listIndex = -1;
    }
}

Collider::~Collider() {
    if (!impl) return;
    if (impl->enabled) OnDisable();
    impl->component = nullptr;
    if (!impl->queued) delete impl;
    impl = nullptr;
}

void Collider::OnEnable() {
    if (!impl) impl = new Impl();
    if (impl->enabled) return;
    impl->component = this;
    impl->enabled = true;
    impl->serial = S().nextSerial++;
    MarkDirty(impl);
}

void Collider::OnDisable() {
    if (!impl || !impl->enabled) return;
    impl->enabled = false;
    DestroyStatic(*impl);
    if (RigidBody::Impl* b = impl->body) {
        // The body loses this shape at once; it is rebuilt without it before the next step.
        auto& list = b->colliders;
        list.erase(std::remove(list.begin(), list.end(), impl), list.end());
        impl->body = nullptr;
        DestroyParts(*b);
        MarkDirty(b);
    }
}

// --- engine side -----------------------------------------------------------------------------------

namespace Physics {

void StepWorld(float deltaTime) {
    State& s = S();
    const auto start = std::chrono::steady_clock::now();
    s.lastStepCount = 0;
    if (deltaTime > 0.0f) {
        s.accumulator += deltaTime;
        const uint64_t resets = s.resets;
        // A hair of tolerance so that frames of exactly 1/60 s never miss a step to rounding.
        while (s.accumulator + 1e-7 >= kFixedStep && s.lastStepCount < kMaxStepsPerFrame) {
            s.accumulator -= kFixedStep;
            ++s.lastStepCount;
            FixedStep(kFixedStep);
            if (s.resets != resets) break;  // a handler changed the scene
        }
        if (s.accumulator >= kFixedStep) s.accumulator = 0.0;  // a stall: the backlog is dropped
    }
    s.lastStepSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ResetWorld() {
    State& s = S();
    ++s.resets;
    // Free what belongs to components already gone; keep the rest queued for the new world.
    auto bodies = std::move(s.dirtyBodies);
    s.dirtyBodies.clear();
    for (RigidBody::Impl* b : bodies) {
        b->queued = false;
        if (!b->component) {
            delete b;
        } else if (b->enabled) {
            MarkDirty(b);
        }
    }
    auto colliders = std::move(s.dirtyColliders);
    s.dirtyColliders.clear();
    for (Collider::Impl* c : colliders) {
        c->queued = false;
        if (!c->component) {
            delete c;
        } else if (c->enabled) {
            MarkDirty(c);
        }
    }
    bool any = false;
    for (RigidBody::Impl* b : s.bodies) {
        if (!b) continue;
        DestroyParts(*b);
        DetachColliders(*b);
        MarkDirty(b);
        any = true;
    }
    for (Collider::Impl* c : s.statics) {
        if (!c) continue;
        Collider::Impl& ref = *c;
        DestroyStatic(ref);
        MarkDirty(&ref);
        any = true;
    }
    Compact(true);
    s.statics.clear();
    s.known.clear();
    s.nextKnown.clear();
    s.touching.clear();
    s.sweepKeys.clear();
    s.entries.clear();
    s.dispatching.clear();
    s.manifolds.clear();
    s.solveBodies.clear();
    s.world.reset();
    s.solver.reset();
    s.broadphase.reset();
    s.dispatcher.reset();
    s.config.reset();
    s.accumulator = 0.0;
    s.stamp = 0;
    if (!any) s.nextSerial = 1;
}

void Reset() {
    ResetLayers();
    TraceSteps(nullptr);
}

bool AtStart() {
    const State& s = S();
    return !T().file && s.accumulator == 0.0 &&
           std::all_of(std::begin(s.layerMask), std::end(s.layerMask),
                       [](uint32_t mask) { return mask == Physics::kAllLayers; });
}

void TraceSteps(std::FILE* file) {
    Tracer& t = T();
    t.file = file;
    t.seen.clear();
    t.step = 0;
    if (!file) return;
    std::fwrite("QDPT1\n", 1, 6, file);
    t.Put<float>(kFixedStep);
}

double LastStepSeconds() {
    return S().lastStepSeconds;
}
int LastStepCount() {
    return S().lastStepCount;
}
int PairCount() {
    return S().world ? S().world->getPairCache()->getNumOverlappingPairs() : 0;
}

bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit* hit, uint32_t layerMask) {
    const float len = glm::length(direction);
    if (!(len > 1e-6f) || !(maxDistance > 0.0f)) return false;
    TheBulletWorld();
    Flush();
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + direction / len * maxDistance);
    RayCallback cb(from, to, layerMask);
    S().world->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    const Part* p = PartOf(cb.m_collisionObject);
    GameObject* object = p ? p->ownerRef.Get() : nullptr;
    if (!object) return false;
    if (hit) {
        hit->object = object;
        hit->point = FromBt(cb.m_hitPointWorld);
        const Vec3 normal = FromBt(cb.m_hitNormalWorld);
        hit->normal = glm::length(normal) > 1e-6f ? glm::normalize(normal) : -direction / len;
        hit->distance = cb.m_closestHitFraction * maxDistance;
    }
    return true;
}

// --- layers ----------------------------------------------------------------------------------------

bool LayersCollide(int a, int b) {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
    return (S().layerMask[a] >> b) & 1u;
}

namespace {
void RefilterAll() {
    State& s = S();
    if (!s.world) return;
    auto refilter = [&](Part& p) {
        if (!p.inWorld) return;
        RemoveFromWorld(p);
        AddToWorld(p);
    };
    for (RigidBody::Impl* b : s.bodies) {
        if (!b) continue;
        Mirror(MotionOf(*b));  // Bullet takes the bounds from the pose it holds
        refilter(b->main);
        refilter(b->trigger);
    }
    for (Collider::Impl* c : s.statics) {
        if (c) refilter(c->part);
    }
}
}  // namespace

void SetLayersCollide(int a, int b, bool collide) {
    if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
    State& s = S();
    if (LayersCollide(a, b) == collide) return;
    if (collide) {
        s.layerMask[a] |= 1u << b;
        s.layerMask[b] |= 1u << a;
    } else {
        s.layerMask[a] &= ~(1u << b);
        s.layerMask[b] &= ~(1u << a);
    }
    RefilterAll();
}

void ResetLayers() {
    State& s = S();
    std::fill(std::begin(s.layerMask), std::end(s.layerMask), kAllLayers);
    RefilterAll();
}

}  // namespace Physics

namespace {
// The frame steps the physics, and a cleared scene resets it, through the World's server slots: the
// World includes nothing of the physics. Filled in before main, wherever this file's state is linked.
[[maybe_unused]] const bool kServed = [] {
    FrameServers& servers = World::Servers();
    servers.stepPhysics = &Physics::StepWorld;
    servers.sceneCleared = &Physics::ResetWorld;
    return true;
}();
}  // namespace

}  // namespace qd
