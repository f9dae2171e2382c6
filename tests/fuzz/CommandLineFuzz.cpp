// The command line parser and the --set overrides, fed any arguments (the input cut at NUL bytes):
// it never crashes, a refusal is one line of text, and every value it accepts lies in its range,
// the --set values in the settings table's.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/App.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"
#include "world/Vocabulary.h"

using namespace qd;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetQuiet(true);
    RegisterScenes();
    Settings::SetValueRule(&SettingValueAllowed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    if (size > 0) args = fuzz::Pieces(std::string_view(reinterpret_cast<const char*>(data), size), '\0');
    AppOptions o;
    std::string error;
    if (!ParseCommandLine(args, &o, &error)) {
        FUZZ_CHECK(fuzz::OneLine(error));
        return 0;
    }
    FUZZ_CHECK(error.empty());
    FUZZ_CHECK(World::HasScene(o.scene));
    FUZZ_CHECK(!o.frames || *o.frames > 0);
    FUZZ_CHECK(!o.fixedDt || (*o.fixedDt > 0.0 && *o.fixedDt <= 1.0));
    FUZZ_CHECK(o.width >= 160 && o.width <= 32768 && o.height >= 160 && o.height <= 32768);
    FUZZ_CHECK(o.threads >= 0 && o.threads <= 64);
    FUZZ_CHECK(!(o.headless && o.offscreen) && !(o.autopilot && o.touch));
    FUZZ_CHECK(o.replayFile.empty() || (o.recordFile.empty() && !o.autopilot));
    for (const auto& [key, value] : o.sets)
        FUZZ_CHECK(!key.empty());

    Settings::Clear();
    if (!ApplySettingOverrides(o, &error)) {
        FUZZ_CHECK(fuzz::OneLine(error));
        return 0;
    }
    for (const auto& [key, value] : o.sets) {
        const SettingKey* k = FindSettingKey(key);
        FUZZ_CHECK(k != nullptr);
        const double v = k->isFloat ? Settings::GetFloat(key, NAN) : Settings::GetInt(key, 0);
        FUZZ_CHECK(Settings::HasKey(key) && std::isfinite(v));
        FUZZ_CHECK(v >= k->minValue && v <= k->maxValue);
    }
    Settings::Clear();
    return 0;
}
