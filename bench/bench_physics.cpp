// Physics cost in the stress case: 2,000 units (solid spheres of radius 2 flying at 30 units/s) and
// 5,000 fast shots (trigger spheres of radius 0.3 at 200 units/s, swept each step, on a layer that
// does not meet itself), all inside a 1,200-unit cube that they wrap around.
//
//   BM_PhysicsStep    the time spent in Physics::StepWorld per frame (one fixed step at 60 fps)
//   BM_WorldFrame     the whole World::Step of the same frame (physics, contact handlers, updates)
//
// Counters: contacts = contact entries per frame, bodies = bodies in the world, pairs = broadphase
// pairs at the end.
#include <benchmark/benchmark.h>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"

namespace {

using namespace qd;

constexpr int kUnits = 2000;
constexpr int kShots = 5000;
constexpr int kShotLayer = 1;
constexpr float kHalfBox = 600.0f;
constexpr float kDt = 1.0f / 60.0f;

long long contactEntries = 0;

/// Counts its contact entries and keeps its object inside the cube by wrapping around.
class BenchMover : public Component {
  public:
    // Per frame: wraps the object to the far side when it leaves the cube; no allocation.
    void Update() override {
        GameObject& o = Object();
        Vec3 p = o.Position();
        bool moved = false;
        for (int i = 0; i < 3; ++i) {
            if (p[i] > kHalfBox) {
                p[i] -= 2.0f * kHalfBox;
                moved = true;
            } else if (p[i] < -kHalfBox) {
                p[i] += 2.0f * kHalfBox;
                moved = true;
            }
        }
        if (moved) o.SetPosition(p);
    }
    // After a physics step, on a new trigger pair: counted only.
    void OnTriggerEnter(GameObject&) override { ++contactEntries; }
    // After a physics step, on a new solid pair: counted only.
    void OnCollisionEnter(GameObject&) override { ++contactEntries; }
};

Vec3 RandomPoint() {
    return {Random::Range(-kHalfBox, kHalfBox), Random::Range(-kHalfBox, kHalfBox),
            Random::Range(-kHalfBox, kHalfBox)};
}

Vec3 RandomDirection() {
    for (;;) {
        const Vec3 v{Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f)};
        const float len = glm::length(v);
        if (len > 0.1f && len <= 1.0f) return v / len;
    }
}

void BuildStressScene() {
    World& w = World::Get();
    Log::SetQuiet(true);
    w.Reset();
    Random::Seed(42);
    Physics::ResetLayers();
    Physics::SetLayersCollide(kShotLayer, kShotLayer, false);
    for (int i = 0; i < kUnits; ++i) {
        GameObject* o = w.Create("unit");
        o->SetPosition(RandomPoint());
        auto& rb = o->AddComponent<RigidBody>();
        rb.SetVelocity(RandomDirection() * 30.0f);
        o->AddComponent<SphereCollider>().radius = 2.0f;
        o->AddComponent<BenchMover>();
    }
    for (int i = 0; i < kShots; ++i) {
        GameObject* o = w.Create("shot");
        o->SetPosition(RandomPoint());
        auto& rb = o->AddComponent<RigidBody>();
        rb.continuous = true;
        rb.layer = kShotLayer;
        rb.SetVelocity(RandomDirection() * 200.0f);
        auto& c = o->AddComponent<SphereCollider>();
        c.radius = 0.3f;
        c.isTrigger = true;
        o->AddComponent<BenchMover>();
    }
    w.FlushLoads();
    for (int i = 0; i < 60; ++i)
        w.Step(kDt);  // warm up: pairs, pools and caches settle
}

void Report(benchmark::State& state, long long entriesAtStart, int frames) {
    state.counters["contacts"] =
        frames > 0 ? static_cast<double>(contactEntries - entriesAtStart) / static_cast<double>(frames) : 0.0;
    state.counters["bodies"] = static_cast<double>(kUnits + kShots);
    state.counters["pairs"] = static_cast<double>(Physics::PairCount());
}

void BM_PhysicsStep(benchmark::State& state) {
    BuildStressScene();
    const long long start = contactEntries;
    int frames = 0;
    for (auto _ : state) {
        World::Get().Step(kDt);
        state.SetIterationTime(Physics::LastStepSeconds());
        ++frames;
    }
    Report(state, start, frames);
}
BENCHMARK(BM_PhysicsStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_WorldFrame(benchmark::State& state) {
    BuildStressScene();
    const long long start = contactEntries;
    int frames = 0;
    for (auto _ : state) {
        World::Get().Step(kDt);
        ++frames;
    }
    Report(state, start, frames);
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
