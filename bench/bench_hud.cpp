// What the battle HUD costs a frame of the stress battle (2,000 units, 5,000 shots), headless: the
// GUI pass (scanner, edge arrows, target brackets, damage cue, hit marker, low-health edge, the units'
// health bars) and the HUD's own per-frame steps (the aim marks, the feed, the read-out's timer, the
// factories' strip, the briefing's timer), timed apart from
// the rest of the frame. Counters: `hud_ms` (the same as the benchmark's time), `allocs` (heap
// allocations in the HUD's work per frame; 0 in steady state), and the battle's size.
//
//   bench_hud --benchmark_filter=BM_HudInStressBattle
#include <benchmark/benchmark.h>

#include "BattleBench.h"
#include "CountAllocations.h"  // `allocations`: every allocation of this program, counted
#include "player/AimMarks.h"
#include "ui/Briefing.h"
#include "ui/HitFeed.h"
#include "ui/ObjectiveStrip.h"
#include "ui/UserInterface.h"

namespace qd::bench {
namespace {

/// The HUD's per-frame steps, run once more outside the World's walk (each is idempotent within a
/// frame: it places marks and labels from the state the frame left).
struct HudSteps {
    AimMarks* marks = nullptr;
    HitFeed* feed = nullptr;
    UserInterface* ui = nullptr;
    ObjectiveStrip* strip = nullptr;
    Briefing* briefing = nullptr;
    void Find() {
        for (GameObject* o : World::Get().LiveObjects()) {
            if (o->IsPrototype()) continue;
            if (auto* m = o->GetComponent<AimMarks>()) marks = m;
            if (auto* f = o->GetComponent<HitFeed>()) feed = f;
            if (auto* u = o->GetComponent<UserInterface>()) ui = u;
            if (auto* p = o->GetComponent<ObjectiveStrip>()) strip = p;
            if (auto* b = o->GetComponent<Briefing>()) briefing = b;
        }
    }
    void Run() const {
        if (marks) marks->Update();
        if (feed) feed->Update();
        if (ui) ui->Update();
        if (strip) strip->Update();
        if (briefing) briefing->Update();
    }
};

void BM_HudInStressBattle(benchmark::State& state) {
    FreshGame();
    Screen::SetSize(1280, 720);
    if (!BuildStressBattle(2000, 5000)) {
        state.SkipWithError("the default battle has no drone builders to take unit templates from");
        return;
    }
    Autopilot pilot;
    for (int i = 0; i < 120; ++i)
        RunFrame(&pilot, nullptr);  // creation steps, first targets, the scanner's list grown
    HudSteps hud;
    hud.Find();
    size_t allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Input::BeginFrame();
        pilot.Frame();
        World::Get().Step(kFrameTime);
        state.ResumeTiming();
        const size_t before = allocations;
        hud.Run();
        Gui::BeginPass();
        World::Get().GuiPass();
        allocs += allocations - before;
    }
    state.counters["allocs"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    const BattleCensus c = Census();
    state.counters["units"] = static_cast<double>(c.units);
    state.counters["shots"] = static_cast<double>(c.shots);
    World::Get().Reset();
}
BENCHMARK(BM_HudInStressBattle)
    ->Iterations(300)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace qd::bench

BENCHMARK_MAIN();
