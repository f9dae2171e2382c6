// Replays: what recording costs a frame, how large a minute of play is once compressed, and what
// making the file costs when the match ends. The input is the autopilot's, over the default
// battle at 60 frames a second: it moves the mouse, weaves and changes its fire every frame or
// two, so its frames are among the least compressible a player makes.
#include <benchmark/benchmark.h>

#include <vector>

#include "BattleBench.h"
#include "platform/replay/ReplayFile.h"

namespace qd::bench {
namespace {

constexpr int kMinutes = 3;
constexpr int kFramesPerMinute = 3600;

// The input of every frame of a few minutes of the autopilot's battle, as the battle read it.
const std::vector<Input::State>& AutopilotInput() {
    static std::vector<Input::State> frames = [] {
        FreshGame();
        World::Get().LoadSceneNow(Scenes::MainGame);
        Autopilot pilot;
        std::vector<Input::State> out;
        out.reserve(kMinutes * kFramesPerMinute);
        for (int i = 0; i < kMinutes * kFramesPerMinute; ++i) {
            Input::BeginFrame();
            pilot.Frame();
            out.push_back(Input::Virtual());
            World::Get().Step(kFrameTime);
            Gui::BeginPass();
            World::Get().GuiPass();
        }
        World::Get().Reset();
        return out;
    }();
    return frames;
}

// One frame's recording, as the application does it: the input state copied as the battle reads
// it, then the frame's delta appended to the memory buffer.
void BM_RecordFrame(benchmark::State& state) {
    const std::vector<Input::State>& frames = AutopilotInput();
    Replay::Recorder recorder;
    Input::State captured;
    captured.touches.reserve(16);
    size_t i = 0;
    for (auto _ : state) {
        if (i == frames.size()) {
            i = 0;
            recorder.Clear();  // the buffer stays: a new battle reuses it
        }
        Replay::CopyRecordedInput(frames[i++], &captured);
        recorder.Add(kFrameTime, captured, {});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RecordFrame)->Unit(benchmark::kNanosecond);

// The file of a whole battle, made when the match ends: its size per minute of play, and the time
// the compression takes.
void BM_ReplayFilePerMinute(benchmark::State& state) {
    const std::vector<Input::State>& frames = AutopilotInput();
    Replay::Recorder recorder;
    for (const Input::State& s : frames)
        recorder.Add(kFrameTime, s, {});
    Replay::Header header;
    header.build = std::string(Replay::BuildId());
    header.scene = std::string(Scenes::MainGame);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string file = recorder.Encode(header);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["KB_per_minute"] = static_cast<double>(bytes) / 1024.0 / kMinutes;
    state.counters["raw_KB_per_minute"] = static_cast<double>(recorder.RecordBytes()) / 1024.0 / kMinutes;
    state.counters["minutes"] = kMinutes;
}
BENCHMARK(BM_ReplayFilePerMinute)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace qd::bench

BENCHMARK_MAIN();
