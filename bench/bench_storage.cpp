// What saving the settings costs the frame: the default battle's headless frame with no save, with a
// high-score save in every frame as the game makes it (handed to the background writer), and with the
// same save written and flushed to the disk inside the frame, as it was before the writer.
//
//   BM_FrameWithoutSave          the default battle, one headless frame, settings in a file
//   BM_FrameWithSave             the same, and a new high score saved in every frame
//   BM_FrameWithSynchronousSave  the same save, waited for until it is on the disk
//
// The settings file lives in a fresh folder under the working folder (a real disk, not a memory
// file system), so that the flush to the disk costs what it costs on a device.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BattleBench.h"

namespace {

using namespace qd;
using namespace qd::bench;

constexpr int kWarmUpFrames = 300;
constexpr int kMeasuredFrames = 300;

enum class SaveMode { None, Background, Synchronous };

void MeasureFrames(benchmark::State& state, SaveMode mode) {
    FreshGame();
    std::string folder = (std::filesystem::current_path() / "bench-settings-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("cannot make a settings folder");
        return;
    }
    Settings::Open(folder + "/settings.txt");
    World::Get().LoadSceneNow(Scenes::MainGame);
    Autopilot pilot;
    for (int i = 0; i < kWarmUpFrames; ++i)
        RunFrame(&pilot, nullptr);
    int score = 0;
    for (auto _ : state) {
        RunFrame(&pilot, nullptr);
        if (mode == SaveMode::None) continue;
        Settings::SetInt(Keys::HighScore, ++score);  // what a kill past the record does
        if (mode == SaveMode::Background) {
            Settings::Save();
        } else {
            Settings::SaveNow();
        }
    }
    Settings::Flush();
    World::Get().Reset();
    Settings::Clear();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void BM_FrameWithoutSave(benchmark::State& state) {
    MeasureFrames(state, SaveMode::None);
}
void BM_FrameWithSave(benchmark::State& state) {
    MeasureFrames(state, SaveMode::Background);
}
void BM_FrameWithSynchronousSave(benchmark::State& state) {
    MeasureFrames(state, SaveMode::Synchronous);
}

#define QD_FRAME_BENCH(name)            \
    BENCHMARK(name)                     \
        ->Iterations(kMeasuredFrames)   \
        ->Repetitions(5)                \
        ->ReportAggregatesOnly(true)    \
        ->Unit(benchmark::kMillisecond) \
        ->UseRealTime()

QD_FRAME_BENCH(BM_FrameWithoutSave);
QD_FRAME_BENCH(BM_FrameWithSave);
QD_FRAME_BENCH(BM_FrameWithSynchronousSave);

}  // namespace

BENCHMARK_MAIN();
