// The match's event log: one JSON object per line with the game time and the event's type first,
// typed fields, strings escaped so that every line stays valid JSON, nothing written without a file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <new>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/Autopilot.h"
#include "platform/storage/Events.h"
#include "scenes/Scenes.h"
#include "ui/UserInterface.h"
#include "world/Vocabulary.h"

#include "CountAllocations.h"  // `allocations`: every allocation of this program, counted

namespace qd::test {
namespace {

// Splits on '\n' alone and reads in binary, so a stray '\r' or an invalid byte would reach the
// comparison unchanged. The newline that ends the last line adds no empty entry, so the size is
// the number of log lines. A file that can't be opened gives an empty vector, which is why callers
// check the size before they index.
std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The result includes the surrounding quotes, so an empty text gives two quote characters rather
// than nothing.
std::string Json(std::string_view text) {
    std::string out;
    Events::AppendJsonString(&out, text);
    return out;
}

class EventsTest : public WorldTest {
  protected:
    // The log is reached through static calls and so outlives a test. Closing it here keeps a test
    // that leaves its log open from passing it on to the next one. It also happens before the
    // world is torn down and before `dir`, a member, is destroyed.
    void TearDown() override {
        Events::Close();
        WorldTest::TearDown();
    }
    TempDir dir;
};

TEST_F(EventsTest, OneObjectPerLineWithTimeTypeAndTypedFields) {
    ASSERT_TRUE(Events::Open(dir.File("events.jsonl")));
    Frames(30, 0.05f);  // 1.5 s of game time
    const std::string name = "Drone";
    // One field for each kind of value: string, int, null, bool, float and 64-bit integer. 1 << 40
    // is 1099511627776, which would not survive a narrowing to 32 bits.
    Events::Emit("unit_destroyed", {{"unit", name},
                                    {"team", 1},
                                    {"killer_team", nullptr},
                                    {"by_player", false},
                                    {"start_health", 100.5f},
                                    {"total", int64_t{1} << 40}});
    Events::Emit("paused");
    // Widened to double, 0.1f is about 0.100000001490116, so a float formatted through the double
    // path would print a longer number than the 0.1 expected below.
    Events::Emit("score_changed", {{"points", -3}, {"ratio", 0.1}, {"fraction", 0.1f}});
    EXPECT_EQ(Events::LinesWritten(), 3u);
    const auto lines = ReadLines(dir.File("events.jsonl"));  // flushed per line: readable before Close
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "{\"t\":1.5000,\"type\":\"unit_destroyed\",\"unit\":\"Drone\",\"team\":1,\"killer_team\":null,"
              "\"by_player\":false,\"start_health\":100.5,\"total\":1099511627776}");
    EXPECT_EQ(lines[1], "{\"t\":1.5000,\"type\":\"paused\"}");
    // A float field prints as the shortest text of its single-precision value, a double as its own.
    EXPECT_EQ(lines[2],
              "{\"t\":1.5000,\"type\":\"score_changed\",\"points\":-3,\"ratio\":0.1,\"fraction\":0.1}");
}

TEST_F(EventsTest, AFieldOfCountsIsAnObjectOfWholeNumbers) {
    ASSERT_TRUE(Events::Open(dir.File("counts.jsonl")));
    const std::string quoted = "Dart \"Ace\"";
    // A count's name becomes a JSON key, so the quotes in the second one must come out escaped.
    // The third count needs 64 bits.
    const Events::Count kills[] = {{"Dart fighter", 3}, {quoted, 1}, {"Big", int64_t{1} << 40}};
    // The empty span must print as {}, neither null nor left out. No frame has run, so the time is
    // 0.0000.
    Events::Emit("match_ended", {{"kills", std::span<const Events::Count>(kills)},
                                 {"none", std::span<const Events::Count>()},
                                 {"shots", 9}});
    const auto lines = ReadLines(dir.File("counts.jsonl"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], R"({"t":0.0000,"type":"match_ended","kills":{"Dart fighter":3,"Dart \"Ace\"":1,)"
                        R"("Big":1099511627776},"none":{},"shots":9})");
}

TEST_F(EventsTest, StringsAreEscapedForJson) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"Enemy\nBuilder\n", "\"Enemy\\nBuilder\\n\""},
        {"tab\there\r", "\"tab\\there\\r\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1f\x7f\b\f", "\"\\u0001\\u001f\\u007f\\b\\f\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x80",
         "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x80\""},  // kept
        {"bad \xff byte", "\"bad \\ufffd byte\""},
        {"cut \xe2\x82", "\"cut \\ufffd\\ufffd\""},
        {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \\ufffd\\ufffd\\ufffd\""},
        {"", "\"\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Json(c.text), c.json) << c.text;

    // Keys and the type are escaped the same way, and a non-finite number becomes null.
    ASSERT_TRUE(Events::Open(dir.File("e.jsonl")));
    Events::Emit("odd\"type",
                 {{"k\ney", "v"}, {"nan", std::nan("")}, {"inf", std::numeric_limits<float>::infinity()}});
    const auto lines = ReadLines(dir.File("e.jsonl"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "{\"t\":0.0000,\"type\":\"odd\\\"type\",\"k\\ney\":\"v\",\"nan\":null,\"inf\":null}");
}

TEST_F(EventsTest, NothingIsWrittenWithoutAnOpenFile) {
    EXPECT_FALSE(Events::IsOpen());
    // Longer than a small-string buffer, so any copy of it made by Emit would go to the heap and
    // show in the count. It is built before the count is taken, so its own allocation stays out.
    const std::string builder = "Builder with a long name that would not fit a small string";
    const size_t before = allocations;
    for (int i = 0; i < 100; ++i)
        Events::Emit("unit_launched", {{"builder", builder}, {"team", 2}});
    EXPECT_EQ(allocations, before) << "no file: a no-op";

    ASSERT_TRUE(Events::Open(dir.File("a.jsonl")));
    Events::Emit("paused");
    Events::Close();
    Events::Emit("resumed");  // after Close: dropped
    EXPECT_EQ(ReadLines(dir.File("a.jsonl")).size(), 1u);

    // Opening again starts a fresh file.
    ASSERT_TRUE(Events::Open(dir.File("a.jsonl")));
    // Had the second Open appended, the file would hold the earlier "paused" line too and the size
    // check below would see two lines.
    Events::Emit("resumed");
    Events::Close();
    const auto lines = ReadLines(dir.File("a.jsonl"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"resumed\""), std::string::npos);
}

TEST_F(EventsTest, AWrittenEventAllocatesNothingOnceTheLineBufferHasGrown) {
    ASSERT_TRUE(Events::Open(dir.File("steady.jsonl")));
    const std::string unit = "Drone";
    auto emit = [&] {
        Events::Emit("unit_destroyed",
                     {{"unit", unit}, {"team", 2}, {"killer_team", 0}, {"by_player", true}, {"points", 100}});
    };
    // The first event may grow the line buffer, so it is emitted before the count is taken. The
    // later ones are identical, and the game time stands still, so no line needs more room.
    emit();
    const size_t before = allocations;
    for (int i = 0; i < 1000; ++i)
        emit();
    EXPECT_EQ(allocations, before);
    // Reading the file allocates, so this comes after the allocation check. The total is the
    // warm-up line plus 1000.
    EXPECT_EQ(ReadLines(dir.File("steady.jsonl")).size(), 1001u);
}

TEST_F(EventsTest, AnUnwritablePathIsRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(Events::Open(dir.File("no/such/folder/e.jsonl"), &error));
    EXPECT_FALSE(Events::IsOpen());
    EXPECT_NE(error.find("no/such/folder/e.jsonl"), std::string::npos) << error;
}

TEST(EventsCommandLine, UnwritableEventsFileExitsWithStatus2AndOneLine) {
    // popen captures only standard output, so 2>&1 brings the error text into the pipe too. The
    // newline count below therefore covers both streams. One frame bounds the run should the path
    // be accepted after all.
    const std::string cmd =
        std::string(QUADRANT_BINARY) + " --headless --frames 1 --events /nonexistent-folder/e.jsonl 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 2) << out;
    EXPECT_NE(out.find("/nonexistent-folder/e.jsonl"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

TEST_F(EventsTest, AFullDiskIsNoticedAndTheLaterLinesAreDropped) {
    // On Linux /dev/full opens normally and fails each write with "no space left", so the error
    // appears at the first Emit, not at Open. The line that failed is not counted in LinesWritten.
    ASSERT_TRUE(Events::Open("/dev/full"));
    EXPECT_FALSE(Events::WriteFailed());
    Events::Emit("paused", {{"score", 1}});
    EXPECT_TRUE(Events::WriteFailed());
    Events::Emit("resumed");
    EXPECT_EQ(Events::LinesWritten(), 0u);
    Events::Close();
    EXPECT_TRUE(Events::WriteFailed()) << "stays known after the log is closed, for the run's exit status";
    ASSERT_TRUE(Events::Open(dir.File("fresh.jsonl")));
    EXPECT_FALSE(Events::WriteFailed()) << "a new log starts clean";
    Events::Close();
}

// A disk that fills up during the run (here a file-size limit of nothing: a device such as /dev/full
// is refused at start, as the --record file is).
TEST(EventsCommandLine, AFullDiskEndsTheRunWithStatus1AndOneLine) {
    TempDir dir;
    const std::string log = dir.File("e.jsonl");
    // A file-size limit of 0 makes the first write to a regular file fail. By default that also
    // raises SIGXFSZ, which would kill the program; the ignored signal stays ignored across exec,
    // so the program sees a failed write instead. The order of the redirections matters: stderr
    // goes to the pipe first, then stdout alone is discarded.
    const std::string cmd = "sh -c \"trap '' XFSZ; ulimit -f 0; exec " + std::string(QUADRANT_BINARY) +
                            " --headless --frames 30 --fixed-dt 0.02 --data-dir " + dir.Path() +
                            " --events " + log + " 2>&1 >/dev/null\"";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string err;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        err.append(buf, n);
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(err.find("quadrant: cannot write the event log '" + log + "': "), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST(EventsCommandLine, AHeadlessRunLogsTheSceneItLoads) {
    TempDir dir;
    const std::string file = dir.File("run.jsonl");
    const std::string cmd = std::string(QUADRANT_BINARY) +
                            " --headless --frames 3 --fixed-dt 0.02 --data-dir " + dir.Path() + " --events " +
                            file + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const auto lines = ReadLines(file);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "{\"t\":0.0000,\"type\":\"scene_loaded\",\"scene\":\"MainMenu\"}");
}

// A default battle flown by the autopilot: launches and kills are logged, the times never go back,
// and the points of the score events add up to the score the HUD keeps.
TEST_F(EventsTest, ADefaultBattleLogsLaunchesKillsAndTheScore) {
    RegisterScenes();
    Random::Seed(3);
    // Opened before the scene loads, so that events emitted during loading are in the log as well.
    ASSERT_TRUE(Events::Open(dir.File("battle.jsonl")));
    ASSERT_TRUE(world().LoadSceneNow(Scenes::MainGame));
    Autopilot pilot;
    // Stops after 60 s of game time, at most about 3600 steps. The time-scale test is needed
    // because game time stands still at scale 0, and the loop would then never reach 60.
    while (world().TimeExact() < 60.0 && world().TimeScale() > 0.0f) {
        Input::BeginFrame();
        pilot.Frame();
        world().Step(1.0f / 60.0f);
    }
    const UserInterface* hud = world().FindWithTag(Tags::UserInterface)->GetComponent<UserInterface>();
    ASSERT_NE(hud, nullptr);
    const int score = hud->playerScore;
    Events::Close();

    std::map<std::string, int> counts;
    double lastTime = 0.0;
    int points = 0, playerKillPoints = 0;
    // Finds "key": in the line and reads the integer behind it; the 3 skips the two quotes and the
    // colon. For points that is 6 + 3 = 9 characters. A missing key counts as 0, and atoi stops at
    // the following comma or brace.
    auto number = [](const std::string& line, const std::string& key) {
        const size_t at = line.find("\"" + key + "\":");
        return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + key.size() + 3);
    };
    for (const std::string& line : ReadLines(dir.File("battle.jsonl"))) {
        // rfind from position 0 can match only at the start, so this is a prefix test. The prefix
        // is 5 characters long, which is where atof starts below.
        ASSERT_EQ(line.rfind("{\"t\":", 0), 0u) << line;
        ASSERT_EQ(line.back(), '}') << line;
        const double t = std::atof(line.c_str() + 5);
        EXPECT_GE(t, lastTime) << line;
        lastTime = t;
        // The 8 is the length of "type":" with its quotes, so the name runs from there to the next
        // quote.
        const size_t type = line.find("\"type\":\"") + 8;
        const std::string name = line.substr(type, line.find('"', type) - type);
        ++counts[name];
        if (name == "score_changed") points += number(line, "points");
        if ((name == "unit_destroyed" || name == "hardpoint_destroyed") &&
            line.find("\"by_player\":true") != std::string::npos)
            playerKillPoints += number(line, "points");
    }
    EXPECT_GT(counts["unit_launched"], 0);
    EXPECT_GT(counts["unit_destroyed"], 0);
    EXPECT_GT(score, 0) << "the autopilot scores in a minute of the default battle";
    // The score is checked from two sides: the sum of the score events, and the points on the
    // kills marked as the player's. A score change without an event breaks the first, and a kill
    // credited to the wrong side breaks the second.
    EXPECT_EQ(points, score);
    EXPECT_EQ(playerKillPoints, score);
}

}  // namespace
}  // namespace qd::test
