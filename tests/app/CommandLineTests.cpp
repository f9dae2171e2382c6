// The command line and the run as a whole: options, one-line errors with exit status 2, setting
// overrides, and the summary line of a headless run.
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "RunGame.h"
#include "TestSupport.h"
#include "app/App.h"
#include "scenes/Scenes.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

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
    ASSERT_EQ(o.sets.size(), 2u);
    EXPECT_EQ(o.sets[1], (std::pair<std::string, std::string>{"Difficulty", "3"}));
    AppOptions defaults;
    ASSERT_TRUE(ParseCommandLine({}, &defaults, &error));
    EXPECT_EQ(defaults.scene, "MainMenu");
    EXPECT_TRUE(defaults.frameTimes.empty());
    AppOptions uneven;
    ASSERT_TRUE(ParseCommandLine({"--frame-times", "0.011,0.05,1"}, &uneven, &error)) << error;
    EXPECT_EQ(uneven.frameTimes, (std::vector<double>{0.011, 0.05, 1.0}));
}

TEST_F(CommandLine, WrongOptionsAreNamedInOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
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
        for (const char ch : error)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << error;
    }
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
    const Case cases[] = {
        {"UnitCap", "15", true},        {"Sensitivity", "0.25", true},  {"Infinite Ammo", "1", true},
        {"Difficulty", "3", true},      {"Volume", "0", true},          {"UseExplosions", "2", true},
        {"UnitCap", "5.5", false},      {"UnitCap", "lots", false},     {"Sensitivity", "fast", false},
        {"NoSuchKey", "1", false},      {"unitcap", "5", false},        {"Sensitivity", "nan", false},
        {"Sensitivity", "inf", false},  {"Sensitivity", "-inf", false}, {"Sensitivity", "3.4e38", false},
        {"Sensitivity", "1e99", false}, {"Sensitivity", "0.05", false}, {"UnitCap", "999999", false},
        {"UnitCap", "0", false},        {"Difficulty", "-7", false},    {"Difficulty", "4", false},
        {"Volume", "1.5", false},       {"HighScore", "-1", false},     {"Resolution", "7", false},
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
    EXPECT_EQ(Settings::GetInt("UnitCap", 0), 15);
    EXPECT_FLOAT_EQ(Settings::GetFloat("Sensitivity", 0), 0.25f);
    EXPECT_EQ(Settings::GetInt("Difficulty", 0), 3);
    Settings::Clear();
}

TEST_F(CommandLine, HeadlessRunPrintsTheSummaryLine) {
    TempDir dir;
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
    EXPECT_NE(text.find("int UnitCap=4\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Sensitivity"), std::string::npos) << text;
    EXPECT_NE(text.find("int HighScore=90\n"), std::string::npos) << text;
    // The player changing the setting in the menu stores the new value and ends the override.
    Settings::SetFloat(Keys::Sensitivity, 0.75f);
    ASSERT_TRUE(Settings::SaveNow());
    EXPECT_NE(ReadFile(dir.File("settings.txt")).find("float Sensitivity=0.75\n"), std::string::npos);
    EXPECT_EQ(Settings::GetInt(Keys::UnitCap, 5), 12);
    Settings::Clear();
}

TEST_F(CommandLine, ABadSettingValueIsOneLineWithStatusTwo) {
    TempDir dir;
    for (const std::string set : {"Sensitivity=nan", "Sensitivity=inf", "UnitCap=999999", "Difficulty=-7"}) {
        const RunResult r = RunGame("--headless --frames 1 --set " + set + " --data-dir " + dir.Path());
        EXPECT_EQ(r.status, 2) << set << "\n" << r.out;
        EXPECT_EQ(r.out.rfind("quadrant: setting '", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("usage: quadrant"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace qd::test
