// Runs the game in this process (StartApp, AppFrame until it is over, FinishApp) with a driver after
// every frame, as a player at the controls would act between frames, and gives back the run's summary
// line. Windowed runs use SDL's offscreen driver; sound goes to the dummy driver.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/App.h"
#include "platform/core/World.h"

namespace qd::test {

/// The run's summary line ("quadrant: scene=..."), or "" when it printed none.
inline std::string SummaryLine(const std::string& out) {
    std::istringstream lines(out);
    std::string line, found;
    while (std::getline(lines, line)) {
        if (line.rfind("quadrant: scene=", 0) == 0) found = line;
    }
    return found;
}

/// Runs the game with `args` (without the program's name); `driver` runs after each frame with the
/// run's frame count. Returns the summary line.
inline std::string RunInProcess(std::vector<std::string> args, const std::function<void(uint64_t)>& driver) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    args.insert(args.begin(), "quadrant");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    testing::internal::CaptureStdout();
    int status = 0;
    if (!StartApp(static_cast<int>(argv.size()), argv.data(), &status)) {
        ADD_FAILURE() << "the run did not start: " << testing::internal::GetCapturedStdout();
        return {};
    }
    while (AppFrame())
        driver(AppFrames());
    FinishApp();
    return SummaryLine(testing::internal::GetCapturedStdout());
}

/// The live, active object of that name (the first in creation order), or nullptr.
inline GameObject* LiveObject(std::string_view name) {
    for (GameObject* o : World::Get().LiveObjects()) {
        if (!o->IsPrototype() && o->ActiveInHierarchy() && o->Name() == name) return o;
    }
    return nullptr;
}

}  // namespace qd::test
