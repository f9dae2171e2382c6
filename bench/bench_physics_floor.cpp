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
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <random>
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
        manifolds_.clear();
        solveBodies_.clear();
        ++stamp_;
        for (int i = 0; i < dispatcher_->getNumManifolds(); ++i) {
            btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0 || !dispatcher_->needsResponse(m->getBody0(), m->getBody1()))
                continue;
            manifolds_.push_back(m);
            for (const btCollisionObject* o : {m->getBody0(), m->getBody1()}) {
                auto* body = const_cast<btCollisionObject*>(o);
                if (body->getUserIndex() == stamp_) continue;
                body->setUserIndex(stamp_);
                solveBodies_.push_back(body);
            }
        }
        contacts_ += static_cast<long long>(manifolds_.size());
        if (!manifolds_.empty()) {
            info_.m_timeStep = kDt;
            solver_.solveGroup(solveBodies_.data(), static_cast<int>(solveBodies_.size()), manifolds_.data(),
                               static_cast<int>(manifolds_.size()), nullptr, 0, info_, nullptr,
                               dispatcher_.get());
        }
        // Sweeps: every shot along its path, against the bodies that its bounds meet.
        btBroadphasePairArray& pairs = broadphase_->getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i) {
            auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
            auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
            for (int k = 0; k < 2; ++k) {
                btCollisionObject* mover = k == 0 ? a : b;
                btCollisionObject* other = k == 0 ? b : a;
                if (mover->getCollisionShape() != shotShape_.get()) continue;
                const btTransform from = mover->getWorldTransform();
                btTransform to = from;
                to.setOrigin(from.getOrigin() + static_cast<btRigidBody*>(mover)->getLinearVelocity() * kDt);
                FirstHit hit;
                btCollisionWorld::objectQuerySingle(static_cast<btConvexShape*>(mover->getCollisionShape()),
                                                    from, to, other, other->getCollisionShape(),
                                                    other->getWorldTransform(), hit, 0.0f);
                hits_ += hit.hits;
            }
        }
        // Motion: straight lines.
        for (Body& b : bodies_) {
            btTransform& t = b.object->getWorldTransform();
            t.setOrigin(t.getOrigin() + b.object->getLinearVelocity() * kDt);
        }
        ++steps_;
    }

    // The bodies go before the world that holds them (members would go the other way round).
    ~Floor() {
        for (Body& b : bodies_)
            world_->removeCollisionObject(b.object.get());
    }

    int Pairs() const { return broadphase_->getOverlappingPairCache()->getNumOverlappingPairs(); }
    double HitsPerStep() const {
        return steps_ ? static_cast<double>(hits_) / static_cast<double>(steps_) : 0.0;
    }
    double ContactsPerStep() const {
        return steps_ ? static_cast<double>(contacts_) / static_cast<double>(steps_) : 0.0;
    }

  private:
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btCollisionWorld> world_;
    std::unique_ptr<btSphereShape> unitShape_, shotShape_;
    btSequentialImpulseConstraintSolver solver_;
    btContactSolverInfo info_;
    std::vector<Body> bodies_;
    std::vector<btPersistentManifold*> manifolds_;
    std::vector<btCollisionObject*> solveBodies_;
    long long hits_ = 0, contacts_ = 0, steps_ = 0;
    int stamp_ = 0;
};

void BM_FloorStep(benchmark::State& state) {
    Floor floor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (int i = 0; i < 60; ++i)
        floor.Step();  // warm up: pairs, pools and caches settle
    for (auto _ : state)
        floor.Step();
    state.counters["pairs"] = floor.Pairs();
    state.counters["hits"] = floor.HitsPerStep();
    state.counters["contacts"] = floor.ContactsPerStep();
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

}  // namespace

BENCHMARK_MAIN();
