// What a replay's header may carry by the game's own rules: the settings with the types and ranges
// of the settings table (the rule the settings file and --set follow), only the settings that shape a
// battle, and one of the game's battle scenes. The replay reader applies it once it is installed.
#pragma once

#include <string>
#include <string_view>

#include "platform/replay/ReplayFile.h"

namespace qd {

/// Whether a stored setting shapes the battle, and so is recorded with it and played back: every one
/// but the device's own (the resolution, the window, the volume, the vibration), which stay the viewer's,
/// and the player's progress (the training flown).
bool SettingShapesBattle(std::string_view key);

/// "" when the header is allowed, else what is wrong ("its setting 'UnitCap' is 99, not a whole
/// number from 1 to 15"), quoted file content escaped. A Replay::HeaderRule.
std::string ReplayHeaderProblem(const Replay::Header& header);

/// Makes every replay read from now on follow ReplayHeaderProblem (start-up, tests, fuzzers).
void InstallReplayRules();

}  // namespace qd
