// Frame times, memory, start-up and load times of the battles, measured as the game runs them: a
// seeded run with a fixed frame time of 1/60 s, the autopilot flying the player's ship.
//
//   BM_MainGameHeadless          the default battle, one headless frame (World step + GUI pass)
//   BM_MainGameRendered/msaa:N   the same, drawn offscreen at 1280×720 with N× antialiasing (4, the
//                                default, or none); reports the resident set
//   BM_StressHeadless/U/S        U extra units and S shots in flight, headless (200/500, 2000/5000 and
//                                20000/50000 give the cost of ten times the battle, twice)
//   BM_StressFighting            the 2000/5000 battle after a minute of fighting, headless
//   BM_StressRendered            2000 units and 5000 shots drawn offscreen at 1280×720
//   BM_StartToFirstMenuFrame     opening the window and drawing the first main-menu frame
//   BM_LoadBattle/<scene>        loading a battle scene from the main menu, up to its first frame
//   BM_LoadBattleRendered/<scene> the same up to its first drawn frame
//
// Each measured benchmark reports median, mean and spread over its repetitions; counters give the
// battle's size (objects, units, shots) and the resident set (rss_MB) at the end of the run.
//
// `bench_battle --soak=SECONDS [--rss-every=SECONDS] [--rss-margin=MB] [--fps=N]` instead runs the stress
// battle for that much game time, prints the resident set as it goes and fails when it grows (see
// tools/soak.sh). `--threads=N` ages the effects on N threads (1, the default, runs them on the
// main thread); the counter `threads` says how many ran.
//
// `bench_battle --physics-trace=FILE [--trace-from=FRAME]` plays the stress battle as
// BM_StressFighting does and records the physics world of 330 steps from that frame on (3,570, the
// default, ends with BM_StressFighting's measured frames; 570 takes the first seconds) for
// `bench_physics_floor --trace=FILE` to step again on Bullet alone. It plays the same stretch once
// more unrecorded and prints the game's physics share of its last 300 steps beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BattleBench.h"
#include "platform/core/Jobs.h"
#include "platform/render/Renderer.h"
#include "platform/storage/Events.h"

namespace {

using namespace qd;
using namespace qd::bench;

constexpr int kWarmUpFrames = 600;       // 10 s of game time before measuring: builders have launched
constexpr int kMeasuredFrames = 600;     // the next 10 s
constexpr float kStressSpread = 900.0f;  // half the side of the field of the 2,000-unit battle

void ReportBattle(benchmark::State& state) {
    const BattleCensus c = Census();
    state.counters["objects"] = static_cast<double>(c.objects);
    state.counters["units"] = static_cast<double>(c.units);
    state.counters["shots"] = static_cast<double>(c.shots);
    state.counters["ended"] = World::Get().TimeScale() == 0.0f ? 1.0 : 0.0;
    state.counters["rss_MB"] = ResidentMB();
    state.counters["threads"] = Jobs::Threads();
}

/// Brings the stress battle back to 2,000 units: it wears itself down as it fights.
void TopUpUnits() {
    const size_t units = Census().units;
    if (units < 2000) AddUnits(static_cast<int>(2000 - units), kStressSpread);
}

/// The measured frames of a headless battle, with the physics share of each; then the battle's census.
void MeasureHeadless(benchmark::State& state, Autopilot& pilot) {
    double physics = 0.0;
    for (auto _ : state) {
        RunFrame(&pilot, nullptr);
        physics += Physics::LastStepSeconds();
    }
    state.counters["physics_ms"] = physics * 1000.0 / static_cast<double>(state.iterations());
    ReportBattle(state);
    World::Get().Reset();
}

std::unique_ptr<Frontend> OpenOffscreen(benchmark::State& state) {
    FrontendOptions fo;
    fo.width = 1280;
    fo.height = 720;
    fo.offscreen = true;
    std::string error;
    Screen::SetSize(fo.width, fo.height);
    auto frontend = OpenFrontend(fo, &error);
    if (!frontend) state.SkipWithError(("offscreen rendering unavailable: " + error).c_str());
    return frontend;
}

// --- the default battle ----------------------------------------------------------------------------

void BM_MainGameHeadless(benchmark::State& state) {
    FreshGame();
    World::Get().LoadSceneNow(Scenes::MainGame);
    Autopilot pilot;
    for (int i = 0; i < kWarmUpFrames; ++i)
        RunFrame(&pilot, nullptr);
    for (auto _ : state)
        RunFrame(&pilot, nullptr);
    ReportBattle(state);
    World::Get().Reset();
}
BENCHMARK(BM_MainGameHeadless)
    ->Iterations(kMeasuredFrames)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_MainGameRendered(benchmark::State& state) {
    FreshGame();
    auto frontend = OpenOffscreen(state);
    if (!frontend) return;
    Renderer::SetAntialiasing(static_cast<int>(state.range(0)));  // samples per pixel
    World::Get().LoadSceneNow(Scenes::MainGame);
    Autopilot pilot;
    for (int i = 0; i < kWarmUpFrames; ++i)
        RunFrame(&pilot, frontend.get());
    for (auto _ : state)
        RunFrame(&pilot, frontend.get());
    ReportBattle(state);
    World::Get().Reset();
}
BENCHMARK(BM_MainGameRendered)
    ->ArgName("msaa")
    ->Arg(4)
    ->Arg(0)
    ->Iterations(300)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- the stress battle -----------------------------------------------------------------------------

void BM_StressHeadless(benchmark::State& state) {
    FreshGame();
    // The field grows with the battle so that the crowd stays as dense: ten times the units then
    // means ten times the work of a fair implementation, not ten times the neighbours per ship.
    const int units = static_cast<int>(state.range(0));
    const float spread = kStressSpread * std::cbrt(static_cast<float>(units) / 2000.0f);
    if (!BuildStressBattle(units, static_cast<int>(state.range(1)), spread)) {
        state.SkipWithError("the default battle has no drone builders to take unit templates from");
        return;
    }
    Autopilot pilot;
    for (int i = 0; i < 60; ++i)
        RunFrame(&pilot, nullptr);  // creation steps and first targets
    MeasureHeadless(state, pilot);
}
BENCHMARK(BM_StressHeadless)
    ->Args({200, 500})
    ->Args({2000, 5000})
    ->Iterations(300)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Ten times the stress battle again: both sizes run from main memory rather than the caches, so
// the ratio shows what the code itself adds per unit.
BENCHMARK(BM_StressHeadless)
    ->Args({20000, 50000})
    ->Iterations(120)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The stress battle after a minute of fighting: every shot by then is one the units fired, and the
// objects have been made and freed by the ten thousand, as in a real match. Brought back to 2,000
// units every 5 s, as the soak does.
void BM_StressFighting(benchmark::State& state) {
    FreshGame();
    if (!BuildStressBattle(2000, 5000)) {
        state.SkipWithError("the default battle has no drone builders to take unit templates from");
        return;
    }
    Autopilot pilot;
    for (int i = 1; i <= 3600; ++i) {
        RunFrame(&pilot, nullptr);
        if (i % 300 == 0) TopUpUnits();
    }
    MeasureHeadless(state, pilot);
}
BENCHMARK(BM_StressFighting)
    ->Iterations(300)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_StressRendered(benchmark::State& state) {
    FreshGame();
    auto frontend = OpenOffscreen(state);
    if (!frontend) return;
    if (!BuildStressBattle(2000, 5000)) {
        state.SkipWithError("the default battle has no drone builders to take unit templates from");
        return;
    }
    Autopilot pilot;
    for (int i = 0; i < 60; ++i)
        RunFrame(&pilot, frontend.get());
    for (auto _ : state)
        RunFrame(&pilot, frontend.get());
    ReportBattle(state);
    World::Get().Reset();
}
BENCHMARK(BM_StressRendered)
    ->Iterations(120)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- start-up and loading --------------------------------------------------------------------------

void BM_StartToFirstMenuFrame(benchmark::State& state) {
    for (auto _ : state) {
        FreshGame();
        auto frontend = OpenOffscreen(state);
        if (!frontend) return;
        World::Get().LoadSceneNow(Scenes::MainMenu);
        RunFrame(nullptr, frontend.get());
        frontend->PumpEvents();  // presents the first frame
        state.PauseTiming();
        World::Get().Reset();
        frontend.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartToFirstMenuFrame)
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LoadBattle(benchmark::State& state, std::string_view scene) {
    FreshGame();
    for (auto _ : state) {
        state.PauseTiming();
        World::Get().LoadSceneNow(Scenes::MainMenu);
        RunFrame(nullptr, nullptr);
        state.ResumeTiming();
        World::Get().LoadSceneNow(scene);
        RunFrame(nullptr, nullptr);  // the first frame: every creation step runs
    }
    World::Get().Reset();
}
BENCHMARK_CAPTURE(BM_LoadBattle, MainGame, Scenes::MainGame)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadBattle, OrbitalPlatform, Scenes::OrbitalPlatform)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same, drawn: the first battle frame on screen, meshes and textures going to the GPU included.
void BM_LoadBattleRendered(benchmark::State& state, std::string_view scene) {
    FreshGame();
    auto frontend = OpenOffscreen(state);
    if (!frontend) return;
    for (auto _ : state) {
        state.PauseTiming();
        World::Get().LoadSceneNow(Scenes::MainMenu);
        RunFrame(nullptr, frontend.get());
        state.ResumeTiming();
        World::Get().LoadSceneNow(scene);
        RunFrame(nullptr, frontend.get());
        frontend->PumpEvents();  // presents it
    }
    World::Get().Reset();
}
BENCHMARK_CAPTURE(BM_LoadBattleRendered, MainGame, Scenes::MainGame)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_LoadBattleRendered, OrbitalPlatform, Scenes::OrbitalPlatform)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- soak ------------------------------------------------------------------------------------------

// Runs the stress battle headless for `seconds` of game time with the autopilot and the event log,
// bringing it back to 2,000 units every 5 s and starting a new battle whenever a match ends. Prints the
// resident set every `every` seconds of game time; fails (status 1) if, after the first tenth of the run, it
// ever rises more than `marginMB` above the largest value seen in that first tenth.
int RunSoak(double seconds, double every, double marginMB, const char* eventsPath, float frameTime) {
    FreshGame();
    if (eventsPath && !Events::Open(eventsPath)) {
        std::fprintf(stderr, "soak: cannot write the event log %s\n", eventsPath);
        return 2;
    }
    if (!BuildStressBattle(2000, 5000)) {
        std::fprintf(stderr, "soak: the default battle has no drone builders\n");
        return 2;
    }
    World& w = World::Get();
    Autopilot pilot;
    const auto start = std::chrono::steady_clock::now();
    double played = 0.0, nextSample = 0.0, nextTopUp = 5.0, baseline = 0.0, worst = 0.0;
    int battles = 1;
    uint64_t frames = 0;
    // Real time per frame and the physics share of it, over each interval between two samples.
    double physics = 0.0, lastWall = 0.0;
    uint64_t lastFrames = 0;
    while (played < seconds) {
        if (w.TimeScale() == 0.0f) {
            // The match ended: a new battle at normal speed, as the "New Game" button starts one.
            w.SetTimeScale(1.0f);
            BuildStressBattle(2000, 5000);
            ++battles;
        }
        RunFrame(&pilot, nullptr, frameTime);
        played += frameTime;
        ++frames;
        physics += Physics::LastStepSeconds();
        if (played >= nextTopUp) {
            // Back to strength every few seconds, so that the whole run is a stress battle.
            nextTopUp += 5.0;
            TopUpUnits();
        }
        if (played >= nextSample) {
            nextSample += every;
            const double rss = ResidentMB();
            const BattleCensus c = Census();

            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double n = static_cast<double>(std::max<uint64_t>(frames - lastFrames, 1));
            std::printf(
                "soak: game_time=%.0f wall=%.0f battles=%d objects=%zu units=%zu shots=%zu rss_MB=%.1f "
                "pairs=%d frame_ms=%.2f physics_ms=%.2f\n",
                played, wall, battles, c.objects, c.units, c.shots, rss, Physics::PairCount(),
                (wall - lastWall) * 1000.0 / n, physics * 1000.0 / n);
            lastWall = wall;
            lastFrames = frames;
            physics = 0.0;
            std::fflush(stdout);
            if (played <= seconds * 0.1 + every) {
                baseline = std::max(baseline, rss);
            } else {
                worst = std::max(worst, rss);
            }
        }
    }
    w.Reset();
    Events::Close();
    const bool grew = worst > baseline + marginMB;
    std::printf(
        "soak: %s: %.0f s of game time in %llu frames, %d battles, resident set %.1f MB in the first "
        "tenth, at most %.1f MB after (margin %.0f MB)\n",
        grew ? "FAILED, memory grew" : "ok", played, static_cast<unsigned long long>(frames), battles,
        baseline, worst, marginMB);
    return grew ? 1 : 0;
}

/// Plays the stress battle up to frame `from` and then 330 frames more, writing their physics steps
/// to `trace` when it is given; the game's physics seconds of the last 300 of them.
double PlayTracedStretch(int from, std::FILE* trace) {
    FreshGame();
    if (!BuildStressBattle(2000, 5000)) return -1.0;
    Autopilot pilot;
    double physics = 0.0;
    for (int i = 1; i <= from + 330; ++i) {
        if (i == from + 1) Physics::TraceSteps(trace);
        RunFrame(&pilot, nullptr);
        if (i > from + 30) physics += Physics::LastStepSeconds();
        if (i % 300 == 0) TopUpUnits();
    }
    Physics::TraceSteps(nullptr);
    World::Get().Reset();
    return physics;
}

int WritePhysicsTrace(const char* path, int from) {
    if (from < 0) {
        std::fprintf(stderr, "physics trace: --trace-from must be a frame number\n");
        return 2;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "physics trace: cannot write %s\n", path);
        return 1;
    }
    const double untraced = PlayTracedStretch(from, nullptr);
    if (untraced < 0.0) {
        std::fclose(file);
        std::fprintf(stderr, "physics trace: the default battle has no drone builders\n");
        return 1;
    }
    PlayTracedStretch(from, file);
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "physics trace: cannot write %s\n", path);
        return 1;
    }
    std::printf(
        "physics trace: 330 steps from frame %d to %s; the game's physics share of the last 300: "
        "%.3f ms a step\n",
        from, path, untraced * 1000.0 / 300.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double soak = 0.0, every = 60.0, margin = 48.0, fps = 60.0;
    const char* events = nullptr;
    const char* trace = nullptr;
    int traceFrom = 3570;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--physics-trace=", 16) == 0) trace = argv[i] + 16;
        if (std::strncmp(argv[i], "--trace-from=", 13) == 0) traceFrom = std::atoi(argv[i] + 13);
        if (std::strncmp(argv[i], "--soak=", 7) == 0) soak = std::atof(argv[i] + 7);
        if (std::strncmp(argv[i], "--rss-every=", 12) == 0) every = std::atof(argv[i] + 12);
        if (std::strncmp(argv[i], "--rss-margin=", 13) == 0) margin = std::atof(argv[i] + 13);
        if (std::strncmp(argv[i], "--events=", 9) == 0) events = argv[i] + 9;
        if (std::strncmp(argv[i], "--fps=", 6) == 0) fps = std::atof(argv[i] + 6);
    }
    // Taken out before the benchmark library reads the rest.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--threads=", 10) == 0) {
            Jobs::SetThreads(std::atoi(argv[i] + 10));
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (trace) return WritePhysicsTrace(trace, traceFrom);
    if (soak > 0.0) {
        if (!(fps >= 10.0 && fps <= 240.0)) {
            std::fprintf(stderr, "soak: --fps must be between 10 and 240\n");
            return 2;
        }
        return RunSoak(soak, every > 0.0 ? every : 60.0, margin, events, static_cast<float>(1.0 / fps));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
