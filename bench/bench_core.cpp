// The engine core's own cost: one frame of 10,000 objects each running one trivial component, and
// tag look-ups.
#include <benchmark/benchmark.h>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace {

class Spinner : public qd::Component {
  public:
    float angle = 0.0f;
    void Update() override { angle += qd::World::Get().DeltaTime(); }
};

void BM_FrameOfTrivialComponents(benchmark::State& state) {
    qd::World& w = qd::World::Get();
    w.Reset();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        qd::GameObject* o = w.Create("o");
        o->SetTag(i % 2 ? "Team1" : "Team2");
        o->AddComponent<Spinner>();
    }
    w.Step(1.0f / 60.0f);  // creation steps
    for (auto _ : state)
        w.Step(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * n);
    w.Reset();
}
BENCHMARK(BM_FrameOfTrivialComponents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FindAllWithTag(benchmark::State& state) {
    qd::World& w = qd::World::Get();
    w.Reset();
    for (int i = 0; i < 10000; ++i)
        w.Create("o")->SetTag(i % 100 ? "Team1" : "Team2");
    size_t total = 0;
    for (auto _ : state) {
        total += w.FindAllWithTag("Team2").size();
        benchmark::DoNotOptimize(total);
    }
    w.Reset();
}
BENCHMARK(BM_FindAllWithTag);

}  // namespace

BENCHMARK_MAIN();
