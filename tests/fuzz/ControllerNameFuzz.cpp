// The controller files' names, made from the connected controllers' names (any bytes, one name per
// line of the input): the bindings file's controller name holds only ASCII letters and digits, and
// neither file name can leave the data folder (no separator, never "." or "..", at most 255 bytes).
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "controls/Bindings.h"
#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

using namespace qd;

namespace {

bool IsLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// `path` is the data folder, "/", and one plain file name ending in `extension`.
void CheckInDataFolder(const std::string& path, std::string_view extension) {
    const std::string folder = DataFolder::Path() + "/";
    FUZZ_CHECK(path.compare(0, folder.size(), folder) == 0);
    const std::string_view name = std::string_view(path).substr(folder.size());
    FUZZ_CHECK(name.size() <= 255);
    FUZZ_CHECK(name.ends_with(extension));
    FUZZ_CHECK(name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos);
    FUZZ_CHECK(name.find('\0') == std::string_view::npos);
    FUZZ_CHECK(name != "." && name != "..");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetQuiet(true);
    DataFolder::SetPath(fuzz::ScratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> names =
        fuzz::Pieces(std::string_view(reinterpret_cast<const char*>(data), size), '\n');

    std::string letters;
    for (const std::string& n : names) {
        for (const char c : n) {
            if (IsLetterOrDigit(c)) letters.push_back(c);
        }
    }
    const std::optional<std::string> name = ControllerName(names);
    FUZZ_CHECK(name.has_value() == (letters.size() >= 4));
    if (name) {
        FUZZ_CHECK(*name == letters);
        CheckInDataFolder(BindingsFilePath(*name), ".ini");
    }

    for (const std::string& n : names) {
        const std::string stem = JoystickAssociation::SafeFileStem(n);
        FUZZ_CHECK(stem.find("..") == std::string::npos);
        FUZZ_CHECK(stem.find_first_of("/\\:*?\"<>| ") == std::string::npos);
        for (const char c : stem)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        const JoystickAssociation association(n);
        CheckInDataFolder(association.fileName, ".cfg");
    }
    return 0;
}
