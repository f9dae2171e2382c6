// The settings file's reader, fed any bytes as the file: no value outside the settings table's range
// (or of the other type, or not finite) is ever taken, every dropped line is described on one line,
// and the file the store writes from what it took reads back as exactly the same values.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "platform/core/Log.h"
#include "platform/storage/SettingsText.h"
#include "platform/storage/Storage.h"
#include "world/Vocabulary.h"

using namespace qd;

namespace {

bool SameValues(const SettingsText::Values& a, const SettingsText::Values& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || i->second.index() != j->second.index()) return false;
        if (std::holds_alternative<int>(i->second)) {
            if (std::get<int>(i->second) != std::get<int>(j->second)) return false;
        } else {
            const float x = std::get<float>(i->second), y = std::get<float>(j->second);
            if (std::memcmp(&x, &y, sizeof x) != 0) return false;  // -0 stays -0
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetQuiet(true);
    Settings::SetValueRule(&SettingValueAllowed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The text: what is taken lies in the table's ranges.
    SettingsText::Values taken;
    std::vector<std::string> damaged;
    SettingsText::Parse(text, &taken, &damaged);
    for (const auto& [key, value] : taken) {
        FUZZ_CHECK(!key.empty() && key.find('\n') == std::string::npos);
        const bool isFloat = std::holds_alternative<float>(value);
        const double v = isFloat ? std::get<float>(value) : std::get<int>(value);
        FUZZ_CHECK(std::isfinite(v));
        if (const SettingKey* k = FindSettingKey(key)) {
            FUZZ_CHECK(k->isFloat == isFloat);
            FUZZ_CHECK(v >= k->minValue && v <= k->maxValue);
        }
    }
    for (const std::string& line : damaged)
        FUZZ_CHECK(fuzz::OneLine(line));

    // Written out and read again: the same values, and nothing damaged.
    const std::string written = SettingsText::Serialise(taken);
    SettingsText::Values again;
    std::vector<std::string> damagedAgain;
    SettingsText::Parse(written, &again, &damagedAgain);
    FUZZ_CHECK(damagedAgain.empty());
    FUZZ_CHECK(SameValues(taken, again));

    // The same through the store and a real file: opened, saved over by the writer, opened again.
    // Small inputs only, as each save goes to the disk.
    if (size > 512) return 0;
    const std::string path = fuzz::ScratchFolder() + "/settings.txt";
    fuzz::WriteScratchFile(path, text);
    Settings::Open(path);
    for (const auto& [key, value] : taken) {
        if (std::holds_alternative<int>(value)) {
            FUZZ_CHECK(Settings::GetInt(key, 0) == std::get<int>(value));
        } else {
            const float f = Settings::GetFloat(key, 0.0f), expected = std::get<float>(value);
            FUZZ_CHECK(std::memcmp(&f, &expected, sizeof f) == 0);
        }
    }
    FUZZ_CHECK(Settings::SaveNow());
    FUZZ_CHECK(fuzz::ReadScratchFile(path) == written);
    Log::StartCapture();
    Settings::Open(path);
    const bool warned = !Log::Captured().empty();
    Log::StopCapture();
    FUZZ_CHECK(!warned);
    Settings::Clear();
    return 0;
}
