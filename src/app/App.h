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
    uint64_t seed = 0;
    bool seedGiven = false;
    std::string dataDir;
    std::string screenshot;
    std::string eventsFile;
    int width = 1280;
    int height = 720;
    bool sizeGiven = false;
    std::vector<std::pair<std::string, std::string>> sets;  // --set KEY=VALUE, in order
};

/// Parses the command line. On error returns false with a one-line message naming the option.
bool ParseCommandLine(const std::vector<std::string>& args, AppOptions* options, std::string* error);
std::string UsageText();

/// Applies `--set` pairs to the stored settings for this run. False with a message for an unknown key
/// or a value of the wrong type.
bool ApplySettingOverrides(const AppOptions& options, std::string* error);

/// Runs the game; returns the process exit status.
int RunApp(int argc, char** argv);

/// Called once per frame before the World steps, after input is read (the autopilot hangs here).
void SetFrameHook(std::function<void()> hook);

}  // namespace qd
