/*
 * Checks a replay's header in two stages, the scene and then each setting in header order, and
 * returns text for the first problem found; installing hands that check to the replay reader.
 */
#include "world/ReplayRules.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Log.h"
#include "world/Vocabulary.h"

namespace qd {

bool SettingShapesBattle(std::string_view key) {
    // A list of exclusions: a new key counts as shaping the battle until it is named here.
    return key != Keys::Resolution && key != Keys::Windowed && key != Keys::Volume &&
           key != Keys::Vibration && key != Keys::TrainingDone && key != Keys::RenderScale;
}

std::string ReplayHeaderProblem(const Replay::Header& header) {
    if (!Scenes::IsBattle(header.scene))
        return "its scene '" + Log::Escaped(header.scene) + "' is not one of the game's battles";
    for (const Replay::Setting& s : header.settings) {
        const SettingKey* k = FindSettingKey(s.key);
        if (!k || !SettingShapesBattle(s.key))
            return "its setting '" + Log::Escaped(s.key) + "' is not one a battle reads";
        const double value = s.isFloat ? static_cast<double>(s.floatValue) : static_cast<double>(s.intValue);
        if (SettingValueAllowed(s.key, s.isFloat, value) && std::isfinite(value)) continue;
        char shown[32];
        if (s.isFloat)
            std::snprintf(shown, sizeof shown, "%g", value);
        else
            std::snprintf(shown, sizeof shown, "%d", s.intValue);
        // The type is named only when it differs from the table's: a whole-number setting refused
        // as the fraction 3.0 prints as "3 (a fraction)", since %g alone would show a plain 3.
        const std::string type = s.isFloat == k->isFloat ? ""
                                 : s.isFloat             ? " (a fraction)"
                                                         : " (a whole number)";
        return "its setting '" + std::string(k->key) + "' is " + shown + type + ", not " +
               SettingRangeText(*k);
    }
    return {};
}

void InstallReplayRules() {
    Replay::SetHeaderRule(&ReplayHeaderProblem);
}

}  // namespace qd
