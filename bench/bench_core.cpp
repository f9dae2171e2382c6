// The engine core's own cost: one frame of 10,000 objects each running one trivial component, and
// tag look-ups; what handing a loop to the worker threads costs. And the machine's: what a cache line costs
// to read from memory sets of the stress battles' sizes, in order and in a scattered order, the floor under
// how a battle ten times larger can cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "platform/core/Jobs.h"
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

// --- the worker pool -------------------------------------------------------------------------------

/// Spins for about `us` microseconds on the calling thread.
void Busy(double us) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double, std::micro>(us);
    while (std::chrono::steady_clock::now() < until) {
    }
}

/// One parallel loop as the physics step and the effects run them: 16 chunks of 512 items of light
/// work (10 microseconds a chunk here), after `gap` microseconds of the frame's own work on the
/// calling thread, which is not counted. Reports the loop's time on range(0) threads: the price of
/// handing out a loop against the time its chunks take on one thread.
void BM_ParallelLoop(benchmark::State& state) {
    qd::Jobs::SetThreads(static_cast<int>(state.range(0)));
    std::vector<float> items(16 * 512, 1.0f);
    for (auto _ : state) {
        state.PauseTiming();
        Busy(static_cast<double>(state.range(1)));
        state.ResumeTiming();
        qd::Jobs::For(items.size(), 512, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                float x = items[i];
                for (int k = 0; k < 16; ++k)
                    x = x * 0.999f + 0.001f;
                items[i] = x;
            }
        });
        benchmark::DoNotOptimize(items.data());
    }
    qd::Jobs::SetThreads(1);
}
BENCHMARK(BM_ParallelLoop)
    ->ArgsProduct({{1, 2, 4}, {0, 50, 1000}})
    ->ArgNames({"threads", "gap_us"})
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// --- the machine's memory --------------------------------------------------------------------------

/// Reads one word of every cache line of `megabytes` of memory, in address order (range(1) 0) or
/// in a fixed scattered order whose reads do not wait on each other (range(1) 1), as the frame's
/// walks do at best. Reports nanoseconds per line (`ns_per_line`). 27, 64 and 430 MB are the
/// resident sets of the 200-, 2,000- and 20,000-unit stress battles.
void BM_MemoryLines(benchmark::State& state) {
    constexpr size_t kLine = 64 / sizeof(uint64_t);
    const size_t lines = static_cast<size_t>(state.range(0)) * 1024 * 1024 / 64;
    std::vector<uint64_t> memory(lines * kLine, 1);
    std::vector<uint32_t> order(lines);
    std::iota(order.begin(), order.end(), 0u);
    if (state.range(1) != 0) {
        uint64_t x = 0x9E3779B97F4A7C15ull;  // a fixed shuffle: the same order every run
        for (size_t i = lines - 1; i > 0; --i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::swap(order[i], order[x % (i + 1)]);
        }
    }
    uint64_t sum = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const uint32_t line : order)
            sum += memory[line * kLine];
        benchmark::DoNotOptimize(sum);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ns_per_line"] =
        seconds * 1e9 / (static_cast<double>(state.iterations()) * static_cast<double>(lines));
}
BENCHMARK(BM_MemoryLines)
    ->ArgsProduct({{27, 64, 430}, {0, 1}})
    ->ArgNames({"MB", "scattered"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
