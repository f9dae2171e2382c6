/*
 * Turns settings text into a map of int and float values and back again. Parse hands each line to
 * ParseLine and stores or reports the outcome, so one bad line costs only its own setting.
 * Serialise does not check values, so one that ValueAllowed refuses is written but rejected on the
 * next read.
 */
#include "platform/storage/SettingsText.h"

#include <charconv>

#include "platform/core/Log.h"
#include "platform/core/Numbers.h"
#include "platform/storage/Storage.h"

namespace qd::SettingsText {
namespace {

// Matched exactly: after a change here, an older file's first line is treated as a setting line.
constexpr std::string_view kHeader = "# " ENGINE_APP_TITLE " settings 1";

// Parses "int KEY=VALUE" or "float KEY=VALUE"; keys may hold spaces but no '=' or line break. The
// value must be finite and allowed for its key.
bool ParseLine(std::string_view line, std::string* key, Value* value) {
    const size_t space = line.find(' ');
    const size_t eq = line.rfind('=');
    // For "int Unit Cap=5" the space is at 3 and the '=' at 12, giving the 8-character key "Unit
    // Cap". "int =5" fails here, as its key is empty.
    if (space == std::string_view::npos || eq == std::string_view::npos || eq <= space + 1) return false;
    const std::string_view type = line.substr(0, space);
    const std::string_view k = line.substr(space + 1, eq - space - 1);
    const std::string_view v = line.substr(eq + 1);
    if (k.empty() || v.empty()) return false;
    if (type == "int") {
        int i = 0;
        auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), i);
        // from_chars stops at the first character it cannot use, so "12abc" yields 12 and only the
        // end check rejects it.
        if (ec != std::errc() || p != v.data() + v.size()) return false;
        if (!Settings::ValueAllowed(k, false, i)) return false;
        *value = i;
    } else if (type == "float") {
        float f = 0;
        if (!Numbers::Parse(v, &f)) return false;
        if (!Settings::ValueAllowed(k, true, f)) return false;
        *value = f;
    } else {
        return false;
    }
    key->assign(k);
    return true;
}

std::string FormatFloat(float f) {
    return Numbers::Shortest(f);  // the shortest text that reads back exactly
}

}  // namespace

void Parse(std::string_view text, Values* out, std::vector<std::string>* damaged) {
    size_t number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines are skipped but still counted, so reported numbers match the file.
        if (line.empty() || (number == 1 && line == kHeader)) continue;
        std::string key;
        Value value;
        if (ParseLine(line, &key, &value)) {
            (*out)[key] = value;
        } else if (damaged) {
            constexpr size_t kShown = 60;
            // The cut comes before escaping, so no escape is split, though the shown text may
            // exceed 60 characters.
            damaged->push_back("line " + std::to_string(number) + " '" +
                               Log::Escaped(line.substr(0, kShown)) + (line.size() > kShown ? "...'" : "'"));
        }
    }
}

std::string Serialise(const Values& values) {
    std::string text(kHeader);
    text += '\n';
    for (const auto& [key, value] : values) {
        if (std::holds_alternative<int>(value)) {
            text += "int " + key + "=" + std::to_string(std::get<int>(value)) + "\n";
        } else {
            text += "float " + key + "=" + FormatFloat(std::get<float>(value)) + "\n";
        }
    }
    return text;
}

}  // namespace qd::SettingsText
