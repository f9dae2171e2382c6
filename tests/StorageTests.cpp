// Stored settings and data-folder files: values persist from one run to the next, a damaged file
// reads as defaults and is kept aside, saves are atomic, and lines split at every line-break style.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "platform/Storage.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

using StoredSettings = WorldTest;

// Reading falls back to the table's default without storing it, so a key that was only read stays
// absent and a later change of a default still reaches the player.
TEST_F(StoredSettings, EmptyStoreReadsTheTableDefaultsAndNeverWritesThemBack) {
    TempDir dir;
    Settings::Open(dir.File("settings.txt"));
    EXPECT_FLOAT_EQ(StoredFloat(Keys::Sensitivity), 0.5f);
    const std::pair<std::string_view, int> ints[] = {
        {Keys::UnitCap, 5},         {Keys::Difficulty, 1},
        {Keys::UseExplosions, 1},   {Keys::LowQualityExplosions, 0},
        {Keys::ShotHits, 1},        {Keys::ShowTrails, 1},
        {Keys::HighScore, 0},       {Keys::InfiniteAmmo, 0},
        {Keys::Invulnerability, 0},
    };
    for (const auto& [key, expected] : ints)
        EXPECT_EQ(StoredInt(key), expected) << key;
    for (const auto& k : kSettingKeys)
        EXPECT_FALSE(Settings::HasKey(k.key)) << k.key;
    // Neither opening a missing file nor reading from it creates one.
    EXPECT_FALSE(std::filesystem::exists(dir.File("settings.txt")));
}

TEST_F(StoredSettings, ValuesPersistFromOneRunToTheNext) {
    TempDir dir;
    const std::string path = dir.File("settings.txt");
    Settings::Open(path);
    Settings::SetInt(Keys::HighScore, 1250);
    Settings::SetFloat(Keys::Sensitivity, 0.1f);
    Settings::SetInt(Keys::InfiniteAmmo, 1);  // a key with a space in it
    ASSERT_TRUE(Settings::Save());
    Settings::Clear();
    EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 0);

    Settings::Open(path);  // the next run
    EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 1250);
    EXPECT_EQ(Settings::GetFloat(Keys::Sensitivity, 0.5f), 0.1f) << "floats read back exactly";
    EXPECT_EQ(Settings::GetInt(Keys::InfiniteAmmo, 0), 1);
    // A key read with the other type gives the default, as a missing key does.
    EXPECT_EQ(Settings::GetInt(Keys::Sensitivity, -7), -7);
    EXPECT_EQ(Settings::GetFloat(Keys::HighScore, 2.5f), 2.5f);
}

TEST_F(StoredSettings, DamagedFileReadsAsDefaultsWithOneWarningAndIsKeptAside) {
    const std::string damaged[] = {
        "# Quadrant settings 1\nint HighScore=12\nint UnitCap=abc\n",  // a value that is not a number
        "garbage\x01\x02 not a settings file",                         // not ours at all
        "# Quadrant settings 1\nint HighScore\n",                      // a line without a value
        "",                                                            // truncated to nothing
        "# Quadrant settings 1\nint HighScore=12\nint UnitC",          // cut off mid-line
    };
    for (const std::string& text : damaged) {
        TempDir dir;
        const std::string path = dir.File("settings.txt");
        WriteFile(path, text);
        Log::StartCapture();
        Settings::Open(path);
        int warnings = 0;
        for (const auto& e : Log::Captured())
            warnings += e.level == Log::Level::Warning;
        Log::StopCapture();
        EXPECT_EQ(warnings, 1) << text;
        EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 0) << text;
        EXPECT_EQ(ReadFile(path + ".damaged"), text) << "the damaged file is kept, byte for byte";
        // Saving now writes a fresh file and leaves the damaged copy alone.
        Settings::SetInt(Keys::UnitCap, 3);
        ASSERT_TRUE(Settings::Save());
        EXPECT_EQ(ReadFile(path + ".damaged"), text);
        Settings::Open(path);
        EXPECT_EQ(Settings::GetInt(Keys::UnitCap, 5), 3);
    }
}

TEST_F(StoredSettings, FailedSaveLeavesThePreviousFileWhole) {
    TempDir dir;
    const std::string path = dir.File("settings.txt");
    Settings::Open(path);
    Settings::SetInt(Keys::HighScore, 40);
    ASSERT_TRUE(Settings::Save());
    const std::string before = ReadFile(path);
    // The temporary file cannot be created when a directory sits in its place.
    std::filesystem::create_directory(path + ".tmp");
    Log::StartCapture();
    Settings::SetInt(Keys::HighScore, 41);
    EXPECT_FALSE(Settings::Save());
    Log::StopCapture();
    EXPECT_EQ(ReadFile(path), before);
    std::filesystem::remove(path + ".tmp");
    EXPECT_TRUE(Settings::Save());
    Settings::Open(path);
    EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 41);
}

TEST_F(StoredSettings, SavesLeaveNoTemporaryFileBehind) {
    TempDir dir;
    Settings::Open(dir.File("settings.txt"));
    for (int i = 0; i < 20; ++i) {
        Settings::SetInt(Keys::HighScore, i);
        ASSERT_TRUE(Settings::Save());
    }
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
        ++files;
        EXPECT_EQ(e.path().filename(), "settings.txt");
    }
    EXPECT_EQ(files, 1);
}

TEST(DataFolderFiles, ReadAllLinesSplitsAtEveryLineBreakStyle) {
    TempDir dir;
    const std::string path = dir.File("lines.txt");
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // CR followed by LF is one break, while LF followed by CR is two and leaves an empty line
    // between. A break at the end of the text adds no empty last line, so "a\nb\n" gives two
    // lines, and an empty file gives none.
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
        ASSERT_TRUE(DataFolder::WriteAllText(path, c.text));
        EXPECT_EQ(DataFolder::ReadAllLines(path), c.lines) << c.text;
    }
    EXPECT_TRUE(DataFolder::Exists(path));
    EXPECT_FALSE(DataFolder::Exists(dir.File("missing.txt")));
    // A missing file reads like an empty one; Exists is what tells them apart.
    EXPECT_TRUE(DataFolder::ReadAllLines(dir.File("missing.txt")).empty());
    // Writing does not create missing parent folders; it reports failure by returning false.
    EXPECT_FALSE(DataFolder::WriteAllText(dir.File("no/such/folder/file.txt"), "x"));
}

}  // namespace
}  // namespace qd::test
