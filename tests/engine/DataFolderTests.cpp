// The data folder as the game's copies share it: the replays folder is never written through a link
// out of the data folder, what a killed copy left there is tidied at start, and copies of the game
// running at once on one data folder lose none of each other's replays and never a higher score.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RunGame.h"
#include "TestSupport.h"
#include "platform/core/Log.h"
#include "platform/replay/ReplayFile.h"
#include "platform/replay/ReplayLibrary.h"
#include "platform/storage/Storage.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// Past the shortest battle the replays' list keeps (kShortestKept, 3 s).
constexpr const char* kBattle = "--headless --autopilot --scene MainGame --frames 160 --fixed-dt 0.02";

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `body` in `copies` child processes at once: each is started, then all are let go together,
// as copies of the game started side by side. True when every child exited with status 0.
bool RunCopies(int copies, const std::function<void(int)>& body) {
    int gate[2];
    if (::pipe(gate) != 0) return false;
    std::vector<pid_t> children;
    for (int i = 0; i < copies; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            while (::read(gate[0], &c, 1) < 0) {  // the gate opens when the parent closes it
            }
            body(i);
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        if (pid < 0) break;
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    bool ok = static_cast<int>(children.size()) == copies;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok;
}

// --- the replays folder ------------------------------------------------------------------------------

// `replays` a link to a folder outside the data folder: nothing is written there and none of its
// files is removed, with one line saying why; the battle is still recorded to --record.
TEST(ReplaysFolder, ALinkOutOfTheDataFolderIsNeverWrittenThrough) {
    TempDir dir;
    const std::string outside = dir.File("outside");
    std::filesystem::create_directories(outside);
    for (int i = 0; i < 15; ++i)
        WriteFile(outside + "/replay-20200101-0000" + (i < 10 ? "0" : "") + std::to_string(i) + "-01.qdr",
                  "someone else's " + std::to_string(i));
    const std::vector<std::string> before = Names(outside);
    std::filesystem::create_directories(dir.File("player"));
    std::filesystem::create_directory_symlink(outside, dir.File("player/replays"));
    const RunResult r = RunGame(std::string(kBattle) + " --data-dir " + dir.File("player") + " --record " +
                                dir.File("battle.qdr"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Names(outside), before) << r.out;
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(
            ReadFile(outside + "/replay-20200101-0000" + (i < 10 ? "0" : "") + std::to_string(i) + "-01.qdr"),
            "someone else's " + std::to_string(i));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("player/replays")));
    EXPECT_FALSE(ReadFile(dir.File("battle.qdr")).empty()) << r.out;
    const std::string line = "is not a folder of the data folder";
    size_t lines = 0;
    for (size_t at = r.out.find(line); at != std::string::npos; at = r.out.find(line, at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << r.out;
}

// A copy killed mid-write leaves a temporary file in replays, one killed between a replay's write
// and the pruning leaves eleven replays: the next start tidies both, before any battle.
TEST(ReplaysFolder, WhatAKilledCopyLeftIsTidiedAtStart) {
    TempDir dir;
    const std::string replays = dir.File("player/replays");
    std::filesystem::create_directories(replays);
    std::vector<std::string> kept;
    for (int i = 0; i < 11; ++i) {
        const std::string name =
            "replay-20260101-1200" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "-01.qdr";
        WriteFile(replays + "/" + name, "battle " + std::to_string(i));
        if (i > 0) kept.push_back(name);
    }
    WriteFile(replays + "/.quadrant-tmp-a1B2c3", "half a replay");
    WriteFile(replays + "/notes.txt", "the player's own");  // not the game's: left alone
    kept.push_back("notes.txt");
    const RunResult r = RunGame("--headless --frames 1 --data-dir " + dir.File("player"));
    EXPECT_EQ(r.status, 0) << r.out;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(replays), kept) << r.out;
}

// --- copies of the game at once -----------------------------------------------------------------------

// Three copies save a new high score each from the same start (the file read before any of them
// saved), the highest first and the lowest last: the file keeps the highest, with its own details.
TEST(SharedDataFolder, CopiesSavingAtOnceNeverLoseTheHigherScore) {
    TempDir dir;
    const std::string path = dir.File("settings.txt");
    WriteFile(path, "# Quadrant settings 1\nint HighScore=100\nint HighScoreDifficulty=1\nint UnitCap=4\n");
    Settings::Clear();  // no writer thread is running when the copies are made
    struct Copy {
        int score, difficulty, unitCap, cheats;
    };
    const Copy copies[] = {{1890, 3, 12, 0}, {965, 2, 5, 1}, {730, 1, 15, 0}};
    ASSERT_TRUE(RunCopies(3, [&](int i) {
        Log::SetQuiet(true);
        UseSettingRules();
        Settings::Open(path);
        ::usleep(static_cast<useconds_t>(i) * 100000);  // in order: the highest saves first
        Settings::SetInt(Keys::HighScore, copies[i].score);
        Settings::SetInt(Keys::HighScoreDifficulty, copies[i].difficulty);
        Settings::SetInt(Keys::HighScoreUnitCap, copies[i].unitCap);
        Settings::SetInt(Keys::HighScoreCheats, copies[i].cheats);
        Settings::SetInt(Keys::Difficulty, i + 1);  // an ordinary setting: the last save's
        EXPECT_TRUE(Settings::SaveNow());
        Settings::Clear();
    }));
    EXPECT_EQ(ReadFile(path),
              "# Quadrant settings 1\nint Difficulty=3\nint HighScore=1890\nint HighScoreCheats=0\n"
              "int HighScoreDifficulty=3\nint HighScoreUnitCap=12\nint UnitCap=4\n");
    // A lower score saved later by one copy alone changes nothing of the record either.
    UseSettingRules();
    Settings::Open(path);
    Settings::SetInt(Keys::HighScore, 1000);
    Settings::SetInt(Keys::HighScoreCheats, 1);
    ASSERT_TRUE(Settings::SaveNow());
    EXPECT_NE(ReadFile(path).find("int HighScore=1890\nint HighScoreCheats=0\n"), std::string::npos)
        << ReadFile(path);
    // And a higher one replaces it whole.
    Settings::SetInt(Keys::HighScore, 2000);
    Settings::SetInt(Keys::HighScoreCheats, 1);
    ASSERT_TRUE(Settings::SaveNow());
    EXPECT_NE(ReadFile(path).find("int HighScore=2000\nint HighScoreCheats=1\n"), std::string::npos)
        << ReadFile(path);
    Settings::Clear();
    Settings::SetValueRule(nullptr);
}

// Three copies each keep three battles begun in the same second, all at once: nine replays, each
// whole and each its own.
TEST(SharedDataFolder, CopiesKeepingReplaysAtOnceLoseNone) {
    TempDir dir;
    DataFolder::SetPath(dir.Path());
    constexpr int64_t kDate = 1766620800;
    ASSERT_TRUE(RunCopies(3, [&](int i) {
        for (int k = 0; k < 3; ++k) {
            const std::string bytes = "copy " + std::to_string(i) + " battle " + std::to_string(k);
            std::string path, error;
            EXPECT_TRUE(ReplayLibrary::Save(&path, kDate, bytes, &error)) << error;
            EXPECT_TRUE(ReplayLibrary::Save(&path, kDate, bytes + " to its end", &error)) << error;
        }
    }));
    std::vector<std::string> contents;
    for (const std::string& name : Names(dir.File("replays"))) {
        EXPECT_EQ(name.rfind("replay-20251225-000000-", 0), 0u) << name;
        contents.push_back(ReadFile(dir.File("replays/" + name)));
    }
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            expected.push_back("copy " + std::to_string(i) + " battle " + std::to_string(k) + " to its end");
    }
    EXPECT_EQ(contents, expected);
    DataFolder::SetPath(".");
}

// The same through the game itself: three copies started together, each flying a battle, keep three
// replays, each the battle its copy recorded.
TEST(SharedDataFolder, ThreeCopiesStartedTogetherKeepThreeReplays) {
    TempDir dir;
    std::filesystem::create_directories(dir.File("player"));
    ASSERT_TRUE(RunCopies(3, [&](int i) {
        const RunResult r =
            RunGame(std::string(kBattle) + " --seed " + std::to_string(i + 1) + " --data-dir " +
                    dir.File("player") + " --record " + dir.File("copy" + std::to_string(i) + ".qdr"));
        EXPECT_EQ(r.status, 0) << r.out;
    }));
    std::vector<std::string> kept, recorded;
    for (const std::string& name : Names(dir.File("player/replays")))
        kept.push_back(ReadFile(dir.File("player/replays/" + name)));
    for (int i = 0; i < 3; ++i)
        recorded.push_back(ReadFile(dir.File("copy" + std::to_string(i) + ".qdr")));
    std::sort(kept.begin(), kept.end());
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(kept, recorded);
}

}  // namespace
}  // namespace qd::test
