// The keyboard and mouse bindings table: today's keys as its defaults, the names of keys and mouse
// buttons, the file's text read back, and a damaged line dropped on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/input/KeyBindings.h"

namespace qd::test {
namespace {

namespace KB = KeyBindings;
using KB::Action;

// Joins the two slots of one action with a comma, the form the expected texts use. An empty slot
// adds no name, so RollLeft bound to Q alone gives "Q,".
std::string Names(const KB::Table& t, Action a) {
    const auto& pair = t.inputs[static_cast<size_t>(a)];
    return KB::InputName(pair[0]) + "," + KB::InputName(pair[1]);
}

class KeyBindingsTest : public WorldTest {};

TEST_F(KeyBindingsTest, TheDefaultsAreTodaysKeysWithTheNewActions) {
    const KB::Table t = KB::Defaults();
    const std::pair<Action, const char*> cases[] = {
        {Action::Forward, "W,Up"},
        {Action::Back, "S,Down"},
        {Action::StrafeLeft, "A,Left"},
        {Action::StrafeRight, "D,Right"},
        {Action::RollLeft, "Q,"},
        {Action::RollRight, "E,"},
        {Action::Fire, "Mouse left,Left Ctrl"},
        {Action::SwitchWeapon, "Mouse right,"},
        {Action::NextTarget, "T,"},
        {Action::LastAttacker, "R,"},
        {Action::Pause, "Escape,"},
        {Action::Camera, "C,"},
        {Action::Boost, "Left Shift,"},
    };
    for (const auto& [action, names] : cases)
        EXPECT_EQ(Names(t, action), names) << KB::ActionLabel(action);
    EXPECT_FALSE(t.invertMouseY);
    // Holds only if no other bindings are in force when the test starts.
    EXPECT_EQ(KB::Current(), t) << "in force from the start";
}

TEST_F(KeyBindingsTest, EveryInputNameReadsBackToItsInput) {
    // Starts at 1 because "Key 0" is among the names refused below.
    for (int code = 1; code < KB::kScancodes; ++code) {
        const std::string name = KB::InputName(code);
        ASSERT_FALSE(name.empty()) << code;
        EXPECT_EQ(name.find_first_of(",="), std::string::npos) << name;  // the file's separators
        // Passing for the whole range also proves that no two scancodes share a name, since one
        // text reads back to one code.
        EXPECT_EQ(KB::InputFromName(name), code) << name;
    }
    // Mouse buttons count from 1 and are stored as kMouse plus the button, in the same number
    // space as the scancodes.
    for (int b = 1; b <= KB::kMouseButtons; ++b)
        EXPECT_EQ(KB::InputFromName(KB::InputName(KB::kMouse + b)), KB::kMouse + b);
    // Empty text is a valid input meaning "unbound", unlike an unknown name, which gives no value
    // at all. This is what lets a line such as "Boost=," be read.
    EXPECT_EQ(KB::InputFromName(""), KB::kNone);
    for (const char* bad : {"w", "Mouse 9", "Key 0", "Key 512", "Key x", "Banana"})
        EXPECT_FALSE(KB::InputFromName(bad).has_value()) << bad;
}

TEST_F(KeyBindingsTest, TheBackKeysAreNeverBound) {
    // The defaults hold Escape for Pause all the same, so a table can contain an input that
    // Bindable refuses.
    EXPECT_FALSE(KB::Bindable(KB::Code::Escape));
    EXPECT_FALSE(KB::Bindable(KB::Code::AcBack));
    EXPECT_FALSE(KB::Bindable(KB::kNone));
    EXPECT_FALSE(KB::Bindable(KB::kMouse + 6));
    EXPECT_TRUE(KB::Bindable(KB::Code::P));
    EXPECT_TRUE(KB::Bindable(KB::Code::MouseMiddle));
}

TEST_F(KeyBindingsTest, AnInputInUseNamesTheActionThatHasIt) {
    const KB::Table t = KB::Defaults();
    // The last two arguments are the place the input is wanted for, here the first slot of Fire.
    // The answer is the place that already holds it.
    const std::optional<KB::Use> w = KB::UsedBy(t, KB::Code::W, Action::Fire, 0);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->action, Action::Forward);
    EXPECT_EQ(w->slot, 0);
    // The asking place is left out of the search, so giving a slot the key it already has is no
    // conflict.
    EXPECT_FALSE(KB::UsedBy(t, KB::Code::W, Action::Forward, 0).has_value()) << "its own place";
    EXPECT_FALSE(KB::UsedBy(t, KB::Code::P, Action::Fire, 0).has_value());
    // Several default actions have an empty second slot. If kNone counted as in use, clearing a
    // slot would clash with them.
    EXPECT_FALSE(KB::UsedBy(t, KB::kNone, Action::Fire, 0).has_value());
}

// Cuts the text after each newline and leaves the newline out: "a\nb\n" gives "a" and "b", with no
// empty entry at the end. Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST_F(KeyBindingsTest, TheFileTextReadsBackToTheSameTable) {
    KB::Table t = KB::Defaults();
    // The three changed actions cover one empty slot, two empty slots and a key written by its
    // number.
    t.inputs[static_cast<size_t>(Action::Fire)] = {KB::Code::MouseMiddle, KB::kNone};
    t.inputs[static_cast<size_t>(Action::Boost)] = {KB::kNone, KB::kNone};
    t.inputs[static_cast<size_t>(Action::RollLeft)] = {KB::Code::Q, 300};  // a key without a name
    t.invertMouseY = true;
    const std::string text = KB::FileText(t);
    // The newlines on both sides make the search match a whole line, not part of a longer one.
    EXPECT_NE(text.find("\nFire=Mouse middle,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nBoost=,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nRollLeft=Q,Key 300\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nInvertMouseY=True\n"), std::string::npos) << text;
    // Starts from the defaults, not from t, so the changed values can only come from the text.
    KB::Table read = KB::Defaults();
    std::vector<std::string> damaged;
    KB::ApplyFileLines(Lines(text), &read, &damaged);
    EXPECT_TRUE(damaged.empty()) << (damaged.empty() ? "" : damaged[0]);
    EXPECT_EQ(read, t);
}

TEST_F(KeyBindingsTest, EachDamagedLineIsDroppedOnItsOwn) {
    // Between two good lines, each damaged one leaves its action as it was and is named.
    const char* damagedLines[] = {
        "Fire=Banana,",      // not an input
        "Fire=P",            // one input instead of two
        "Fire=P,Q,R",        // three
        "Fire",              // no "="
        "Fire=P,=Q",         // two "="
        "Shoot=P,",          // not an action
        "fire=P,",           // names are case-sensitive
        "Fire=Escape,",      // a back key
        "Fire=Key 9999,",    // out of range
        "InvertMouseY=yes",  // neither True nor False
        "int UnitCap=5",     // a settings line in the wrong file
    };
    for (const char* bad : damagedLines) {
        SCOPED_TRACE(bad);
        KB::Table t = KB::Defaults();
        std::vector<std::string> damaged;
        KB::ApplyFileLines({"Forward=P,", bad, "Back=O,"}, &t, &damaged);
        // Stops this test if nothing was reported, because damaged[0] is read next.
        ASSERT_EQ(damaged.size(), 1u);
        // Finding the text at position 0 with rfind is a "starts with" check.
        EXPECT_EQ(damaged[0].rfind("line 2 '", 0), 0u) << damaged[0];
        EXPECT_EQ(Names(t, Action::Forward), "P,");
        EXPECT_EQ(Names(t, Action::Back), "O,");
        // Both slots must be untouched: "Fire=P" may not store P before the line is refused.
        EXPECT_EQ(t.inputs[static_cast<size_t>(Action::Fire)],
                  KB::Defaults().inputs[static_cast<size_t>(Action::Fire)]);
        EXPECT_FALSE(t.invertMouseY);
    }
}

}  // namespace
}  // namespace qd::test
