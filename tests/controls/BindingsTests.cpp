// The binding model and the two controller files: the ten controls and their defaults, the
// controller name, the bindings file written and read back exactly (malformed lines skipped), and
// the association file.
#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <vector>

#include "TestSupport.h"
#include "controls/Bindings.h"
#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

namespace qd::test {
namespace {

// Gives each test an empty data folder of its own. GoogleTest builds a new fixture object for
// every test, so files written by one test are never seen by another.
class Bindings : public WorldTest {
  protected:
    void SetUp() override {
        // The base class is set up first, so the folder path set on the next line is the one that
        // stays in force for the test.
        WorldTest::SetUp();
        DataFolder::SetPath(dir.Path());
    }
    TempDir dir;
};

// The four values a line of the bindings file carries. The control's type is not among them,
// because a line cannot change it; tests that care compare it separately.
struct Expected {
    int32_t keyCode;
    std::string axis;
    bool invert;
    float scaler;
};

// The null check ends only this helper, not the test that called it, so a caller with many cases
// goes on to the next one. The reason text is what tells those cases apart in a failure.
void ExpectBinding(const ControlsMap& map, std::string_view name, const Expected& e, const std::string& why) {
    const ButtonInfo* b = map.Find(name);
    ASSERT_NE(b, nullptr) << why;
    EXPECT_EQ(b->buttonKeyCode, e.keyCode) << why;
    EXPECT_EQ(b->joystickAxis, e.axis) << why;
    EXPECT_EQ(b->invertAxis, e.invert) << why;
    EXPECT_FLOAT_EQ(b->scaler, e.scaler) << why;
}

TEST(ButtonInfoTest, ConstructorSetsTheFiveFields) {
    const ButtonInfo b(ButtonAxis::Axis, 331, "JoystickY", true, 0.75f);
    EXPECT_EQ(b.type(), ButtonAxis::Axis);
    EXPECT_EQ(b.buttonKeyCode, 331);
    EXPECT_EQ(b.joystickAxis, "JoystickY");
    EXPECT_TRUE(b.invertAxis);
    EXPECT_FLOAT_EQ(b.scaler, 0.75f);
    // Pins the numbers behind the enumerators, so that reordering or inserting one is noticed.
    EXPECT_EQ(static_cast<int32_t>(ButtonAxis::Button), 0);
    EXPECT_EQ(static_cast<int32_t>(ButtonAxis::Axis), 1);
    EXPECT_EQ(static_cast<int32_t>(ButtonAxis::Both), 2);
}

TEST(ControlsMapTest, ElevenDefaultsInFileOrder) {
    const ControlsMap map;
    const std::pair<const char*, ButtonAxis> expected[] = {
        {"Pitch", ButtonAxis::Axis},          {"Yaw", ButtonAxis::Axis},
        {"Roll", ButtonAxis::Axis},           {"Throttle", ButtonAxis::Axis},
        {"Fire", ButtonAxis::Button},         {"SwitchWeapons", ButtonAxis::Button},
        {"Pause", ButtonAxis::Button},        {"NextTarget", ButtonAxis::Button},
        {"Boost", ButtonAxis::Button},        {"Camera", ButtonAxis::Button},
        {"LastAttacker", ButtonAxis::Button},
    };
    // Must be fatal: the loop below uses its counter as an index into the expected table, and a
    // longer map would read past its end.
    ASSERT_EQ(map.size(), std::size(expected));
    size_t i = 0;
    for (const auto& [name, info] : map) {
        EXPECT_EQ(name, expected[i].first);
        EXPECT_EQ(info.type(), expected[i].second) << name;
        // Key code -1 together with an empty axis name is the state of a control that nothing is
        // bound to. Scaler 1 and no inversion are the neutral values next to it.
        EXPECT_EQ(info.buttonKeyCode, -1) << name;
        EXPECT_TRUE(info.joystickAxis.empty()) << name;
        EXPECT_FALSE(info.invertAxis) << name;
        EXPECT_EQ(info.scaler, 1.0f) << name;
        ++i;
    }
    // Names match exactly. Neither another case nor a trailing space is forgiven, which is why
    // such lines in a file are skipped.
    EXPECT_EQ(map.Find("pitch"), nullptr);
    EXPECT_EQ(map.Find("Pitch "), nullptr);
}

TEST(ControllerNameTest, LettersAndDigitsOfAllNamesOnceFourAreReached) {
    struct Case {
        std::vector<std::string> names;
        std::optional<std::string> expected;
    };
    // Other characters are dropped and the rest is joined over all names; under four characters
    // there is no name. "X-1" leaves only "X1" and gives nothing, but "X-1" with "Y2" makes
    // "X1Y2". Four is a minimum and not a cut: "PadA" already has four, and "PadB" is still added.
    const Case cases[] = {
        {{}, std::nullopt},
        {{"Wireless Controller 2"}, "WirelessController2"},
        {{"Pad A", "Pad B"}, "PadAPadB"},
        {{"X-1"}, std::nullopt},
        {{""}, std::nullopt},
        {{"", "Xbox 360 Pad"}, "Xbox360Pad"},
        {{"X-1", "Y2"}, "X1Y2"},  // the run is not reset between names
        {{"AB", "", "C-D"}, "ABCD"},
        {{"Ünï Pad"}, "nPad"},  // only ASCII letters and digits count
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& n : c.names)
            joined += "[" + n + "]";
        EXPECT_EQ(ControllerName(c.names), c.expected) << joined;
    }
}

TEST(ScalerTextTest, GeneralFormatSevenSignificantDigits) {
    // Seven significant digits turn 12345678 into 1.234568E+07, rounded in the last place. Small
    // values change form between 0.0001, still written plainly, and 0.00001, written as 1E-05.
    // Trailing zeros and a bare decimal point are left out.
    const std::pair<float, const char*> cases[] = {
        {1.0f, "1"},
        {0.75f, "0.75"},
        {0.755f, "0.755"},
        {1.5f, "1.5"},
        {0.0f, "0"},
        {-2.0f, "-2"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.3333333"},
        {12345678.0f, "1.234568E+07"},  // the exponent as "%G" and the default float text write it
        {0.00001f, "1E-05"},
        {100.0f, "100"},
        {0.0001f, "0.0001"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatScaler(value), text) << value;
}

TEST_F(Bindings, WorkedExampleLinesAndFileOrder) {
    ControlsMap map;
    map.Find("Fire")->buttonKeyCode = 334;
    ButtonInfo* pitch = map.Find("Pitch");
    pitch->joystickAxis = "JoystickY";
    pitch->invertAxis = true;
    pitch->scaler = 0.75f;
    // Each line reads name=key code,axis,inverted,scaler. An unset axis leaves an empty value
    // between two commas, so there are four values on every line, and the order is the map's own,
    // not that of the changes above.
    EXPECT_EQ(BindingsFileText(map),
              "Pitch=-1,JoystickY,True,0.75\n"
              "Yaw=-1,,False,1\n"
              "Roll=-1,,False,1\n"
              "Throttle=-1,,False,1\n"
              "Fire=334,,False,1\n"
              "SwitchWeapons=-1,,False,1\n"
              "Pause=-1,,False,1\n"
              "NextTarget=-1,,False,1\n"
              "Boost=-1,,False,1\n"
              "Camera=-1,,False,1\n"
              "LastAttacker=-1,,False,1\n");
}

TEST_F(Bindings, WrittenFileReadsBackToTheSameBindings) {
    ControlsMap written;
    written.Replace("Pitch", -1, "JoystickY", true, 0.75f);
    // One third is written as 0.3333333, so it cannot come back bit for bit. This is the value
    // that makes the comparison below need a tolerance.
    written.Replace("Yaw", -1, "3rdAxis", false, 1.0f / 3.0f);
    written.Replace("Roll", -1, "8thAxis", true, 2.5f);
    written.Replace("Throttle", 345, "4thAxis", false, -1.0f);
    written.Replace("Fire", 334, "", false, 1.0f);
    written.Replace("SwitchWeapons", 349, "", false, 1.0f);
    written.Replace("Pause", 330, "", false, 1.0f);
    const std::string path = BindingsFilePath("PadAPadB");
    EXPECT_EQ(path, dir.Path() + "/PadAPadB.ini");
    ASSERT_TRUE(WriteBindingsFile(path, written));

    ControlsMap read;
    ReadBindingsFile(path, read);
    // Walks the second map in step with the first. This works because both hold the same controls
    // in the same fixed order; the name check on each round would show it if they drifted apart.
    auto w = written.begin();
    for (const auto& [name, info] : read) {
        EXPECT_EQ(name, w->first);
        EXPECT_EQ(info.type(), w->second.type()) << name;
        EXPECT_EQ(info.buttonKeyCode, w->second.buttonKeyCode) << name;
        EXPECT_EQ(info.joystickAxis, w->second.joystickAxis) << name;
        EXPECT_EQ(info.invertAxis, w->second.invertAxis) << name;
        // The tolerance grows with the value: one part in a million, which covers the loss from
        // seven written digits. For the scaler 2.5 that is 0.0000025.
        EXPECT_NEAR(info.scaler, w->second.scaler, 1e-6f * std::abs(w->second.scaler)) << name;
        ++w;
    }
    // A second save writes the same text: the round trip is stable.
    EXPECT_EQ(BindingsFileText(read), BindingsFileText(written));
}

TEST_F(Bindings, EachLineIsAppliedOrSkippedOnItsOwn) {
    // One line per case on a fresh map, starting from a marked "Pitch" so a skipped line shows.
    const Expected marked{-1, "Marked", false, 1.0f};
    struct Case {
        const char* line;
        const char* control;
        Expected result;
    };
    // A line needs exactly one "=" and exactly four values, and a single bad value drops the whole
    // line, so nothing is half applied. Inversion is on when the third value contains "True" in
    // that spelling: "IsTrue" and "True " count, "true" does not. Spaces in the axis name are
    // kept. Scalers reach 1000000 either way, limit included, so -1e6 is taken and -2e6 is not.
    const Case cases[] = {
        {"", "Pitch", marked},
        {"Pitch", "Pitch", marked},
        {"Pitch=-1,JoystickY,True,1=2", "Pitch", marked},
        {"Pitch==-1,JoystickY,True,1", "Pitch", marked},
        {"Pitch=-1,JoystickY,True", "Pitch", marked},
        {"Pitch=-1,JoystickY,True,1,5", "Pitch", marked},
        {"pitch=-1,JoystickY,True,1", "Pitch", marked},
        {" Pitch=-1,JoystickY,True,1", "Pitch", marked},
        {"Pitch =-1,JoystickY,True,1", "Pitch", marked},
        {"Pitch=x,JoystickY,True,1", "Pitch", marked},            // key code not a number
        {"Pitch=3.5,JoystickY,True,1", "Pitch", marked},          // nor a whole number
        {"Pitch=99999999999,JoystickY,True,1", "Pitch", marked},  // beyond 32 bits
        {"Pitch=-1,JoystickY,True,abc", "Pitch", marked},         // scaler not a number
        {"Pitch=-1,JoystickY,True,0,75", "Pitch", marked},        // a comma decimal is five values
        {"Pitch=-1,JoystickY,True,", "Pitch", marked},
        {"Pitch=-1,JoystickY,True,3e38", "Pitch", marked},  // a scaler no slider can give: the
        {"Pitch=-1,JoystickY,True,-2e6", "Pitch", marked},  // ship's sums would overflow
        {"Pitch=-1,JoystickY,True,inf", "Pitch", marked},
        {"Pitch=-1,JoystickY,True,nan", "Pitch", marked},
        {"Pitch=-1,JoystickY,True,-1e6", "Pitch", {-1, "JoystickY", true, -1e6f}},
        {"Pitch=-1,JoystickY,True,1", "Pitch", {-1, "JoystickY", true, 1.0f}},
        {"Pitch=-1,JoystickY,IsTrue,1", "Pitch", {-1, "JoystickY", true, 1.0f}},
        {"Pitch=-1,JoystickY,True ,1", "Pitch", {-1, "JoystickY", true, 1.0f}},
        {"Pitch=-1,JoystickY,true,1", "Pitch", {-1, "JoystickY", false, 1.0f}},
        {"Pitch=-1,JoystickY,TRUE,1", "Pitch", {-1, "JoystickY", false, 1.0f}},
        {"Pitch=-1,JoystickY,False,1", "Pitch", {-1, "JoystickY", false, 1.0f}},
        {"Pitch=-1,JoystickY,,1", "Pitch", {-1, "JoystickY", false, 1.0f}},
        {"Pitch=-1, JoystickY ,False,0.75", "Pitch", {-1, " JoystickY ", false, 0.75f}},
        {"Pitch=+7,,False,-2.5e1", "Pitch", {7, "", false, -25.0f}},
        {"Pitch=-1,,False,1E-05", "Pitch", {-1, "", false, 1e-5f}},
        {"Fire=334,,False,1", "Fire", {334, "", false, 1.0f}},
        {"Throttle=340,5thAxis,False,1", "Throttle", {340, "5thAxis", false, 1.0f}},
    };
    for (const Case& c : cases) {
        ControlsMap map;
        map.Find("Pitch")->joystickAxis = "Marked";
        // Taken before the line is applied, so the last check can show that applying it left the
        // control's type alone.
        const ButtonAxis kind = map.Find(c.control)->type();
        ApplyBindingsLines({c.line}, map);
        ExpectBinding(map, c.control, c.result, std::string("line: ") + c.line);
        EXPECT_EQ(map.Find(c.control)->type(), kind) << c.line;
    }
}

TEST_F(Bindings, FileWithOneLineChangesOnlyThatControl) {
    const std::string path = BindingsFilePath("Pad1");
    // The line ends in a carriage return and a newline. The return must not stick to the last
    // value, or "0.5" would no longer be a plain number.
    WriteFile(path, "Yaw=-1,JoystickX,True,0.5\r\n");
    ControlsMap map;
    // Set beforehand to show that reading adds to the map it is given and does not reset controls
    // the file leaves out.
    map.Find("Fire")->buttonKeyCode = 331;
    ReadBindingsFile(path, map);
    ExpectBinding(map, "Yaw", {-1, "JoystickX", true, 0.5f}, "yaw");
    ExpectBinding(map, "Fire", {331, "", false, 1.0f}, "fire kept");
    for (const char* name : {"Pitch", "Roll", "Throttle", "SwitchWeapons", "Pause"})
        ExpectBinding(map, name, {-1, "", false, 1.0f}, name);
}

TEST_F(Bindings, LaterLineWinsAndSavingWritesMapOrder) {
    const std::string path = BindingsFilePath("Pad1");
    // Newlines and a lone carriage return are mixed here, and both end a line. If the lone return
    // did not, the second "Fire" line would run into the junk line and both would be lost.
    WriteFile(path,
              "Pause=335,,False,1\n"
              "Fire=331,,False,1\r"
              "junk line\n"
              "Fire=332,,False,1\n"
              "Pitch=-1,JoystickY,False,2\n");
    ControlsMap map;
    ReadBindingsFile(path, map);
    EXPECT_EQ(map.Find("Fire")->buttonKeyCode, 332);
    // Saving writes the map and not the old file, so the junk line and the earlier "Fire" are gone
    // and "Pause", first in the file, moves to its place in the map.
    EXPECT_EQ(BindingsFileText(map),
              "Pitch=-1,JoystickY,False,2\n"
              "Yaw=-1,,False,1\n"
              "Roll=-1,,False,1\n"
              "Throttle=-1,,False,1\n"
              "Fire=332,,False,1\n"
              "SwitchWeapons=-1,,False,1\n"
              "Pause=335,,False,1\n"
              "NextTarget=-1,,False,1\n"
              "Boost=-1,,False,1\n"
              "Camera=-1,,False,1\n"
              "LastAttacker=-1,,False,1\n");
}

TEST_F(Bindings, AByteOrderMarkFromAnEditorIsNotPartOfTheFirstLine) {
    // A text editor may save either file with a UTF-8 byte-order mark in front.
    const std::string bom = "\xEF\xBB\xBF";
    const std::string path = BindingsFilePath("Pad1");
    // The mark is put in front of both lines. Only the one at the very start is removed; before
    // "Yaw" it stays part of the name, which then matches no control, so that line is skipped.
    WriteFile(path, bom + "Pitch=-1,JoystickY,False,1\n" + bom + "Yaw=-1,JoystickX,False,1\n");
    ControlsMap map;
    ReadBindingsFile(path, map);
    ExpectBinding(map, "Pitch", {-1, "JoystickY", false, 1.0f}, "first line");
    ExpectBinding(map, "Yaw", {-1, "", false, 1.0f}, "only the file's start is a mark");

    WriteFile(dir.File("DualPad.cfg"), bom + "joystick_name=Dual Pad Mk II\nFire=button 3\n");
    JoystickAssociation a("Dual Pad");
    EXPECT_EQ(a.joystickName(), "Dual Pad Mk II");
    // Saving writes the text without the mark, and into DualPad.cfg, although the file's first
    // line has given the association another name.
    a.SaveFile();
    EXPECT_EQ(ReadFile(a.fileName), "joystick_name=Dual Pad Mk II\nFire=button 3\n");
}

TEST_F(Bindings, MissingFileChangesNothing) {
    ControlsMap map;
    // A value other than the default, so that a reset to defaults would be noticed too.
    map.Find("Roll")->joystickAxis = "7thAxis";
    ReadBindingsFile(BindingsFilePath("NoSuchPad"), map);
    EXPECT_EQ(map.Find("Roll")->joystickAxis, "7thAxis");
}

/// A number format with a decimal comma, as many European locales have.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(Bindings, NumbersIgnoreTheLocale) {
    // A locale with a decimal comma must change neither what is written nor what is read.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const char* cPrevious = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because the text that setlocale returns may be overwritten by the next
    // call to it, and the name is needed later to go back.
    const std::string cSaved = cPrevious ? cPrevious : "C";
    const bool haveCommaLocale =
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    ControlsMap map;
    map.Find("Pitch")->scaler = 0.75f;
    // Seven digits, so that any grouping by the locale would show in the written key code.
    map.Find("Fire")->buttonKeyCode = 1234567;
    const std::string text = BindingsFileText(map);
    ApplyBindingsLines({"Yaw=-1,JoystickX,False,1.25", "Roll=1000,JoystickY,False,0,5"}, map);
    // Both locales are put back before the checks, so the checks and their messages run under the
    // normal number format.
    std::setlocale(LC_NUMERIC, cSaved.c_str());
    std::locale::global(previous);
    EXPECT_EQ(text.substr(0, 21), "Pitch=-1,,False,0.75\n");
    EXPECT_NE(text.find("Fire=1234567,,False,1\n"), std::string::npos);
    EXPECT_FLOAT_EQ(map.Find("Yaw")->scaler, 1.25f);
    EXPECT_EQ(map.Find("Roll")->buttonKeyCode, -1);  // a comma decimal is a fifth value: skipped
    if (!haveCommaLocale) GTEST_LOG_(INFO) << "no decimal-comma C locale installed; checked the C++ one";
}

// --- association file ---------------------------------------------------------------------------

TEST_F(Bindings, AssociationFileNameDropsSpacesOnly) {
    const JoystickAssociation a("Dual Pad 2");
    EXPECT_EQ(a.joystickName(), "Dual Pad 2");
    EXPECT_EQ(a.fileName, dir.Path() + "/DualPad2.cfg");
    const JoystickAssociation b("X-1 (v2).α");
    // Hyphens, brackets, a single dot and letters outside ASCII all stay; only the spaces go. The
    // bindings name is stricter and keeps nothing but ASCII letters and digits.
    EXPECT_EQ(b.fileName, dir.Path() + "/X-1(v2).α.cfg");
}

TEST_F(Bindings, AssociationFileNameNeverLeavesTheDataFolder) {
    // Separators, control characters and characters such as ":" and "*" are dropped, and runs of
    // dots go as a whole, while a single dot stays: "v1..2" becomes "v12" but "v1.2" is kept. The
    // runs must be judged after the rest is removed: ". /." has no two dots together until its
    // space and slash are gone.
    const std::pair<const char*, const char*> cases[] = {
        {"../../etc/passwd", "etcpasswd"},
        {"..\\..\\boot", "boot"},
        {"a/b\\c", "abc"},
        {"Pad\n\t\x01\x7F"
         "X",
         "PadX"},
        {"C:Pad*?\"<>|", "CPad"},
        {"...", ""},
        {"v1..2", "v12"},
        {"v1.2", "v1.2"},
        {". /.", ""},  // dots that meet once the separator is gone make no ".." either
    };
    for (const auto& [name, stem] : cases) {
        const std::string got = JoystickAssociation::SafeFileStem(name);
        EXPECT_EQ(got, stem) << name;
        EXPECT_EQ(got.find('/'), std::string::npos);
        EXPECT_EQ(got.find(".."), std::string::npos);
    }
    JoystickAssociation a("../escape");
    // Setting an association writes the file at once, so this also shows that the cleaned name can
    // really be created in the data folder.
    a.SetButtonAssociation("button 0", "Fire");
    EXPECT_EQ(std::filesystem::path(a.fileName).parent_path(), std::filesystem::path(dir.Path()));
    EXPECT_TRUE(std::filesystem::exists(a.fileName));
}

// --- file names of any length ----------------------------------------------------------------------

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// The limit falls on the full file name with its ending: 251 bytes and 4 for ".ini" or ".cfg" make
// exactly 255, so such a name is used unchanged.
TEST_F(Bindings, NamesThatFitKeepTheirFileNames) {
    // 251 + ".ini" is the 255 bytes a file name may hold.
    const std::string longest(251, 'P');
    for (const std::string& name : {std::string("WirelessController2"), longest}) {
        EXPECT_EQ(BindingsFilePath(name), dir.Path() + "/" + name + ".ini");
        EXPECT_EQ(JoystickAssociation(name).fileName, dir.Path() + "/" + name + ".cfg");
    }
}

TEST_F(Bindings, LongNamesGetShortDistinctFileNamesThatCanBeWritten) {
    // These two differ only in their last character, number 301. A plain cut to the allowed length
    // would give both the same file, and one controller would overwrite the other's bindings.
    const std::string a = std::string(300, 'A') + "1";
    const std::string b = std::string(300, 'A') + "2";
    const std::string huge(100000, 'z');
    std::string unicode;  // two-byte letters: the cut must not split one
    for (int i = 0; i < 200; ++i)
        unicode += "\xce\xb1";
    std::vector<std::string> names;
    // 252 is the first length that no longer fits, since its ending brings it to 256 bytes. The
    // Greek name has 200 letters but 400 bytes, so it is too long only when bytes are counted.
    for (const std::string& name : {a, b, huge, std::string(252, 'Q'), unicode}) {
        SCOPED_TRACE(name.substr(0, 20) + "... (" + std::to_string(name.size()) + " bytes)");
        const std::string ini = FileNameOf(BindingsFilePath(name));
        const std::string cfg = FileNameOf(JoystickAssociation(name).fileName);
        EXPECT_LE(ini.size(), 255u);
        EXPECT_LE(cfg.size(), 255u);
        EXPECT_TRUE(ini.ends_with(".ini")) << ini;
        EXPECT_TRUE(cfg.ends_with(".cfg")) << cfg;
        EXPECT_EQ(ini.substr(0, 100), name.substr(0, 100)) << "the name's start stays readable";
        EXPECT_EQ(BindingsFilePath(name), BindingsFilePath(name)) << "the same name finds the same file";
        names.push_back(ini);
        names.push_back(cfg);
        // Really writes the file, because a name that looks short enough is worth little if the
        // file system refuses it.
        ASSERT_TRUE(DataFolder::WriteAllText(BindingsFilePath(name), "Fire=334,,False,1\n"));
    }
    // After sorting, equal names stand next to each other, so one pass over the neighbours finds
    // any file name that two entries share.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "no two names share a file";
    const std::string cut = FileNameOf(JoystickAssociation(unicode).fileName);
    // The cut name is followed by "-" and a part that tells it from others. The name itself has no
    // hyphen, so the first one marks the cut. Every letter takes two bytes, so an even length
    // means that none was split.
    const std::string stem = cut.substr(0, cut.find('-'));
    EXPECT_EQ(stem.size() % 2, 0u) << "cut between two letters, not inside one";
}

TEST_F(Bindings, LogLinesShowControlCharactersEscaped) {
    // Capture must start before the association is made, since its constructor already logs the
    // controller's name, and that entry is checked below.
    Log::StartCapture();
    JoystickAssociation a("Pad\x1b[2J\nSpoof");
    a.SetButtonAssociation("button\t0", "Fire\r");
    for (const Log::Entry& e : Log::Captured()) {
        // The cast matters where char is signed: the bytes of a letter outside ASCII would be
        // negative there, and so count as below 0x20.
        for (const char c : e.text)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << e.text;
    }
    // With nothing captured, the loop above would pass without checking anything and the index
    // below would be out of range, so this check is fatal.
    ASSERT_FALSE(Log::Captured().empty());
    EXPECT_EQ(Log::Captured()[0].text, "Pad\\x1b[2J\\nSpoof");
    Log::StopCapture();
}

TEST(EscapedTest, ControlCharactersAndTheBackslashBecomeEscapes) {
    // The string with a null byte is given its length of 5, as it would otherwise end after "nul".
    // Newline, return and tab get their short forms, other control characters two hex digits. The
    // backslash is doubled so that one in the raw text cannot be taken for the start of an escape.
    // Quotes and bytes above 0x7F pass unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"plain text", "plain text"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[31m\x7f", "\\x1b[31m\\x7f"},
        {"C:\\pads", "C:\\\\pads"},
        {"\xce\xb1 \"quoted\" 'x'", "\xce\xb1 \"quoted\" 'x'"},
    };
    for (const auto& [raw, shown] : cases)
        EXPECT_EQ(Log::Escaped(raw), shown) << shown;
}

TEST_F(Bindings, AssociationsAreSavedAndReadBack) {
    Log::StartCapture();
    {
        // Lives only in this block, so the later object with the same name has nothing but the
        // file to learn the buttons from.
        JoystickAssociation a("Dual Pad");
        EXPECT_EQ(a.GetAssociatedButton("Fire"), "");
        a.SetButtonAssociation("joystick button 0", "Fire");
        a.SetButtonAssociation("joystick button 1", "Jump");
        a.SetButtonAssociation("joystick button 5", "Fire");  // replaced in place
        EXPECT_EQ(a.GetAssociatedButton("Fire"), "joystick button 5");
        // No save was asked for: each change writes the whole file by itself. The replaced "Fire"
        // keeps its first place in front of "Jump" and is not added a second time.
        EXPECT_EQ(ReadFile(a.fileName),
                  "joystick_name=Dual Pad\nFire=joystick button 5\nJump=joystick button 1\n");
    }
    const auto& log = Log::Captured();
    // Only the first three entries are fixed: the name from the constructor, then the pair and the
    // file path from the first change. The later changes may add more, so the size is checked as a
    // minimum, and fatally because of the indexing below.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0].text, "Dual Pad");
    EXPECT_EQ(log[1].text, "Key: Fire Value: joystick button 0");
    EXPECT_EQ(log[2].text, dir.Path() + "/DualPad.cfg");
    for (const auto& e : log)
        EXPECT_EQ(e.level, Log::Level::Info);

    const JoystickAssociation again("Dual Pad");
    EXPECT_EQ(again.GetAssociatedButton("Jump"), "joystick button 1");
    EXPECT_EQ(again.GetAssociatedButton("Fire"), "joystick button 5");
}

TEST_F(Bindings, AssociationFileNameLineSetsTheNameButNotTheFile) {
    // Covers the lines a reader must cope with: one without "=", one with two of them, a carriage
    // return at the end, and a button given twice. The first two are skipped, and "button 3" gives
    // way to "button 4".
    WriteFile(dir.File("DualPad.cfg"),
              "joystick_name=Dual Pad Mk II\n"
              "no separator\n"
              "a=b=c\n"
              "Fire=button 3\r\n"
              "Fire=button 4\n");
    JoystickAssociation a("Dual Pad");
    EXPECT_EQ(a.joystickName(), "Dual Pad Mk II");
    // The file is fixed by the name passed in, not by the name read from it. Otherwise the next
    // save would go to another file, and a controller reporting "Dual Pad" would not find its own
    // settings again.
    EXPECT_EQ(a.fileName, dir.Path() + "/DualPad.cfg");
    EXPECT_EQ(a.GetAssociatedButton("Fire"), "button 4");  // the last line wins
    EXPECT_EQ(a.GetAssociatedButton("a"), "");
    a.SaveFile();
    // The saved text is built from what was understood, so the skipped lines disappear and the two
    // "Fire" lines become one.
    EXPECT_EQ(ReadFile(a.fileName), "joystick_name=Dual Pad Mk II\nFire=button 4\n");
}

}  // namespace
}  // namespace qd::test
