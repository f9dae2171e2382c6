#include "controls/Bindings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/storage/Storage.h"

namespace qd {
namespace {

bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

/// Splits at every separator (empty pieces kept) into `out`; the count of pieces is out.size().
void Split(std::string_view text, char separator, std::vector<std::string_view>& out) {
    out.clear();
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            out.push_back(text.substr(start));
            return;
        }
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

/// A whole piece as a decimal 32-bit integer with an optional sign, in the "C" format.
std::optional<int32_t> ParseKeyCode(std::string_view text) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

/// Beyond this a scaler is damage, not a setting: the sliders give 0.1 to 2, and a full axis times
/// a scaler near the float limit would overflow the ship's speed and turn to infinity.
constexpr float kLargestScaler = 1.0e6f;

/// A whole piece as a float in the "C" format (an optional sign, digits, ".", exponent), finite and
/// at most kLargestScaler in size.
std::optional<float> ParseScaler(std::string_view text) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    float value = 0.0f;
    if (!Numbers::Parse(text, &value)) return std::nullopt;
    if (!std::isfinite(value) || std::fabs(value) > kLargestScaler) return std::nullopt;
    return value;
}

/// Every line of a text file in the data folder, without the UTF-8 byte-order mark that a text
/// editor may put in front of the first one.
std::vector<std::string> ReadTextLines(const std::string& path) {
    std::vector<std::string> lines = DataFolder::ReadAllLines(path);
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (!lines.empty() && lines.front().starts_with(kByteOrderMark))
        lines.front().erase(0, kByteOrderMark.size());
    return lines;
}

/// The longest file name that the usual file systems take (ext4, NTFS, APFS) is 255 bytes. The data
/// folder's temporary files have names of their own, so a file may use the whole length.
constexpr size_t kMaxFileNameBytes = 255;

/// 64-bit FNV-1a: small, and the same on every platform and in every build, as a file name needs.
uint64_t NameHash(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

/// `stem` + `extension` as it stands when that fits in one file name. A longer stem is cut (never
/// inside a UTF-8 sequence) and followed by "-" and sixteen hex digits of the whole stem's hash, so
/// two long names that share their beginning still get files of their own.
std::string FileName(std::string_view stem, std::string_view extension) {
    std::string name;
    if (stem.size() + extension.size() <= kMaxFileNameBytes) {
        name.reserve(stem.size() + extension.size());
        name.append(stem).append(extension);
        return name;
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(NameHash(stem)));
    size_t keep = kMaxFileNameBytes - extension.size() - 1 - 16;
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80)
        --keep;  // stem[keep] continues a sequence: cut before the sequence's first byte
    name.reserve(kMaxFileNameBytes);
    name.append(stem.substr(0, keep)).append("-").append(hash).append(extension);
    return name;
}

}  // namespace

ButtonInfo::ButtonInfo(ButtonAxis inType, int32_t inKeyCode, std::string inAxis, bool inInvertAxis,
                       float inScaler)
    : type_(inType),
      buttonKeyCode(inKeyCode),
      joystickAxis(std::move(inAxis)),
      invertAxis(inInvertAxis),
      scaler(inScaler) {}

ControlsMap::ControlsMap() {
    entries_.reserve(std::size(kControlNames));
    for (size_t i = 0; i < std::size(kControlNames); ++i) {
        const ButtonAxis kind = i < 4 ? ButtonAxis::Axis : ButtonAxis::Button;
        entries_.emplace_back(std::string(kControlNames[i]), ButtonInfo(kind, -1, "", false, 1.0f));
    }
}

ButtonInfo* ControlsMap::Find(std::string_view name) {
    for (auto& [key, info] : entries_) {
        if (key == name) return &info;
    }
    return nullptr;
}

const ButtonInfo* ControlsMap::Find(std::string_view name) const {
    return const_cast<ControlsMap*>(this)->Find(name);
}

bool ControlsMap::Replace(std::string_view name, int32_t keyCode, std::string axis, bool invert,
                          float scaler) {
    ButtonInfo* old = Find(name);
    if (!old) return false;
    *old = ButtonInfo(old->type(), keyCode, std::move(axis), invert, scaler);
    return true;
}

std::optional<std::string> ControllerName(const std::vector<std::string>& connectedNames) {
    std::string accumulator;
    std::optional<std::string> result;
    for (const std::string& name : connectedNames) {
        for (char c : name) {
            if (IsAsciiLetterOrDigit(c)) accumulator.push_back(c);
        }
        if (accumulator.size() >= 4) result = accumulator;
    }
    return result;
}

std::string BindingsFilePath(std::string_view controllerName) {
    std::string path = DataFolder::Path();
    path += "/";
    path += FileName(controllerName, ".ini");
    return path;
}

std::string FormatScaler(float scaler) {
    // "%.7G" general format with "." as the point. The exponent mark is written in lower case and
    // raised here, as "%G" writes it.
    std::string text = Numbers::General(scaler, 7);
    if (const size_t e = text.find('e'); e != std::string::npos) text[e] = 'E';
    return text;
}

std::string BindingsFileText(const ControlsMap& controls) {
    std::string text;
    char number[16];
    for (const auto& [name, info] : controls) {
        text += name;
        text += '=';
        const auto [end, error] = std::to_chars(number, number + sizeof(number), info.buttonKeyCode);
        text.append(number, error == std::errc() ? end : number);
        text += ',';
        text += info.joystickAxis;
        text += ',';
        text += info.invertAxis ? "True" : "False";
        text += ',';
        text += FormatScaler(info.scaler);
        text += '\n';
    }
    return text;
}

bool WriteBindingsFile(const std::string& path, const ControlsMap& controls) {
    return DataFolder::WriteAllText(path, BindingsFileText(controls));
}

void ApplyBindingsLines(const std::vector<std::string>& lines, ControlsMap& controls) {
    std::vector<std::string_view> halves;
    std::vector<std::string_view> values;
    for (const std::string& line : lines) {
        Split(line, '=', halves);
        if (halves.size() != 2) continue;
        if (!controls.Find(halves[0])) continue;
        Split(halves[1], ',', values);
        if (values.size() != 4) continue;
        // A key code or scaler that is not a usable number spoils only its own line.
        const std::optional<int32_t> keyCode = ParseKeyCode(values[0]);
        const std::optional<float> scaler = ParseScaler(values[3]);
        if (!keyCode || !scaler) continue;
        const bool invert = values[2].find("True") != std::string_view::npos;
        controls.Replace(halves[0], *keyCode, std::string(values[1]), invert, *scaler);
    }
}

void ReadBindingsFile(const std::string& path, ControlsMap& controls) {
    if (!DataFolder::Exists(path)) return;
    ApplyBindingsLines(ReadTextLines(path), controls);
}

// --- JoystickAssociation ---------------------------------------------------------------------------

std::string JoystickAssociation::SafeFileStem(std::string_view joystickName) {
    // Spaces go, as do characters that a file name cannot safely hold: anything that could climb out
    // of the data folder or confuse the file system. Every other character, Unicode included, stays.
    std::string kept;
    kept.reserve(joystickName.size());
    for (char c : joystickName) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ') continue;
        if (u < 0x20 || u == 0x7F) continue;
        switch (c) {
            case '/':
            case '\\':
            case ':':
            case '*':
            case '?':
            case '"':
            case '<':
            case '>':
            case '|':
                continue;
            default:
                kept.push_back(c);
        }
    }
    // No run of two or more dots survives, so the name can never be a parent-folder step.
    std::string stem;
    stem.reserve(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] == '.') {
            size_t j = i;
            while (j < kept.size() && kept[j] == '.')
                ++j;
            if (j - i == 1) stem.push_back('.');
            i = j - 1;
            continue;
        }
        stem.push_back(kept[i]);
    }
    return stem;
}

JoystickAssociation::JoystickAssociation(std::string inJoystickName)
    : joystickName_(std::move(inJoystickName)) {
    Log::Info(Log::Escaped(joystickName_));
    fileName = DataFolder::Path() + "/" + FileName(SafeFileStem(joystickName_), ".cfg");
    if (!DataFolder::Exists(fileName)) return;
    std::vector<std::string_view> pieces;
    for (const std::string& line : ReadTextLines(fileName)) {
        Split(line, '=', pieces);
        if (pieces.size() != 2) continue;
        if (pieces[0] == "joystick_name") {
            joystickName_ = std::string(pieces[1]);
            continue;
        }
        // A game input named twice: the last line wins, in the place of the first.
        bool replaced = false;
        for (auto& [input, button] : joystickAssociations) {
            if (input == pieces[0]) {
                button = std::string(pieces[1]);
                replaced = true;
                break;
            }
        }
        if (!replaced) joystickAssociations.emplace_back(std::string(pieces[0]), std::string(pieces[1]));
    }
}

std::string JoystickAssociation::GetAssociatedButton(std::string_view gameInputButton) const {
    for (const auto& [input, button] : joystickAssociations) {
        if (input == gameInputButton) return button;
    }
    return {};
}

void JoystickAssociation::SetButtonAssociation(std::string joystickButton, std::string gameInputButton) {
    Log::Info("Key: " + Log::Escaped(gameInputButton) + " Value: " + Log::Escaped(joystickButton));
    bool replaced = false;
    for (auto& [input, button] : joystickAssociations) {
        if (input == gameInputButton) {
            button = joystickButton;
            replaced = true;
            break;
        }
    }
    if (!replaced) joystickAssociations.emplace_back(std::move(gameInputButton), std::move(joystickButton));
    SaveFile();
}

void JoystickAssociation::SaveFile() {
    Log::Info(Log::Escaped(fileName));
    std::string text = "joystick_name=" + joystickName_ + "\n";
    for (const auto& [input, button] : joystickAssociations) {
        text += input;
        text += '=';
        text += button;
        text += '\n';
    }
    if (!DataFolder::WriteAllText(fileName, text))
        Log::Warning("could not write the controller file '" + Log::Escaped(fileName) + "'");
}

}  // namespace qd
