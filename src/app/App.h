// The application: the command line, start-up, the frame loop (headless or windowed) and the run's
// summary line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qd {

struct AppOptions {
    bool headless = false;
    bool offscreen = false;
    bool touch = false;
    bool autopilot = false;
    bool showFrameTime = false;
    std::string scene = "MainMenu";
    std::optional<uint64_t> frames;
    std::optional<double> fixedDt;
    std::vector<double> frameTimes;  // --frame-times: each frame's time in turn, round and round
    uint64_t seed = 0;
    bool seedGiven = false;
    std::string dataDir;
    std::string screenshot;
    std::string eventsFile;
    std::string recordFile;  // --record: the run's latest battle is written here too
    std::string replayFile;  // --replay: the battle to play back
    bool resume = false;     // --resume: the match the data folder's resume file holds
    int width = 1280;
    int height = 720;
    bool sizeGiven = false;
    int threads = 0;  // threads for the effects' ageing; 0: up to 4, as the machine has cores
    std::vector<std::pair<std::string, std::string>> sets;  // --set KEY=VALUE, in order
};

/// Parses the command line. On error returns false with a one-line message naming the option.
bool ParseCommandLine(const std::vector<std::string>& args, AppOptions* options, std::string* error);
std::string UsageText();

/// Applies `--set` pairs to the stored settings for this run. False with a message for an unknown key
/// or a value of the wrong type.
bool ApplySettingOverrides(const AppOptions& options, std::string* error);

/// Runs the game; returns the process exit status. The same as StartApp, AppFrame until it returns
/// false, then FinishApp.
int RunApp(int argc, char** argv);
/// Start-up: the command line, the data folder and settings, the window, the first scene. False with
/// the exit status in `*status` when the run cannot start (the message is printed).
bool StartApp(int argc, char** argv, int* status);
/// One frame: input, the world's step, drawing. False once the run is over (quit, the frame limit,
/// the window closed); then call FinishApp.
bool AppFrame();
/// Frames run so far.
uint64_t AppFrames();
/// The screenshot, the summary line, closing down; returns the process exit status.
int FinishApp();

/// Called once per frame before the World steps, after input is read (the autopilot hangs here).
void SetFrameHook(std::function<void()> hook);
/// Start-of-process state: no run (one left unfinished, by a test that stopped half way, is dropped
/// without its summary line) and no frame hook. Tests, between cases.
void ResetApp();
bool AppAtStart();

}  // namespace qd
