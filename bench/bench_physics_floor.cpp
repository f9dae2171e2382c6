// The floor under the physics step: the bodies of bench_physics (2,000 solid spheres of radius 2 at
// 30 units/s, 5,000 trigger spheres of radius 0.3 at 200 units/s swept each step, on a layer that does
// not meet itself, all wrapping around a 1,200-unit cube) stepped by the leanest program on stock
// Bullet collision that does the same work: no objects, no components, no game code. Each step moves
// every body by its velocity, gives the broadphase bounds that cover the step, finds the pairs and
// their contact points, solves the solid contacts, and sweeps every shot along its path against the
// bodies its bounds meet. What the game's physics costs above this is the price of its object model.
//
//   BM_FloorStep/broadphase:0/shots:5000   Bullet's dynamic bounding-volume tree (its default)
//   BM_FloorStep/broadphase:1/shots:5000   Bullet's 32-bit sweep and prune over the cube
//   BM_FloorStep/broadphase:2/shots:5000   a stack of uniform grids (the engine's GridBroadphase,
//                                          which speaks only Bullet): the floor, the best of the three
//   BM_FloorStep/broadphase:2/shots:6500   the same with as many shots as a minute of fighting has
//
// Counters: pairs = broadphase pairs after the last step, hits = shot sweeps that struck a body per
// step, contacts = manifolds with points per step.
//
// `bench_physics_floor --trace=FILE` adds
//
//   BM_FloorTrace                the very bodies of a battle, as the game recorded them step by step
//                                (`bench_battle --physics-trace=FILE`): the parts that enter and leave,
//                                the units' steering, their shapes, layers and families, stepped on
//                                the grid by the same lean program; the first 30 steps warm up
//
// so that the game's physics share of a stretch of battle is set against the floor of that stretch.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/physics/GridBroadphase.h"

namespace {

constexpr int kUnits = 2000;
constexpr float kHalfBox = 600.0f;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kUnitGroup = 1, kShotGroup = 2;

struct Body {
    std::unique_ptr<btRigidBody> object;
    bool shot;
};

/// Counts the first hit of a sweep (the game records up to eight; every candidate is still tested).
struct FirstHit : btCollisionWorld::ConvexResultCallback {
    int hits = 0;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        ++hits;
        return r.m_hitFraction;
    }
};

/// The solid contacts of a step through Bullet's impulse solver: the manifolds with points that need
/// a response, and each body in them once that `solves` takes (it gets the body and the pass's
/// stamp, and marks the body with it). Returns the number of manifolds solved.
class ContactSolve {
  public:
    template <class Solves>
    int Run(btCollisionDispatcher& dispatcher, const btContactSolverInfo& info, Solves&& solves) {
        manifolds_.clear();
        bodies_.clear();
        ++stamp_;
        for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0 || !dispatcher.needsResponse(m->getBody0(), m->getBody1())) continue;
            manifolds_.push_back(m);
            for (const btCollisionObject* o : {m->getBody0(), m->getBody1()}) {
                auto* body = const_cast<btCollisionObject*>(o);
                if (solves(body, stamp_)) bodies_.push_back(body);
            }
        }
        if (!manifolds_.empty()) {
            solver_.solveGroup(bodies_.data(), static_cast<int>(bodies_.size()), manifolds_.data(),
                               static_cast<int>(manifolds_.size()), nullptr, 0, info, nullptr, &dispatcher);
        }
        return static_cast<int>(manifolds_.size());
    }
    const std::vector<btCollisionObject*>& Bodies() const { return bodies_; }

  private:
    btSequentialImpulseConstraintSolver solver_;
    std::vector<btPersistentManifold*> manifolds_;
    std::vector<btCollisionObject*> bodies_;
    int stamp_ = 0;
};

/// Sweeps, for every broadphase pair, each of its two bodies that `pathOf` gives a path this step
/// (it returns false for one that is not swept) against the other; the number of hits.
template <class PathOf>
long long SweepPairs(btOverlappingPairCache& cache, PathOf&& pathOf) {
    long long hits = 0;
    btBroadphasePairArray& pairs = cache.getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        for (int k = 0; k < 2; ++k) {
            btCollisionObject* mover = k == 0 ? a : b;
            btCollisionObject* other = k == 0 ? b : a;
            btVector3 path;
            if (!pathOf(*mover, &path)) continue;
            const btTransform from = mover->getWorldTransform();
            btTransform to = from;
            to.setOrigin(from.getOrigin() + path);
            FirstHit hit;
            btCollisionWorld::objectQuerySingle(static_cast<btConvexShape*>(mover->getCollisionShape()), from,
                                                to, other, other->getCollisionShape(),
                                                other->getWorldTransform(), hit, 0.0f);
            hits += hit.hits;
        }
    }
    return hits;
}

/// What a floor counts of its steps, for the benchmark's counters.
struct Tally {
    long long hits = 0, contacts = 0, steps = 0;
    double HitsPerStep() const {
        return steps ? static_cast<double>(hits) / static_cast<double>(steps) : 0.0;
    }
    double ContactsPerStep() const {
        return steps ? static_cast<double>(contacts) / static_cast<double>(steps) : 0.0;
    }
};

class Floor {
  public:
    enum Broadphase { kTree, kSweepAndPrune, kGrid };

    Floor(int broadphase, int shots) {
        config_ = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
        if (broadphase == kSweepAndPrune) {
            const btVector3 reach(kHalfBox + 50.0f, kHalfBox + 50.0f, kHalfBox + 50.0f);
            broadphase_ = std::make_unique<bt32BitAxisSweep3>(-reach, reach, kUnits + shots + 16);
        } else if (broadphase == kGrid) {
            broadphase_ = std::make_unique<qd::GridBroadphase>(48.0f);
        } else {
            broadphase_ = std::make_unique<btDbvtBroadphase>();
        }
        world_ = std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), config_.get());
        world_->setForceUpdateAllAabbs(false);
        unitShape_ = std::make_unique<btSphereShape>(2.0f);
        shotShape_ = std::make_unique<btSphereShape>(0.3f);
        std::mt19937 random(42);
        std::uniform_real_distribution<float> coord(-kHalfBox, kHalfBox), unit(-1.0f, 1.0f);
        auto direction = [&] {
            for (;;) {
                const btVector3 v(unit(random), unit(random), unit(random));
                const btScalar length = v.length();
                if (length > 0.1f && length <= 1.0f) return v / length;
            }
        };
        for (int i = 0; i < kUnits + shots; ++i) {
            const bool shot = i >= kUnits;
            Body b;
            btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr,
                                                          shot ? shotShape_.get() : unitShape_.get());
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(btVector3(coord(random), coord(random), coord(random)));
            info.m_friction = 0.0f;
            info.m_restitution = 0.0f;
            auto body = std::make_unique<btRigidBody>(info);
            body->setActivationState(DISABLE_DEACTIVATION);
            if (shot)
                body->setCollisionFlags(body->getCollisionFlags() |
                                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
            body->setLinearVelocity(direction() * (shot ? 200.0f : 30.0f));
            body->setAngularFactor(0.0f);
            body->setFlags(BT_DISABLE_WORLD_GRAVITY);
            b.shot = shot;
            world_->addCollisionObject(body.get(), shot ? kShotGroup : kUnitGroup,
                                       shot ? kUnitGroup : kUnitGroup | kShotGroup);
            b.object = std::move(body);
            bodies_.push_back(std::move(b));
        }
    }

    void Step() {
        const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                                  gContactBreakingThreshold);
        // Bounds from the step's start to its end, as the game gives them.
        for (Body& b : bodies_) {
            btTransform& t = b.object->getWorldTransform();
            btVector3 p = t.getOrigin();
            for (int axis = 0; axis < 3; ++axis) {
                if (p[axis] > kHalfBox) p[axis] -= 2.0f * kHalfBox;
                if (p[axis] < -kHalfBox) p[axis] += 2.0f * kHalfBox;
            }
            t.setOrigin(p);
            const btVector3 end = p + b.object->getLinearVelocity() * kDt;
            const btScalar r = static_cast<btSphereShape*>(b.object->getCollisionShape())->getRadius();
            btVector3 lo = p, hi = p;
            lo.setMin(end);
            hi.setMax(end);
            const btVector3 extent(r, r, r);
            broadphase_->setAabb(b.object->getBroadphaseHandle(), lo - extent - threshold,
                                 hi + extent + threshold, dispatcher_.get());
        }
        world_->computeOverlappingPairs();
        dispatcher_->dispatchAllCollisionPairs(broadphase_->getOverlappingPairCache(),
                                               world_->getDispatchInfo(), dispatcher_.get());
        // Solid contacts (unit against unit) through Bullet's solver.
        info_.m_timeStep = kDt;
        tally_.contacts += solve_.Run(*dispatcher_, info_, [](btCollisionObject* body, int stamp) {
            if (body->getUserIndex() == stamp) return false;
            body->setUserIndex(stamp);
            return true;
        });
        // Sweeps: every shot along its path, against the bodies that its bounds meet.
        tally_.hits +=
            SweepPairs(*broadphase_->getOverlappingPairCache(), [&](btCollisionObject& o, btVector3* path) {
                if (o.getCollisionShape() != shotShape_.get()) return false;
                *path = static_cast<btRigidBody&>(o).getLinearVelocity() * kDt;
                return true;
            });
        // Motion: straight lines.
        for (Body& b : bodies_) {
            btTransform& t = b.object->getWorldTransform();
            t.setOrigin(t.getOrigin() + b.object->getLinearVelocity() * kDt);
        }
        ++tally_.steps;
    }

    // The bodies go before the world that holds them (members would go the other way round).
    ~Floor() {
        for (Body& b : bodies_)
            world_->removeCollisionObject(b.object.get());
    }

    int Pairs() const { return broadphase_->getOverlappingPairCache()->getNumOverlappingPairs(); }
    const Tally& Counts() const { return tally_; }

  private:
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btCollisionWorld> world_;
    std::unique_ptr<btSphereShape> unitShape_, shotShape_;
    ContactSolve solve_;
    btContactSolverInfo info_;
    std::vector<Body> bodies_;
    Tally tally_;
};

// --- a recorded battle ---------------------------------------------------------------------------

// What a trace holds (the format is described beside the game's writer, in Physics.cpp).
struct TraceShape {
    uint8_t type = 0;  // 0 sphere, 1 box, 2 capsule, 3 compound
    float numbers[4] = {};
    uint8_t axis = 1;
    std::vector<std::pair<btTransform, TraceShape>> children;
};
struct TracePose {
    uint32_t serial;
    btTransform pose;
    btVector3 velocity;
};
struct TracePart {
    uint32_t serial, body;
    int group, mask;
    uint8_t flags;
    float reach, mass;
    std::vector<uint32_t> family;  // the owner's slot, then its ancestors'
    TraceShape shape;
    TracePose pose;
};
struct TraceStep {
    std::vector<uint32_t> removed;
    std::vector<TracePart> added;
    std::vector<TracePose> moved;
};
constexpr uint8_t kTrigger = 1, kScenery = 2, kKinematic = 4, kSwept = 8;

class TraceReader {
  public:
    explicit TraceReader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~TraceReader() {
        if (file_) std::fclose(file_);
    }
    /// The whole trace, or an empty list (and `error`) when it cannot be read.
    std::vector<TraceStep> Read(float* dt, std::string* error) {
        std::vector<TraceStep> steps;
        char magic[6];
        if (!file_) {
            *error = "cannot be read";
            return {};
        }
        if (std::fread(magic, 1, 6, file_) != 6 || std::memcmp(magic, "QDPT1\n", 6) != 0 || !Get(dt)) {
            *error = "not a physics trace";
            return {};
        }
        bool open = false;  // within a step's records
        char c;
        while (Get(&c)) {
            bool whole = true;
            if (c == 'S' && !open) {
                steps.emplace_back();
                open = true;
            } else if (c == 'E' && open) {
                open = false;
            } else if (c == 'A' && open) {
                TracePart p;
                uint8_t depth = 0;
                whole = Get(&p.serial) && Get(&p.body) && Get(&p.group) && Get(&p.mask) && Get(&p.flags) &&
                        Get(&p.reach) && Get(&p.mass) && Get(&depth);
                p.family.resize(depth);
                for (uint32_t& slot : p.family)
                    whole = whole && Get(&slot);
                whole = whole && Shape(&p.shape, 0) && Pose(&p.pose);
                steps.back().added.push_back(std::move(p));
            } else if (c == 'P' && open) {
                TracePose pose;
                whole = Pose(&pose);
                steps.back().moved.push_back(pose);
            } else if (c == 'R' && open) {
                uint32_t serial = 0;
                whole = Get(&serial);
                steps.back().removed.push_back(serial);
            } else {
                *error = "a damaged physics trace";
                return {};
            }
            if (!whole) break;
        }
        if (open || !std::feof(file_)) {
            *error = "a physics trace cut short";
            return {};
        }
        return steps;
    }

  private:
    template <class T>
    bool Get(T* v) {
        return std::fread(v, sizeof *v, 1, file_) == 1;
    }
    bool Vector(btVector3* v) {
        float f[3];
        if (!Get(&f)) return false;
        v->setValue(f[0], f[1], f[2]);
        return true;
    }
    bool Rotation(btQuaternion* q) {
        float f[4];
        if (!Get(&f)) return false;
        q->setValue(f[0], f[1], f[2], f[3]);
        return true;
    }
    bool Pose(TracePose* p) {
        btVector3 at;
        btQuaternion rotation;
        if (!Get(&p->serial) || !Vector(&at) || !Rotation(&rotation) || !Vector(&p->velocity)) return false;
        p->pose = btTransform(rotation, at);
        return true;
    }
    bool Shape(TraceShape* s, int depth) {
        if (depth > 4 || !Get(&s->type)) return false;
        switch (s->type) {
            case 0:
                return Get(&s->numbers[0]);
            case 1:
                return Get(&s->numbers);
            case 2:
                return Get(&s->axis) && Get(&s->numbers[0]) && Get(&s->numbers[1]);
            case 3: {
                uint16_t n = 0;
                if (!Get(&n)) return false;
                s->children.resize(n);
                for (auto& [local, child] : s->children) {
                    btVector3 at;
                    btQuaternion rotation;
                    if (!Vector(&at) || !Rotation(&rotation) || !Shape(&child, depth + 1)) return false;
                    local = btTransform(rotation, at);
                }
                return true;
            }
            default:
                return false;
        }
    }
    std::FILE* file_;
};

std::string gTracePath;

/// The recorded battle stepped by Bullet alone. Each step: the parts that left go and those that
/// entered are made; the recorded poses and velocities are set; then the same step as Floor's, with
/// the game's rules of which parts may meet (layers, never two parts of one body or of one family,
/// never two pieces of scenery, kinematic bodies meet only through triggers) kept as data.
class TraceFloor {
  public:
    explicit TraceFloor(float dt) : dt_(dt) {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 8192;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 8192;
        config_ = std::make_unique<btDefaultCollisionConfiguration>(info);
        dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
        broadphase_ = std::make_unique<qd::GridBroadphase>(48.0f);
        world_ = std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), config_.get());
        world_->getPairCache()->setOverlapFilterCallback(&filter_);
        world_->setForceUpdateAllAabbs(false);
        info_.m_splitImpulse = true;
        info_.m_splitImpulsePenetrationThreshold = 0.0f;
        info_.m_timeStep = dt;
    }
    ~TraceFloor() {
        for (auto& [serial, body] : bodies_)
            world_->removeCollisionObject(body->object.get());
    }

    void Step(const TraceStep& step) {
        for (uint32_t serial : step.removed) {
            auto it = bodies_.find(serial);
            if (it == bodies_.end()) continue;
            Body& gone = *it->second;
            world_->removeCollisionObject(gone.object.get());
            order_[gone.index] = order_.back();
            order_[gone.index]->index = gone.index;
            order_.pop_back();
            bodies_.erase(it);
        }
        for (const TracePart& p : step.added)
            Add(p);
        for (const TracePose& m : step.moved) {
            auto it = bodies_.find(m.serial);
            if (it == bodies_.end()) continue;
            Place(*it->second, m);
        }
        const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                                  gContactBreakingThreshold);
        for (Body* b : order_) {
            btCollisionObject& o = *b->object;
            btVector3 lo, hi;
            if (b->radius > 0) {
                const btVector3 extent(b->radius, b->radius, b->radius);
                lo = o.getWorldTransform().getOrigin() - extent;
                hi = o.getWorldTransform().getOrigin() + extent;
            } else {
                o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
            }
            lo -= threshold;
            hi += threshold;
            if (b->moves) {
                const btVector3 travel = b->velocity * dt_;
                lo.setMin(lo + travel);
                hi.setMax(hi + travel);
            }
            broadphase_->setAabb(o.getBroadphaseHandle(), lo, hi, dispatcher_.get());
        }
        world_->computeOverlappingPairs();
        dispatcher_->dispatchAllCollisionPairs(broadphase_->getOverlappingPairCache(),
                                               world_->getDispatchInfo(), dispatcher_.get());
        tally_.contacts += solve_.Run(*dispatcher_, info_, [](btCollisionObject* o, int stamp) {
            auto* body = static_cast<Body*>(o->getUserPointer());
            if (!body->moves || body->stamp == stamp) return false;
            body->stamp = stamp;
            return true;
        });
        for (btCollisionObject* o : solve_.Bodies())
            static_cast<Body*>(o->getUserPointer())->velocity = btRigidBody::upcast(o)->getLinearVelocity();
        // Sweeps of the fast bodies against the bodies their bounds meet, then straight-line motion.
        tally_.hits +=
            SweepPairs(*broadphase_->getOverlappingPairCache(), [&](btCollisionObject& o, btVector3* path) {
                const Body& body = *static_cast<const Body*>(o.getUserPointer());
                if (!body.swept || !o.getCollisionShape()->isConvex()) return false;
                *path = body.velocity * dt_;
                return path->length() > body.reach;
            });
        for (Body* b : order_) {
            if (!b->moves) continue;
            btTransform& t = b->object->getWorldTransform();
            t.setOrigin(t.getOrigin() + b->velocity * dt_);
        }
        ++tally_.steps;
    }

    size_t Bodies() const { return bodies_.size(); }
    int Pairs() const { return broadphase_->getOverlappingPairCache()->getNumOverlappingPairs(); }
    const Tally& Counts() const { return tally_; }

  private:
    struct Body {
        std::unique_ptr<btCollisionObject> object;
        std::vector<std::unique_ptr<btCollisionShape>> shapes;
        std::vector<uint32_t> family;
        btVector3 velocity{0, 0, 0};
        uint32_t body = 0;
        float radius = 0, reach = 0;
        int stamp = 0;
        bool moves = false, swept = false, kinematic = false, scenery = false, trigger = false;
        size_t index = 0;  // in order_
    };

    struct Rules : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
            if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
            const auto& a = *static_cast<const Body*>(
                static_cast<const btCollisionObject*>(p0->m_clientObject)->getUserPointer());
            const auto& b = *static_cast<const Body*>(
                static_cast<const btCollisionObject*>(p1->m_clientObject)->getUserPointer());
            if (a.body && a.body == b.body) return false;
            if (!a.moves && !b.moves) {
                if (a.scenery && b.scenery) return false;
                if (!a.trigger && !b.trigger) return false;
            }
            if (a.family.size() > 1 || b.family.size() > 1) {
                for (size_t i = 1; i < a.family.size(); ++i)
                    if (a.family[i] == b.family[0]) return false;
                for (size_t i = 1; i < b.family.size(); ++i)
                    if (b.family[i] == a.family[0]) return false;
            }
            return true;
        }
    };

    btCollisionShape* Build(const TraceShape& s, Body& b) {
        std::unique_ptr<btCollisionShape> shape;
        if (s.type == 0) {
            shape = std::make_unique<btSphereShape>(s.numbers[0]);
        } else if (s.type == 1) {
            const btVector3 half(s.numbers[0], s.numbers[1], s.numbers[2]);
            const float margin = s.numbers[3];
            auto box = std::make_unique<btBoxShape>(half - btVector3(margin, margin, margin));
            box->setMargin(margin);
            shape = std::move(box);
        } else if (s.type == 2) {
            if (s.axis == 0) {
                shape = std::make_unique<btCapsuleShapeX>(s.numbers[0], 2.0f * s.numbers[1]);
            } else if (s.axis == 2) {
                shape = std::make_unique<btCapsuleShapeZ>(s.numbers[0], 2.0f * s.numbers[1]);
            } else {
                shape = std::make_unique<btCapsuleShape>(s.numbers[0], 2.0f * s.numbers[1]);
            }
        } else {
            auto compound = std::make_unique<btCompoundShape>();
            for (const auto& [local, child] : s.children)
                compound->addChildShape(local, Build(child, b));
            shape = std::move(compound);
        }
        b.shapes.push_back(std::move(shape));
        return b.shapes.back().get();
    }

    void Add(const TracePart& p) {
        auto body = std::make_unique<Body>();
        Body& b = *body;
        b.body = p.body;
        b.family = p.family;
        b.scenery = (p.flags & kScenery) != 0;
        b.kinematic = (p.flags & kKinematic) != 0;
        b.trigger = (p.flags & kTrigger) != 0;
        b.moves = !b.scenery && !b.kinematic;
        b.swept = (p.flags & kSwept) != 0;
        b.reach = p.reach;
        btCollisionShape* shape = Build(p.shape, b);
        b.radius = p.shape.type == 0 ? p.shape.numbers[0] : 0.0f;
        if (b.scenery) {
            b.object = std::make_unique<btCollisionObject>();
            b.object->setCollisionShape(shape);
            b.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                        (b.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
        } else {
            btRigidBody::btRigidBodyConstructionInfo info(b.kinematic ? 0.0f : std::max(p.mass, 1e-3f),
                                                          nullptr, shape, btVector3(0, 0, 0));
            info.m_friction = 0.0f;
            info.m_restitution = 0.0f;
            auto rigid = std::make_unique<btRigidBody>(info);
            rigid->setAngularFactor(0.0f);
            rigid->setFlags(BT_DISABLE_WORLD_GRAVITY);
            int flags = rigid->getCollisionFlags();
            if (b.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            if (b.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            rigid->setCollisionFlags(flags);
            b.object = std::move(rigid);
        }
        b.object->setUserPointer(&b);
        b.object->setActivationState(DISABLE_DEACTIVATION);
        Place(b, p.pose);
        world_->addCollisionObject(b.object.get(), p.group, p.mask);
        b.index = order_.size();
        order_.push_back(&b);
        bodies_[p.serial] = std::move(body);
    }

    void Place(Body& b, const TracePose& m) {
        b.object->setWorldTransform(m.pose);
        b.velocity = m.velocity;
        if (auto* rigid = btRigidBody::upcast(b.object.get())) rigid->setLinearVelocity(m.velocity);
    }

    float dt_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btCollisionWorld> world_;
    Rules filter_;
    ContactSolve solve_;
    btContactSolverInfo info_;
    std::unordered_map<uint32_t, std::unique_ptr<Body>> bodies_;
    std::vector<Body*> order_;
    Tally tally_;
};

void BM_FloorStep(benchmark::State& state) {
    Floor floor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (int i = 0; i < 60; ++i)
        floor.Step();  // warm up: pairs, pools and caches settle
    for (auto _ : state)
        floor.Step();
    state.counters["pairs"] = floor.Pairs();
    state.counters["hits"] = floor.Counts().HitsPerStep();
    state.counters["contacts"] = floor.Counts().ContactsPerStep();
}
BENCHMARK(BM_FloorStep)
    ->ArgNames({"broadphase", "shots"})
    ->Args({Floor::kTree, 5000})
    ->Args({Floor::kSweepAndPrune, 5000})
    ->Args({Floor::kGrid, 5000})
    ->Args({Floor::kGrid, 6500})
    ->Iterations(300)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

constexpr int kTraceWarmUp = 30;

/// The recorded steps (read once), or null with the reason in `error`.
const std::vector<TraceStep>* Trace(float* dt, std::string* error) {
    static std::vector<TraceStep> steps;
    static float stepLength = 0.0f;
    static std::string why;
    static bool read = false;
    if (!read) {
        read = true;
        steps = TraceReader(gTracePath).Read(&stepLength, &why);
        if (steps.size() <= static_cast<size_t>(kTraceWarmUp) && why.empty())
            why = "a physics trace of too few steps";
    }
    *dt = stepLength;
    *error = why;
    return why.empty() ? &steps : nullptr;
}

void BM_FloorTrace(benchmark::State& state) {
    float dt = 0.0f;
    std::string error;
    const std::vector<TraceStep>* steps = Trace(&dt, &error);
    if (!steps) {
        state.SkipWithError((gTracePath + ": " + error).c_str());
        return;
    }
    TraceFloor floor(dt);
    size_t next = 0;
    for (; next < static_cast<size_t>(kTraceWarmUp); ++next)
        floor.Step((*steps)[next]);
    for (auto _ : state) {
        floor.Step((*steps)[next]);
        next = std::min(next + 1, steps->size() - 1);  // the iterations are as many as the steps left
    }
    state.counters["bodies"] = static_cast<double>(floor.Bodies());
    state.counters["pairs"] = floor.Pairs();
    state.counters["hits"] = floor.Counts().HitsPerStep();
    state.counters["contacts"] = floor.Counts().ContactsPerStep();
}

}  // namespace

int main(int argc, char** argv) {
    // Taken out before the benchmark library reads the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--trace=", 8) == 0) {
            gTracePath = argv[i] + 8;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (!gTracePath.empty()) {
        float dt = 0.0f;
        std::string error;
        const std::vector<TraceStep>* steps = Trace(&dt, &error);
        if (!steps) {
            std::fprintf(stderr, "bench_physics_floor: %s: %s\n", gTracePath.c_str(), error.c_str());
            return 2;
        }
        benchmark::RegisterBenchmark("BM_FloorTrace", BM_FloorTrace)
            ->Iterations(static_cast<int64_t>(steps->size()) - kTraceWarmUp)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
