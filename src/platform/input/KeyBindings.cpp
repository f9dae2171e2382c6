/*
 * Converts between a table of two inputs per action and the text of a bindings file, and holds the
 * one table in force. Writing goes from FileText through InputName. Reading goes from
 * ApplyFileLines through ApplyLine to InputFromName and Bindable, so a name must survive the trip
 * both ways. Reading fills the caller's table and leaves the one in force alone until SetCurrent
 * copies it in.
 */
#include "platform/input/KeyBindings.h"

#include <charconv>

#include "platform/core/Log.h"

namespace qd::KeyBindings {
namespace {

// Matched whole against the first line of a file. A first line that differs in any character goes
// to ApplyLine, which refuses it, so it is listed as damaged while the lines after it still apply.
constexpr std::string_view kHeader = "# " ENGINE_APP_TITLE " keyboard and mouse 1";
constexpr std::string_view kInvertKey = "InvertMouseY";

struct ActionNames {
    std::string_view label, key;
};
// Indexed by the Action's value, so the rows must stay in the enum's order. A key must hold no
// "=", or ApplyLine could not split its line in two.
constexpr ActionNames kActions[kActionCount] = {
    {"Forward", "Forward"},
    {"Back", "Back"},
    {"Strafe left", "StrafeLeft"},
    {"Strafe right", "StrafeRight"},
    {"Roll left", "RollLeft"},
    {"Roll right", "RollRight"},
    {"Fire", "Fire"},
    {"Switch weapon", "SwitchWeapon"},
    {"Next target", "NextTarget"},
    {"Last attacker", "LastAttacker"},
    {"Pause", "Pause"},
    {"Camera", "Camera"},
    {"Boost", "Boost"},
    {"Stop throttle", "ThrottleStop"},
};

// The keys with names of their own (SDL's scancode numbers). Names hold no "," or "=", which the
// file separates with; every other key is "Key <number>".
struct Named {
    int code;
    std::string_view name;
};
// InputName searches this only after its own ranges of letters, digits, function keys and keypad
// digits, so a row for a code in those ranges would never be reached.
constexpr Named kNamed[] = {
    {40, "Return"},    {41, "Escape"},       {42, "Backspace"},    {43, "Tab"},           {44, "Space"},
    {45, "Minus"},     {46, "Equals"},       {47, "Left Bracket"}, {48, "Right Bracket"}, {49, "Backslash"},
    {51, "Semicolon"}, {52, "Apostrophe"},   {53, "Grave"},        {54, "Comma"},         {55, "Period"},
    {56, "Slash"},     {57, "Caps Lock"},    {73, "Insert"},       {74, "Home"},          {75, "Page Up"},
    {76, "Delete"},    {77, "End"},          {78, "Page Down"},    {79, "Right"},         {80, "Left"},
    {81, "Down"},      {82, "Up"},           {84, "Keypad /"},     {85, "Keypad *"},      {86, "Keypad -"},
    {87, "Keypad +"},  {88, "Keypad Enter"}, {99, "Keypad ."},     {224, "Left Ctrl"},    {225, "Left Shift"},
    {226, "Left Alt"}, {228, "Right Ctrl"},  {229, "Right Shift"}, {230, "Right Alt"},    {270, "AC Back"},
};
constexpr std::string_view kMouseNames[kMouseButtons] = {"Mouse left", "Mouse middle", "Mouse right",
                                                         "Mouse 4", "Mouse 5"};
constexpr std::string_view kKeyPrefix = "Key ";

// Current returns a reference to this, so whoever keeps that reference sees the changes SetCurrent
// and Reset make.
Table current = Defaults();

// The whole text must be the number: "12x" stores 12 in `out` yet returns false, so `out` counts
// only on true. A minus sign is accepted, which leaves the range check to the caller.
bool ParseWhole(std::string_view text, int* out) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return error == std::errc() && end == text.data() + text.size();
}

// Splits at every `sep` into `out` (views into `text`).
void Split(std::string_view text, char sep, std::vector<std::string_view>* out) {
    out->clear();
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        // Empty pieces are kept: "Q," gives "Q" and "", which is how an empty second slot is read
        // back.
        out->push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return;
        start = at + 1;
    }
}

// Whether a line of the file is good, and what it sets.
bool ApplyLine(std::string_view line, Table* table) {
    std::vector<std::string_view> halves;
    Split(line, '=', &halves);
    // Exactly one "=" is needed, so a line with none or with two is refused.
    if (halves.size() != 2) return false;
    if (halves[0] == kInvertKey) {
        if (halves[1] != "True" && halves[1] != "False") return false;
        table->invertMouseY = halves[1] == "True";
        return true;
    }
    for (int a = 0; a < kActionCount; ++a) {
        if (kActions[a].key != halves[0]) continue;
        std::vector<std::string_view> names;
        Split(halves[1], ',', &names);
        if (names.size() != kSlots) return false;
        // Gathered here and stored only once both names are good, so a bad second name does not
        // leave the first one changed.
        std::array<int, kSlots> inputs{};
        for (int s = 0; s < kSlots; ++s) {
            const std::optional<int> input = InputFromName(names[static_cast<size_t>(s)]);
            if (!input) return false;
            // Escape stays where the defaults put it, on Pause; no other action takes a back key.
            const bool allowed = *input == kNone || Bindable(*input) ||
                                 (a == static_cast<int>(Action::Pause) && *input == Code::Escape);
            if (!allowed) return false;
            inputs[static_cast<size_t>(s)] = *input;
        }
        table->inputs[static_cast<size_t>(a)] = inputs;
        return true;
    }
    return false;
}

}  // namespace

Table Defaults() {
    Table t;
    auto set = [&t](Action a, int main, int second) { t.inputs[static_cast<size_t>(a)] = {main, second}; };
    set(Action::Forward, Code::W, Code::Up);
    set(Action::Back, Code::S, Code::Down);
    set(Action::StrafeLeft, Code::A, Code::Left);
    set(Action::StrafeRight, Code::D, Code::Right);
    set(Action::RollLeft, Code::Q, kNone);
    set(Action::RollRight, Code::E, kNone);
    set(Action::Fire, Code::MouseLeft, Code::LeftCtrl);
    set(Action::SwitchWeapon, Code::MouseRight, kNone);
    set(Action::NextTarget, Code::T, kNone);
    set(Action::LastAttacker, Code::R, kNone);
    set(Action::Pause, Code::Escape, kNone);
    set(Action::Camera, Code::C, kNone);
    set(Action::Boost, Code::LeftShift, kNone);
    set(Action::ThrottleStop, Code::X, kNone);
    return t;
}

const Table& Current() {
    return current;
}

void SetCurrent(const Table& table) {
    current = table;
}

std::string_view ActionLabel(Action action) {
    return kActions[static_cast<size_t>(action)].label;
}

std::string_view ActionKey(Action action) {
    return kActions[static_cast<size_t>(action)].key;
}

// Codes in a run are named by their offset: 26 is 22 past A and gives "W", 58 gives "F1". Zero has
// its own case because its code, 39, comes after that of nine.
std::string InputName(int input) {
    if (input == kNone) return {};
    if (input > kMouse && input <= kMouse + kMouseButtons)
        return std::string(kMouseNames[static_cast<size_t>(input - kMouse - 1)]);
    if (input >= Code::A && input <= Code::A + 25)
        return std::string(1, static_cast<char>('A' + input - Code::A));
    if (input >= 30 && input <= 38) return std::string(1, static_cast<char>('1' + input - 30));
    if (input == 39) return "0";
    if (input >= 58 && input <= 69) return "F" + std::to_string(input - 57);
    if (input >= 89 && input <= 97) return "Keypad " + std::to_string(input - 88);
    if (input == 98) return "Keypad 0";
    for (const Named& n : kNamed) {
        if (n.code == input) return std::string(n.name);
    }
    return std::string(kKeyPrefix) + std::to_string(input);
}

// Tries the name of each code in turn, so InputName stays the one place that defines key names.
std::optional<int> InputFromName(std::string_view name) {
    if (name.empty()) return kNone;
    for (int code = 1; code < kScancodes; ++code) {
        if (InputName(code) == name) return code;
    }
    for (int b = 1; b <= kMouseButtons; ++b) {
        if (kMouseNames[static_cast<size_t>(b - 1)] == name) return kMouse + b;
    }
    int code = 0;
    // Reached by a number whose key has a name of its own: "Key 26" matches nothing above, since
    // 26 is named "W", but still gives 26.
    if (name.starts_with(kKeyPrefix) && ParseWhole(name.substr(kKeyPrefix.size()), &code) && code > 0 &&
        code < kScancodes)
        return code;
    return std::nullopt;
}

bool Bindable(int input) {
    if (input == Code::Escape || input == Code::AcBack) return false;
    // The numbers between the two ranges, 512 to 1000, are neither keys nor buttons.
    return (input > 0 && input < kScancodes) || (input > kMouse && input <= kMouse + kMouseButtons);
}

std::optional<Use> UsedBy(const Table& table, int input, Action action, int slot) {
    if (input == kNone) return std::nullopt;
    for (int a = 0; a < kActionCount; ++a) {
        for (int s = 0; s < kSlots; ++s) {
            // Skips just the slot being asked about, so the same input in the action's other slot
            // is still reported.
            if (a == static_cast<int>(action) && s == slot) continue;
            if (table.inputs[static_cast<size_t>(a)][static_cast<size_t>(s)] == input)
                return Use{static_cast<Action>(a), s};
        }
    }
    return std::nullopt;
}

std::string FileText(const Table& table) {
    std::string text(kHeader);
    text += '\n';
    for (int a = 0; a < kActionCount; ++a) {
        text += kActions[a].key;
        text += '=';
        for (int s = 0; s < kSlots; ++s) {
            // The comma is written even when the second slot is empty, because ApplyLine demands
            // both names.
            if (s > 0) text += ',';
            text += InputName(table.inputs[static_cast<size_t>(a)][static_cast<size_t>(s)]);
        }
        text += '\n';
    }
    text += kInvertKey;
    text += table.invertMouseY ? "=True\n" : "=False\n";
    return text;
}

void ApplyFileLines(const std::vector<std::string>& lines, Table* table, std::vector<std::string>* damaged) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty() || (i == 0 && line == kHeader)) continue;
        // ApplyLine runs first, so good lines take effect even when `damaged` is null and bad ones
        // go unreported.
        if (ApplyLine(line, table) || !damaged) continue;
        constexpr size_t kShown = 60;
        damaged->push_back("line " + std::to_string(i + 1) + " '" + Log::Escaped(line.substr(0, kShown)) +
                           (line.size() > kShown ? "...'" : "'"));
    }
}

void Reset() {
    current = Defaults();
}

bool AtStart() {
    // Compares contents, so a player's table equal to the defaults also counts as the start state.
    return current == Defaults();
}

}  // namespace qd::KeyBindings
