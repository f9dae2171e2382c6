// Stored settings and data-folder files: values persist from one run to the next, damaged lines are
// dropped and the rest kept, saves are atomic and never follow a planted link, a failing disk is
// warned about once, special and huge files are not read, and lines split at every line-break style.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/storage/Storage.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

using StoredSettings = WorldTest;

TEST_F(StoredSettings, EmptyStoreReadsTheTableDefaultsAndNeverWritesThemBack) {
    TempDir dir;
    Settings::Open(dir.File("settings.txt"));
    EXPECT_FLOAT_EQ(StoredFloat(Keys::Sensitivity), 0.5f);
    // Each expected number is a table default that the Stored readers fall back on, because the
    // store was opened on a path with no file and holds nothing.
    const std::pair<std::string_view, int> ints[] = {
        {Keys::UnitCap, 5},         {Keys::Difficulty, 1},
        {Keys::UseExplosions, 1},   {Keys::LowQualityExplosions, 0},
        {Keys::ShotHits, 1},        {Keys::ShowTrails, 1},
        {Keys::HighScore, 0},       {Keys::InfiniteAmmo, 0},
        {Keys::Invulnerability, 0},
    };
    for (const auto& [key, expected] : ints)
        EXPECT_EQ(StoredInt(key), expected) << key;
    // The reads above must leave no trace. A default copied into the store would make HasKey true
    // here, and a later change to the table would then no longer reach that player.
    for (const auto& k : kSettingKeys)
        EXPECT_FALSE(Settings::HasKey(k.key)) << k.key;
    EXPECT_FALSE(std::filesystem::exists(dir.File("settings.txt")));
}

TEST_F(StoredSettings, ValuesPersistFromOneRunToTheNext) {
    TempDir dir;
    const std::string path = dir.File("settings.txt");
    Settings::Open(path);
    Settings::SetInt(Keys::HighScore, 1250);
    // 0.1 has no exact binary form, so the file must carry enough digits to parse back to the same
    // float. The check after reopening uses EXPECT_EQ, which allows no rounding, unlike
    // EXPECT_FLOAT_EQ.
    Settings::SetFloat(Keys::Sensitivity, 0.1f);
    Settings::SetInt(Keys::InfiniteAmmo, 1);  // a key with a space in it
    ASSERT_TRUE(Settings::SaveNow());
    // Emptying the store in memory makes the second half meaningful: once HighScore reads 0 here,
    // a later 1250 can only have come from the file.
    Settings::Clear();
    EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 0);

    Settings::Open(path);  // the next run
    EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 1250);
    EXPECT_EQ(Settings::GetFloat(Keys::Sensitivity, 0.5f), 0.1f) << "floats read back exactly";
    EXPECT_EQ(Settings::GetInt(Keys::InfiniteAmmo, 0), 1);
    // A key read with the other type gives the default, as a missing key does.
    EXPECT_EQ(Settings::GetInt(Keys::Sensitivity, -7), -7);
    // The fallbacks -7 and 2.5 match neither the stored values nor the table defaults, so a silent
    // conversion between int and float would show up as a different number.
    EXPECT_EQ(Settings::GetFloat(Keys::HighScore, 2.5f), 2.5f);
}

// The warnings logged while `body` runs.
template <class F>
std::vector<std::string> WarningsOf(F&& body) {
    Log::StartCapture();
    body();
    // Flushing while the capture is still on lets a save that was asked for finish first, so its
    // warning is counted for this body and not missed.
    Settings::Flush();
    std::vector<std::string> out;
    for (const auto& e : Log::Captured())
        if (e.level == Log::Level::Warning) out.push_back(e.text);
    Log::StopCapture();
    return out;
}

// Runs each test with SettingValueAllowed installed as the value rule, which the out-of-range
// cases such as UnitCap=999999 rely on. The rule is state shared through Settings, so it goes in
// after the base set-up and comes out before the base tear-down, and tests on the plain fixture
// run without it.
class StoredSettingsWithRanges : public StoredSettings {
  protected:
    void SetUp() override {
        StoredSettings::SetUp();
        Settings::SetValueRule(&SettingValueAllowed);
    }
    void TearDown() override {
        Settings::SetValueRule(nullptr);
        StoredSettings::TearDown();
    }
};

TEST_F(StoredSettingsWithRanges, DamagedLinesAreDroppedAndEveryGoodLineIsKept) {
    constexpr std::string_view kHeader = "# Quadrant settings 1\n";
    struct Case {
        // The whole content of the file, header included where there is one, since the line
        // numbers in the warnings count from the first line of the file.
        std::string text;
        int highScore;      // what the good line reads back as
        std::string named;  // in the one warning ("" for no warning)
    };
    const Case cases[] = {
        {std::string(kHeader) + "int HighScore=12\nint UnitCap=abc\n", 12, "line 3 'int UnitCap=abc'"},
        {std::string(kHeader) + "float Sensitivity=nan\nint HighScore=12\n", 12, "line 2"},
        {std::string(kHeader) + "float Sensitivity=inf\nint HighScore=12\n", 12, "Sensitivity=inf"},
        {std::string(kHeader) + "float Sensitivity=-inf\nint HighScore=12\n", 12, "Sensitivity=-inf"},
        {std::string(kHeader) + "float Sensitivity=3.4e38\nint HighScore=12\n", 12, "3.4e38"},
        {std::string(kHeader) + "float Volume=1e39\nint HighScore=12\n", 12, "Volume"},
        {std::string(kHeader) + "int UnitCap=999999\nint HighScore=12\n", 12, "UnitCap=999999"},
        {std::string(kHeader) + "int Difficulty=-7\nint HighScore=12\n", 12, "Difficulty=-7"},
        {std::string(kHeader) + "int Sensitivity=1\nint HighScore=12\n", 12, "int Sensitivity=1"},
        {std::string(kHeader) + "int HighScore\nint UnitCap=3\n", 0, "line 2 'int HighScore'"},
        {std::string(kHeader) + "int HighScore=12\nint UnitC", 12, "line 3 'int UnitC'"},
        {"garbage\x01\x02 not a settings file\nint HighScore=12\n", 12, "garbage\\x01\\x02"},
        {"int HighScore=12\n", 12, ""},  // a file that lost its header keeps its settings
        {std::string(kHeader) + "int UseExplosions=2\nint Future Key=4\nint HighScore=12\n", 12, ""},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps one case's ".damaged" copy from satisfying or failing
        // the next. The store itself is shared, so Open must also replace what it held: the case
        // expecting 0 comes after one that left 12 in memory.
        TempDir dir;
        const std::string path = dir.File("settings.txt");
        WriteFile(path, c.text);
        const auto warnings = WarningsOf([&] { Settings::Open(path); });
        EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), c.highScore) << c.text;
        // Cases without a warning must not produce a copy either. They stop here because the
        // checks below all concern a file that was found damaged.
        if (c.named.empty()) {
            EXPECT_TRUE(warnings.empty()) << c.text << (warnings.empty() ? "" : warnings[0]);
            EXPECT_FALSE(std::filesystem::exists(path + ".damaged")) << c.text;
            continue;
        }
        // ASSERT rather than EXPECT, because the lines below index warnings[0] and must not run on
        // an empty list.
        ASSERT_EQ(warnings.size(), 1u) << c.text;
        EXPECT_NE(warnings[0].find(c.named), std::string::npos) << warnings[0];
        // The warning quotes text from the file, so control bytes have to appear as visible
        // escapes and a line break must not split the log entry.
        EXPECT_EQ(warnings[0].find_first_of("\x01\x02\n"), std::string::npos) << "escaped: " << warnings[0];
        EXPECT_EQ(ReadFile(path + ".damaged"), c.text) << "the file as it was is kept, byte for byte";
        EXPECT_EQ(ReadFile(path), c.text) << "reading leaves the file alone";
        // No damaged value is ever in use: every key reads its default or a value in its range.
        EXPECT_EQ(StoredFloat(Keys::Sensitivity), 0.5f) << c.text;
        // UnitCap is 3 only in the case whose good line sets it; in the others the line is absent
        // or dropped and the default 5 shows through.
        EXPECT_EQ(StoredInt(Keys::UnitCap) == 3 || StoredInt(Keys::UnitCap) == 5, true) << c.text;
        EXPECT_EQ(StoredInt(Keys::Difficulty), 1) << c.text;
        // The next save writes the good lines and the change, and leaves the copy alone.
        Settings::SetInt(Keys::ShowTrails, 0);
        ASSERT_TRUE(Settings::SaveNow());
        EXPECT_EQ(ReadFile(path + ".damaged"), c.text);
        // Reopening proves the result from disk. ShowTrails is read with fallback 1, so the
        // expected 0 can only come from the saved line.
        Settings::Open(path);
        EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), c.highScore) << c.text;
        EXPECT_EQ(Settings::GetInt(Keys::ShowTrails, 1), 0) << c.text;
        // Each case that mentions Sensitivity gives it a bad value, so the key must be gone after
        // the save: neither the bad line nor a default is written in its place.
        EXPECT_FALSE(ReadFile(path).find("Sensitivity") != std::string::npos) << ReadFile(path);
    }
}

TEST_F(StoredSettingsWithRanges, KeysTheGameDoesNotKnowAndOddTogglesSurviveASave) {
    TempDir dir;
    const std::string path = dir.File("settings.txt");
    WriteFile(path, "# Quadrant settings 1\nint UseExplosions=2\nint Future Key=4\n");
    Settings::Open(path);
    Settings::SetInt(Keys::HighScore, 3);
    ASSERT_TRUE(Settings::SaveNow());
    // The saved lines are ordered by key name with the type word ignored, so "Future Key" comes
    // before "HighScore" and "UseExplosions". The toggle keeps its 2 and is not normalised to 1.
    EXPECT_EQ(ReadFile(path),
              "# Quadrant settings 1\nint Future Key=4\nint HighScore=3\nint UseExplosions=2\n");
}

TEST_F(StoredSettings, AnEmptyFileWarnsOnceAndReadsAsDefaults) {
    TempDir dir;
    const std::string path = dir.File("settings.txt");
    WriteFile(path, "");
    // A file of zero bytes counts as damage, unlike a file that lost only its header but still has
    // settings in it.
    EXPECT_EQ(WarningsOf([&] { Settings::Open(path); }).size(), 1u);
    EXPECT_EQ(StoredInt(Keys::UnitCap), 5);
}

TEST_F(StoredSettings, NonFiniteFloatsAreNeverStored) {
    TempDir dir;
    const std::string path = dir.File("settings.txt");
    Settings::Open(path);
    // 0.75 is exact in binary, so both the equality check and the text "0.75" in the file hold
    // without rounding.
    Settings::SetFloat(Keys::Sensitivity, 0.75f);
    // Two outcomes are checked for each bad value: Sensitivity already has a value and must keep
    // it, while Volume has none, so a refused SetRunFloat must not even create the key.
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        Settings::SetFloat(Keys::Sensitivity, bad);
        Settings::SetRunFloat(Keys::Volume, bad);
    }
    EXPECT_EQ(Settings::GetFloat(Keys::Sensitivity, 0.5f), 0.75f);
    EXPECT_FALSE(Settings::HasKey(Keys::Volume));
    ASSERT_TRUE(Settings::SaveNow());
    EXPECT_EQ(ReadFile(path), "# Quadrant settings 1\nfloat Sensitivity=0.75\n");
}

TEST_F(StoredSettings, FailedSaveLeavesThePreviousFileWholeAndTheValueIsWrittenLater) {
    TempDir dir;
    const std::string path = dir.File("settings.txt");
    Settings::Open(path);
    Settings::SetInt(Keys::HighScore, 40);
    ASSERT_TRUE(Settings::SaveNow());
    // The file as it stands with 40 in it, to compare byte for byte after the failed save.
    const std::string before = ReadFile(path);
    // Makes writes fail with the given errno until it is set back to 0. The switch outlives this
    // call, so it must be cleared before the save that is meant to succeed.
    Settings::FailWrites(ENOSPC);
    Settings::SetInt(Keys::HighScore, 41);
    const auto warnings = WarningsOf([] { EXPECT_FALSE(Settings::SaveNow()); });
    Settings::FailWrites(0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("could not save settings"), std::string::npos) << warnings[0];
    EXPECT_EQ(ReadFile(path), before);
    // The next save of any setting carries the value that could not be written.
    Settings::SetInt(Keys::UnitCap, 2);
    // 41 was never written but stayed in memory as an unsaved change, so this save, prompted by
    // UnitCap, has to carry both values.
    EXPECT_TRUE(Settings::SaveNow());
    Settings::Open(path);
    EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 41);
    EXPECT_EQ(Settings::GetInt(Keys::UnitCap, 0), 2);
}

TEST_F(StoredSettings, AFailingDiskIsWarnedAboutOncePerCause) {
    TempDir dir;
    Settings::Open(dir.File("settings.txt"));
    // Fails `count` saves in a row with one errno, changing HighScore each round so there is a
    // change to write, then lets writes work again.
    auto saveFailing = [](int count, int error) {
        Settings::FailWrites(error);
        for (int i = 0; i < count; ++i) {
            Settings::SetInt(Keys::HighScore, i);
            Settings::SaveNow();  // a kill past the record, many times in one match
        }
        Settings::FailWrites(0);
    };
    // The four counts trace the memory of the last cause: EROFS warns once in 20 tries, EROFS
    // again adds nothing, and ENOSPC is new and warns once. The successful save then forgets the
    // cause, so ENOSPC warns again. The order of these lines matters, since each count depends on
    // the ones before it.
    EXPECT_EQ(WarningsOf([&] { saveFailing(20, EROFS); }).size(), 1u) << "20 failed saves, one warning";
    EXPECT_EQ(WarningsOf([&] { saveFailing(3, EROFS); }).size(), 0u) << "the same cause again";
    EXPECT_EQ(WarningsOf([&] { saveFailing(3, ENOSPC); }).size(), 1u) << "a new cause";
    EXPECT_TRUE(Settings::SaveNow());
    EXPECT_EQ(WarningsOf([&] { saveFailing(2, ENOSPC); }).size(), 1u) << "failing again after a success";
}

TEST_F(StoredSettings, SavesLeaveNoTemporaryFileBehindAndStaleOnesAreRemoved) {
    TempDir dir;
    // The name has the form of the game's own temporary files, a fixed prefix and six characters,
    // which is what marks it as a leftover to remove.
    WriteFile(dir.File(".quadrant-tmp-Ab12Cd"), "left by a copy of the game killed mid-write");
    Settings::Open(dir.File("settings.txt"));
    for (int i = 0; i < 20; ++i) {
        Settings::SetInt(Keys::HighScore, i);
        // Save gives no result here, so the writes may still be pending when the loop ends. Flush
        // below must finish them before the folder is listed, and 19, the last of the 20 values,
        // must win.
        Settings::Save();
    }
    ASSERT_TRUE(Settings::Flush());
    int files = 0;
    // The name check catches any extra file and the count catches a missing settings.txt; together
    // they prove the folder holds exactly that one file.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        ++files;
        EXPECT_EQ(e.path().filename(), "settings.txt");
    }
    EXPECT_EQ(files, 1);
    Settings::Open(dir.File("settings.txt"));
    EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 19) << "the last value asked for is the one on disk";
}

TEST_F(StoredSettings, ASaveNeverWritesThroughALinkPlantedInTheFolder) {
    TempDir dir;
    const std::string victim = dir.File("victim.txt");
    WriteFile(victim, "precious");
    const std::string path = dir.File("settings.txt");
    // The old fixed temporary name, and every name a guess could give.
    std::filesystem::create_symlink(victim, path + ".tmp");
    // One name is the mkstemp-style template left unfilled, the other a simple guess. A save that
    // opened either by name without insisting on a new file would write into victim.txt.
    for (const char* name : {".quadrant-tmp-XXXXXX", ".quadrant-tmp-000000"})
        std::filesystem::create_symlink(victim, dir.File(name));
    Settings::Open(path);
    Settings::SetInt(Keys::HighScore, 5);
    ASSERT_TRUE(Settings::SaveNow());
    EXPECT_EQ(ReadFile(victim), "precious");
    // The link at ".tmp" is not one of the game's temporary names, so it must be neither used nor
    // cleaned away.
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".tmp"));
    EXPECT_EQ(ReadFile(path), "# Quadrant settings 1\nint HighScore=5\n");
}

TEST_F(StoredSettings, ASaveKeepsWhatAnotherCopyOfTheGameSavedMeanwhile) {
    TempDir dir;
    const std::string path = dir.File("settings.txt");
    Settings::Open(path);
    Settings::SetInt(Keys::UnitCap, 7);
    ASSERT_TRUE(Settings::SaveNow());
    // Another copy of the game, on the same folder, saves its own high score.
    WriteFile(path, "# Quadrant settings 1\nint HighScore=900\nint UnitCap=7\n");
    // At this point the file holds HighScore=900, which this copy has never seen. The save has to
    // start from the file as it is now and lay its own change over it; writing out only its own
    // memory would lose the 900.
    Settings::SetFloat(Keys::Sensitivity, 1.0f);
    ASSERT_TRUE(Settings::SaveNow());
    // Lines are sorted by key, not by type, which puts the float between the two ints, and 1.0f is
    // written as "1".
    EXPECT_EQ(ReadFile(path),
              "# Quadrant settings 1\nint HighScore=900\nfloat Sensitivity=1\nint UnitCap=7\n");
    // Should the file vanish, the next save writes everything this copy knows.
    std::filesystem::remove(path);
    Settings::SetInt(Keys::Difficulty, 2);
    ASSERT_TRUE(Settings::SaveNow());
    // HighScore=900 is absent because it lived only in the file: merging it into the earlier save
    // did not make it one of this copy's own values. UnitCap and Sensitivity, set here, return
    // although they had been saved before.
    EXPECT_EQ(ReadFile(path),
              "# Quadrant settings 1\nint Difficulty=2\nfloat Sensitivity=1\nint UnitCap=7\n");
}

TEST_F(StoredSettings, SpecialAndHugeFilesAreNotRead) {
    TempDir dir;
    struct Case {
        const char* name;
        // Puts the special file at the given path. An ASSERT inside one of these returns only from
        // the lambda, not from the test.
        std::function<void(const std::string&)> make;
        // Whether a ".damaged" file is expected beside the path: true only for the oversized
        // regular file, as the others have no content worth keeping.
        bool movedAside;
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
        {"a link to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         false},
        {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); }, false},
        {"a 2 MB file",
         [](const std::string& p) {
             // Grows to at least 2 << 20, which is 2,097,152 bytes. Each line is a valid
             // HighScore=1, so reading 0 later proves that nothing was taken from the file, not
             // even its first lines.
             std::string big = "# Quadrant settings 1\n";
             while (big.size() < 2u << 20)
                 big += "int HighScore=1\n";
             WriteFile(p, big);
         },
         true},
    };
    for (const Case& c : cases) {
        TempDir sub;
        const std::string path = sub.File("settings.txt");
        c.make(path);
        // An ordinary read would hang on two of these: opening a FIFO waits for a writer, and
        // /dev/zero never reaches its end.
        const auto warnings = WarningsOf([&] { Settings::Open(path); });  // returns: a FIFO never blocks
        EXPECT_EQ(warnings.size(), 1u) << c.name;
        EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 0) << c.name;
        EXPECT_EQ(std::filesystem::exists(path + ".damaged"), c.movedAside) << c.name;
        EXPECT_TRUE(DataFolder::ReadAllLines(path).empty()) << c.name;
    }
}

TEST(DataFolderFiles, ConcurrentWritersAlwaysLeaveOneWholeVersion) {
    TempDir dir;
    const std::string path = dir.File("shared.txt");
    // A complete first version must exist before the writers start, or the reader could find no
    // file and count that as torn.
    ASSERT_TRUE(DataFolder::WriteAllText(path, std::string(4096, 'a') + "\n"));
    std::vector<pid_t> writers;
    for (char mark : {'b', 'c', 'd'}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child works only on the file and leaves through _exit, which skips destructors and
        // exit handlers. A normal return would run the rest of the test in the child and let its
        // copy of TempDir clean up the shared folder.
        if (pid == 0) {
            const std::string text = std::string(4096, mark) + "\n";
            bool ok = true;
            // The write stands before "&& ok", so a failure does not short-circuit the later
            // rounds and all 200 writes are attempted.
            for (int i = 0; i < 200; ++i)
                ok = DataFolder::WriteAllText(path, text) && ok;
            ::_exit(ok ? 0 : 1);
        }
        writers.push_back(pid);
    }
    int torn = 0, reads = 0;
    // Keeps reading for as long as a writer is alive. With WNOHANG, waitpid returns 0 for a child
    // still running, its pid once when it has ended and -1 after that, so only live children add
    // to `running`.
    for (size_t running = writers.size(); running > 0;) {
        const std::string text = ReadFile(path);
        ++reads;
        // A whole version is 4096 copies of one letter and a newline, 4097 bytes, so the first
        // character unlike the first one sits at index 4096. A mix of two writers, say 100 b's
        // followed by c's, would give 100.
        if (text.size() != 4097 || text.find_first_not_of(text[0]) != 4096) ++torn;
        running = 0;
        for (pid_t pid : writers)
            running += ::waitpid(pid, nullptr, WNOHANG) == 0;
    }
    for (pid_t pid : writers) {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    size_t left = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        ++left;
        EXPECT_EQ(e.path().filename(), "shared.txt");
    }
    EXPECT_EQ(left, 1u) << "no temporary file left";
}

TEST(DataFolderFiles, ReadAllLinesSplitsAtEveryLineBreakStyle) {
    TempDir dir;
    const std::string path = dir.File("lines.txt");
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // CR LF counts as one break, so "a\r\n\r\nb" has one empty line in the middle. A break at the
    // very end does not open another line, an empty file gives no lines rather than one empty one,
    // and a last line without a break still counts.
    const Case cases[] = {
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR: two breaks
        {"", {}},
        {"only", {"only"}},
    };
    for (const Case& c : cases) {
        // The same path is overwritten for each case, and the text must reach the disk unchanged,
        // since translated line ends would make the cases alike.
        ASSERT_TRUE(DataFolder::WriteAllText(path, c.text));
        EXPECT_EQ(DataFolder::ReadAllLines(path), c.lines) << c.text;
    }
    EXPECT_TRUE(DataFolder::Exists(path));
    EXPECT_FALSE(DataFolder::Exists(dir.File("missing.txt")));
    EXPECT_TRUE(DataFolder::ReadAllLines(dir.File("missing.txt")).empty());
    // Missing parent folders are not created on the way; the write just fails.
    EXPECT_FALSE(DataFolder::WriteAllText(dir.File("no/such/folder/file.txt"), "x"));
}

// A link (to a file outside, or dangling), a FIFO or a folder planted where the game keeps a file is
// neither read, listed, nor written through or over: the write is refused with its reason and what
// was there stays as it was.
TEST(DataFolderFiles, NothingIsReadOrWrittenThroughALinkOrASpecialFile) {
    struct Case {
        const char* name;
        // Receives the outer folder, where link targets live, and the path inside "data" at which
        // to plant the entry.
        std::function<void(const TempDir&, const std::string&)> make;
        // The exact text expected both from WriteProblem and in the error of the refused write.
        const char* reason;
    };
    const Case cases[] = {
        {"a link to a file outside",
         [](const TempDir& d, const std::string& p) {
             std::filesystem::create_symlink(d.File("victim.txt"), p);
         },
         "it is a link"},
        {"a dangling link",
         [](const TempDir& d, const std::string& p) {
             // gone.txt is never created. The reason matches that of a link with a real target, so
             // the link itself has to be examined and not what it points to.
             std::filesystem::create_symlink(d.File("gone.txt"), p);
         },
         "it is a link"},
        {"a FIFO", [](const TempDir&, const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "it is not a regular file"},
        {"a folder", [](const TempDir&, const std::string& p) { std::filesystem::create_directory(p); },
         "it is a folder"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir.File("victim.txt"), "int HighScore=7\n");
        // The planted entry is alone in its own subfolder, so an empty listing means that it was
        // skipped; victim.txt, a regular file, stays outside that listing.
        std::filesystem::create_directory(dir.File("data"));
        const std::string path = dir.File("data/pad.ini");
        c.make(dir, path);
        // symlink_status looks at the entry itself, where status would follow a link. The type is
        // compared again after the refused write to show that the entry was not replaced.
        const auto kind = std::filesystem::symlink_status(path).type();
        // `bytes` starts non-empty so that the check below proves a failed ReadBytes clears its
        // output and leaves no old content for the caller.
        std::string bytes = "x", error;
        EXPECT_FALSE(DataFolder::Exists(path)) << c.name;
        EXPECT_FALSE(DataFolder::ReadBytes(path, 1024, &bytes)) << c.name;
        EXPECT_TRUE(bytes.empty()) << c.name;
        EXPECT_TRUE(DataFolder::ReadAllLines(path).empty()) << c.name;
        EXPECT_TRUE(DataFolder::ListFiles(dir.File("data")).empty()) << c.name;
        EXPECT_EQ(DataFolder::WriteProblem(path), c.reason) << c.name;
        EXPECT_FALSE(DataFolder::WriteAllText(path, "new", &error)) << c.name;
        EXPECT_EQ(error, c.reason) << c.name;
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), kind) << c.name;
        EXPECT_EQ(ReadFile(dir.File("victim.txt")), "int HighScore=7\n") << c.name;
    }
    TempDir dir;
    EXPECT_EQ(DataFolder::WriteProblem(dir.File("no/such/folder/file.txt")), "no such folder");
    // An empty reason means the write may go ahead, both for a name not yet in use and for an
    // existing regular file.
    EXPECT_EQ(DataFolder::WriteProblem(dir.File("fresh.txt")), "");
    WriteFile(dir.File("old.txt"), "old");
    EXPECT_EQ(DataFolder::WriteProblem(dir.File("old.txt")), "");
    std::string error;
    EXPECT_FALSE(DataFolder::WriteAllText(dir.File("no/such/folder/file.txt"), "x", &error));
    // For a missing folder the two calls differ in wording: WriteProblem says "no such folder",
    // while WriteAllText passes on the system's own text for ENOENT.
    EXPECT_EQ(error, std::strerror(ENOENT));
}

}  // namespace
}  // namespace qd::test
