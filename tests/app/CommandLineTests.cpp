// The command line and the run as a whole: options, one-line errors with exit status 2, setting
// overrides, and the summary line of a headless run.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "RunGame.h"
#include "TestSupport.h"
#include "app/App.h"
#include "scenes/Scenes.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// Tests the command line at two levels. Some tests call ParseCommandLine and then
// ApplySettingOverrides in this process, and check the returned options, the error text and the
// settings left behind. Others start the built game with a temporary data folder, then judge it by
// exit status, output and the files it leaves. Settings is shared by the in-process tests, so
// those that change it clear it again at the end. Scenes are registered before each test, as
// several name one.
class CommandLine : public ::testing::Test {
  protected:
    void SetUp() override { RegisterScenes(); }
};

TEST_F(CommandLine, ParsesEveryOption) {
    AppOptions o;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(
        {"--headless", "--scene", "MainGame", "--frames", "30", "--fixed-dt", "0.02", "--seed", "9",
         "--data-dir", "/tmp/x", "--set", "UnitCap=50", "--set", "Difficulty=3", "--threads", "2"},
        &o, &error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "MainGame");
    EXPECT_EQ(o.frames, 30u);
    EXPECT_DOUBLE_EQ(*o.fixedDt, 0.02);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.threads, 2);
    // Repeated --set options add up in the order given, so index 1 is the second one. The value
    // stays text here: parsing just splits KEY=VALUE, and ApplySettingOverrides later judges the
    // key, type and range.
    ASSERT_EQ(o.sets.size(), 2u);
    EXPECT_EQ(o.sets[1], (std::pair<std::string, std::string>{"Difficulty", "3"}));
    AppOptions defaults;
    ASSERT_TRUE(ParseCommandLine({}, &defaults, &error));
    EXPECT_EQ(defaults.scene, "MainMenu");
    EXPECT_TRUE(defaults.frameTimes.empty());
    // Frame times may differ in length from one another, and 1 second is still accepted; the
    // refusal table in the next test has 2 as too long.
    AppOptions uneven;
    ASSERT_TRUE(ParseCommandLine({"--frame-times", "0.011,0.05,1"}, &uneven, &error)) << error;
    EXPECT_EQ(uneven.frameTimes, (std::vector<double>{0.011, 0.05, 1.0}));
}

TEST_F(CommandLine, WrongOptionsAreNamedInOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // Each row pairs bad arguments with text that the error must contain: the option when its
    // value is missing, empty or out of range, or the offending value itself. The frame-time rows
    // cover an empty item in the middle, a trailing comma, a zero and too large a value, so one
    // bad item spoils the whole list.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--frames"}, "--frames"},
        {{"--frames", "ten"}, "ten"},
        {{"--frames", "0"}, "--frames"},
        {{"--fixed-dt", "-1"}, "--fixed-dt"},
        {{"--seed", "x1"}, "--seed"},
        {{"--scene", "Moon"}, "Moon"},
        {{"--width", "12"}, "--width"},
        {{"--set", "UnitCap"}, "KEY=VALUE"},
        {{"--headless", "--offscreen"}, "--offscreen"},
        {{"--events", ""}, "--events"},
        {{"--data-dir", ""}, "--data-dir"},
        {{"--screenshot", ""}, "--screenshot"},
        {{"--width", "32769"}, "32769"},
        {{"--threads", "0"}, "--threads"},
        {{"--threads", "many"}, "many"},
        {{"--frame-times", "0.02,,0.03"}, "--frame-times"},
        {{"--frame-times", "0.02,0"}, "'0.02,0'"},
        {{"--frame-times", "0.02,"}, "--frame-times"},
        {{"--frame-times", "2"}, "--frame-times"},
        {{"--fixed-dt", "0.02", "--frame-times", "0.01"}, "--frame-times"},
        // A value's control characters are shown escaped, never sent to the terminal.
        {{"--frames", "1\n2"}, "'1\\n2'"},
        {{"--seed", "\x1b[2J"}, "'\\x1b[2J'"},
        {{"--bogus\r"}, "'--bogus\\r'"},
        {{"--scene", "Moon\tBase"}, "'Moon\\tBase'"},
    };
    for (const Case& c : cases) {
        AppOptions o;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(c.args, &o, &error)) << c.args[0];
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // The cast matters where char is signed: a byte of 0x80 or more, as in UTF-8 text, would
        // be negative and wrongly count as below 0x20. 0x7F is the one ASCII control character
        // above that range.
        for (const char ch : error)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << error;
    }
    // The return value is ignored because the table above already shows that this scene is
    // refused; what counts here is the list of names in the message.
    AppOptions o;
    std::string error;
    ParseCommandLine({"--scene", "Moon"}, &o, &error);
    for (std::string_view name : {Scenes::MainMenu, Scenes::MainGame, Scenes::OrbitalPlatform})
        EXPECT_NE(error.find(name), std::string::npos) << "an unknown scene lists the known names: " << error;
}

TEST_F(CommandLine, SettingOverridesCheckKeyTypeAndRange) {
    Settings::Clear();
    struct Case {
        std::string key, value;
        bool ok;
    };
    // The rows run in order against the same settings, with the accepted ones first. Keys are
    // case-sensitive, so unitcap is unknown, and may hold a space. Numbers must fit the type and
    // the range: 3.4e38 fits a float but is still refused, as are nan and the infinities. Dates
    // must exist: 29 February is accepted for 2028, a leap year, and refused for 2027.
    const Case cases[] = {
        {"UnitCap", "15", true},
        {"Sensitivity", "0.25", true},
        {"Infinite Ammo", "1", true},
        {"Difficulty", "3", true},
        {"Volume", "0", true},
        {"UseExplosions", "2", true},
        {"UnitCap", "5.5", false},
        {"UnitCap", "lots", false},
        {"Sensitivity", "fast", false},
        {"NoSuchKey", "1", false},
        {"unitcap", "5", false},
        {"Sensitivity", "nan", false},
        {"Sensitivity", "inf", false},
        {"Sensitivity", "-inf", false},
        {"Sensitivity", "3.4e38", false},
        {"Sensitivity", "1e99", false},
        {"Sensitivity", "0.05", false},
        {"UnitCap", "999999", false},
        {"UnitCap", "0", false},
        {"Difficulty", "-7", false},
        {"Difficulty", "4", false},
        {"Volume", "1.5", false},
        {"HighScore", "-1", false},
        {"Resolution", "7", false},
        {"SkirmishTeams", "3", true},
        {"SkirmishTeams", "5", false},
        {"SkirmishTeams", "1", false},
        {"SkirmishAllies", "7", true},
        {"SkirmishAllies", "8", false},
        {"SkirmishArena", "2", false},
        {"SkirmishSeed", "0", true},
        {"SkirmishSeed", "-1", false},
        {"SkirmishDensity", "4", false},
        {"DailyDate", "20280229", true},
        {"DailyDate", "20270229", false},
        {"DailyDate", "0", false},
    };
    for (const Case& c : cases) {
        AppOptions o;
        o.sets = {{c.key, c.value}};
        std::string error;
        EXPECT_EQ(ApplySettingOverrides(o, &error), c.ok) << c.key << "=" << c.value << ": " << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.key), std::string::npos) << error;
            EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        }
    }
    // UnitCap was set to 15 by the first row, and later rows tried 5.5, lots, 999999 and 0.
    // Reading 15 here shows that a refused override leaves the earlier value alone. The fallback
    // of 0 differs from the expected values, so a setting that was never stored would fail too.
    EXPECT_EQ(Settings::GetInt("UnitCap", 0), 15);
    EXPECT_FLOAT_EQ(Settings::GetFloat("Sensitivity", 0), 0.25f);
    EXPECT_EQ(Settings::GetInt("Difficulty", 0), 3);
    Settings::Clear();
}

// Found by the command-line fuzzer: a --set key or value with a control character came out raw in
// the refusal (a terminal escape, a second line). The arguments it found, and kin.
TEST_F(CommandLine, ASettingOverrideRefusalShowsControlCharactersEscaped) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // A hex escape in a C++ literal runs on for as long as hex digits follow. These end where
    // meant because the next characters, t and [, are not hex digits; keep that in mind when
    // adding a row.
    const Case cases[] = {
        {{"--set", "Sensi\x01tivity=[0.75", "--set", "Unnerabil,ty=1", "--threads", "4"},
         "'Sensi\\x01tivity'"},
        {{"--set", "Unit\nCap=5"}, "'Unit\\nCap'"},
        {{"--set", "UnitCap=5\n6"}, "'5\\n6'"},
        {{"--set", "Sensitivity=\x1b[2J"}, "'\\x1b[2J'"},
        {{"--set", "Volume=1\r"}, "'1\\r'"},
    };
    for (const Case& c : cases) {
        Settings::Clear();
        AppOptions o;
        std::string error;
        // Parsing must succeed, since the text does have the KEY=VALUE form. The refusal belongs
        // to the next step, which looks up the key and reads the value.
        ASSERT_TRUE(ParseCommandLine(c.args, &o, &error)) << error;
        EXPECT_FALSE(ApplySettingOverrides(o, &error));
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        for (const char ch : error)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << "one line: " << error;
    }
    Settings::Clear();
}

TEST_F(CommandLine, HeadlessRunPrintsTheSummaryLine) {
    TempDir dir;
    // 25 frames of 0.04 s make the 1.000 s expected in the summary. The fixed step makes that time
    // independent of how fast the machine runs.
    const RunResult r =
        RunGame("--headless --scene MainMenu --frames 25 --fixed-dt 0.04 --seed 1 --data-dir " + dir.Path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("quadrant: scene=MainMenu frames=25 time=1.000"), std::string::npos) << r.out;
    // Frame times taken in turn: 13 frames of 0.04 s and 12 of 0.06 s.
    const RunResult uneven = RunGame(
        "--headless --scene MainMenu --frames 25 --frame-times 0.04,0.06 --seed 1 "
        "--data-dir " +
        dir.Path());
    EXPECT_EQ(uneven.status, 0) << uneven.out;
    EXPECT_NE(uneven.out.find("quadrant: scene=MainMenu frames=25 time=1.240"), std::string::npos)
        << uneven.out;
}

TEST_F(CommandLine, ErrorsExitWithStatusTwoAndTheUsage) {
    TempDir dir;
    // The quoted empty strings pass an empty argument to the game. In the last row a usable
    // --data-dir is appended after the empty one, and the run must still be refused.
    for (const std::string args :
         {"--no-such-option", "--headless --scene Nowhere", "--headless --set Bogus=1",
          "--headless --frames 1 --events ''", "--headless --frames 1 --data-dir ''"}) {
        const RunResult r = RunGame(args + " --data-dir " + dir.Path());
        EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
        EXPECT_NE(r.out.find("usage: quadrant"), std::string::npos) << r.out;
    }
}

TEST_F(CommandLine, SetOverridesApplyForTheRunWithoutBeingSaved) {
    TempDir dir;
    const RunResult r = RunGame("--headless --frames 2 --set HighScore=77 --data-dir " + dir.Path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(std::filesystem::exists(dir.File("settings.txt")))
        << "an override is for the run; nothing is written unless the game saves";
}

TEST_F(CommandLine, AnOverrideNeverReachesTheFileWhenTheGameSavesOtherSettings) {
    TempDir dir;
    // The file is opened and UnitCap=4 saved before the override is applied, so that a stored
    // value lies beneath it. Without this order the test could not tell the player's own value
    // from the override.
    Settings::Open(dir.File("settings.txt"));
    Settings::SetInt(Keys::UnitCap, 4);
    ASSERT_TRUE(Settings::SaveNow());
    AppOptions o;
    o.sets = {{"UnitCap", "12"}, {"Sensitivity", "1.25"}};
    std::string error;
    ASSERT_TRUE(ApplySettingOverrides(o, &error)) << error;
    EXPECT_EQ(Settings::GetInt(Keys::UnitCap, 5), 12) << "the run uses the override";
    // A kill past the record saves the high score, as a battle does.
    Settings::SetInt(Keys::HighScore, 90);
    ASSERT_TRUE(Settings::SaveNow());
    const std::string text = ReadFile(dir.File("settings.txt"));
    // Memory holds 12 for UnitCap while the file keeps 4. Sensitivity had no stored value, so its
    // override must leave no line at all, whereas HighScore was set in the normal way and is
    // written.
    EXPECT_NE(text.find("int UnitCap=4\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Sensitivity"), std::string::npos) << text;
    EXPECT_NE(text.find("int HighScore=90\n"), std::string::npos) << text;
    // The player changing the setting in the menu stores the new value and ends the override.
    Settings::SetFloat(Keys::Sensitivity, 0.75f);
    ASSERT_TRUE(Settings::SaveNow());
    EXPECT_NE(ReadFile(dir.File("settings.txt")).find("float Sensitivity=0.75\n"), std::string::npos);
    // Setting Sensitivity ends the override of that key alone; UnitCap still reads 12.
    EXPECT_EQ(Settings::GetInt(Keys::UnitCap, 5), 12);
    Settings::Clear();
}

TEST_F(CommandLine, ABadSettingValueIsOneLineWithStatusTwo) {
    TempDir dir;
    for (const std::string set : {"Sensitivity=nan", "Sensitivity=inf", "UnitCap=999999", "Difficulty=-7"}) {
        const RunResult r = RunGame("--headless --frames 1 --set " + set + " --data-dir " + dir.Path());
        EXPECT_EQ(r.status, 2) << set << "\n" << r.out;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the output begins with the message and nothing is printed ahead of it.
        EXPECT_EQ(r.out.rfind("quadrant: setting '", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("usage: quadrant"), std::string::npos) << r.out;
    }
}

// --- the output files: --record and --events -----------------------------------------------------

// What is at a path, as a test can tell it: the kind of entry itself (never what a link points to)
// and a regular file's bytes.
std::string Describe(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    if (S_ISLNK(st.st_mode)) return "link to " + std::filesystem::read_symlink(path).string();
    if (S_ISDIR(st.st_mode)) return "folder";
    if (S_ISFIFO(st.st_mode)) return "FIFO";
    if (S_ISCHR(st.st_mode))
        return "device " + std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
    if (S_ISREG(st.st_mode)) return "file: " + ReadFile(path);
    return "other";
}

// Both options refuse at once, with one line and status 2, a path where no file can be written or
// where writing would replace or write through something else; what is there stays as it was. A
// battle is flown, so that a replay would be written at its end.
TEST_F(CommandLine, RecordAndEventsRefuseAPathThatCannotTakeAFile) {
    struct Case {
        const char* what;
        std::function<bool(const TempDir&, const std::string&)> make;  // false: cannot be made here
        const char* reason;
    };
    const Case cases[] = {
        {"a missing folder", [](const TempDir&, const std::string&) { return true; }, "no such folder"},
        {"a folder",
         [](const TempDir&, const std::string& p) { return std::filesystem::create_directory(p); },
         "it is a folder"},
        {"a FIFO", [](const TempDir&, const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
         "it is not a regular file"},
        // The same device as /dev/full; making one needs the right to (a root run has it).
        {"a device",
         [](const TempDir&, const std::string& p) {
             return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0;
         },
         "it is not a regular file"},
        {"a link to a file",
         [](const TempDir& d, const std::string& p) {
             WriteFile(d.File("victim.txt"), "precious");
             std::filesystem::create_symlink(d.File("victim.txt"), p);
             return true;
         },
         "it is a link"},
        {"a dangling link",
         [](const TempDir& d, const std::string& p) {
             std::filesystem::create_symlink(d.File("nowhere.txt"), p);
             return true;
         },
         "it is a link"},
    };
    for (const char* option : {"--record", "--events"}) {
        for (const Case& c : cases) {
            // A new folder for each option and case keeps one row's leftovers, such as victim.txt,
            // from affecting the next.
            TempDir dir;
            // Only this row needs a path whose parent does not exist; its make function creates
            // nothing, so Describe gives "missing" both before and after.
            const std::string target =
                std::string(c.what) == "a missing folder" ? dir.File("no/such/out.qdr") : dir.File("out");
            // Making a device usually needs privileges, so a failure here skips this row and the
            // rest still run.
            if (!c.make(dir, target)) {
                std::printf("skipped %s %s: it cannot be made here\n", option, c.what);
                continue;
            }
            const std::string before = Describe(target);
            const RunResult r =
                RunGame("--headless --autopilot --scene MainGame --frames 20 --fixed-dt 0.02 --data-dir " +
                        dir.File("player") + " " + option + " " + target);
            const std::string what = std::string(option) + " to " + c.what + "\n" + r.out;
            EXPECT_EQ(r.status, 2) << what;
            // Exactly one newline means the reason stands alone, without the usage text that wrong
            // options bring.
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << what;
            EXPECT_NE(r.out.find("'" + target + "': " + c.reason), std::string::npos) << what;
            EXPECT_EQ(Describe(target), before) << what;
            if (std::filesystem::exists(dir.File("victim.txt"))) {
                EXPECT_EQ(ReadFile(dir.File("victim.txt")), "precious") << what;
            }
        }
    }
}

// A write to --record that fails when the battle is written (here a file-size limit of nothing, as
// a full disk would) ends the run with status 1 and one line about that file.
TEST_F(CommandLine, AFailedRecordEndsTheRunWithStatus1AndOneLine) {
    TempDir dir;
    const std::string target = dir.File("battle.qdr");
    // Going over a file-size limit normally kills the process with SIGXFSZ. Ignoring the signal,
    // which exec preserves, makes the write fail with an error the game can report. The order of
    // the redirections matters: stderr goes to the pipe first, then stdout alone is discarded.
    const std::string cmd =
        "trap '' XFSZ; ulimit -f 0; exec " + std::string(QUADRANT_BINARY) +
        " --headless --autopilot --scene MainGame --frames 20 --fixed-dt 0.02 --data-dir " +
        dir.File("player") + " --record " + target + " 2>&1 >/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("sh -c \"" + cmd + "\"").c_str(), "r"), pclose);
    ASSERT_NE(pipe, nullptr);
    std::string err;
    std::array<char, 512> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0)
        err.append(buf.data(), n);
    // The pipe was read to its end first, so the game cannot stall on a full pipe while pclose
    // waits for it. Releasing the pointer stops its deleter from closing the same stream a second
    // time.
    const int raw = pclose(pipe.release());
    ASSERT_TRUE(WIFEXITED(raw)) << err;
    EXPECT_EQ(WEXITSTATUS(raw), 1) << err;
    const std::string line = "quadrant: cannot write the replay to '" + target + "': ";
    size_t count = 0;
    // Counting the matches, rather than just finding one, catches a failure that is reported
    // twice. Other lines on stderr do not affect the count.
    for (size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << err;
    EXPECT_FALSE(std::filesystem::exists(target)) << err;
}

}  // namespace
}  // namespace qd::test
