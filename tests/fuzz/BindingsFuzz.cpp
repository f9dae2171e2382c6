// The bindings file's reader, fed any bytes as "<controller>.ini": the ten controls keep their
// kinds, every scaler taken is finite and within the reader's bound, and the file the game writes
// from what it took reads back as the same bindings (the scalers within the file's seven digits).
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "FuzzSupport.h"
#include "controls/Bindings.h"
#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

using namespace qd;

namespace {

// Seven significant digits in the file, then the nearest float to those.
bool SameScaler(float a, float b) {
    const float tolerance = 6e-7f * std::fabs(a) + std::numeric_limits<float>::denorm_min();
    return std::fabs(a - b) <= tolerance;
}

void CheckTaken(const ControlsMap& controls) {
    const ControlsMap defaults;
    FUZZ_CHECK(controls.size() == defaults.size());
    auto d = defaults.begin();
    for (const auto& [name, info] : controls) {
        FUZZ_CHECK(name == d->first && info.type() == d->second.type());
        FUZZ_CHECK(std::isfinite(info.scaler) && std::fabs(info.scaler) <= 1.0e6f);
        FUZZ_CHECK(info.joystickAxis.find_first_of(",=\n\r") == std::string::npos);
        ++d;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetQuiet(true);
    DataFolder::SetPath(fuzz::ScratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = BindingsFilePath("FuzzPad0");
    fuzz::WriteScratchFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    ControlsMap read;
    ReadBindingsFile(path, read);
    CheckTaken(read);

    FUZZ_CHECK(WriteBindingsFile(path, read));
    ControlsMap again;
    ReadBindingsFile(path, again);
    CheckTaken(again);
    auto a = again.begin();
    for (const auto& [name, info] : read) {
        const ButtonInfo& other = a->second;
        FUZZ_CHECK(info.buttonKeyCode == other.buttonKeyCode);
        FUZZ_CHECK(info.joystickAxis == other.joystickAxis);
        FUZZ_CHECK(info.invertAxis == other.invertAxis);
        FUZZ_CHECK(SameScaler(info.scaler, other.scaler));
        ++a;
    }
    return 0;
}
