// The replay file: what is recorded per frame comes back exactly, an idle frame costs a byte, a frame
// allocates nothing once play is under way, damaged files (cut short, a byte changed, another
// version or build) are refused with a reason, the fuzzed reader never faults; the settings sandbox a
// replay plays in; the data folder's last ten replays.
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CountAllocations.h"
#include "TestSupport.h"
#include "platform/core/World.h"
#include "platform/replay/ReplayFile.h"
#include "platform/replay/ReplayLibrary.h"
#include "platform/storage/Storage.h"
#include "world/ReplayRules.h"

namespace qd::test {
namespace {

Replay::Header SomeHeader() {
    Replay::Header h;
    h.build = std::string(Replay::BuildId());
    h.scene = "OrbitalPlatform";
    h.date = 1766620800;
    h.randomState = 0x1234567890abcdefull;
    h.startTime = 12.25;
    h.startSteps = 700;
    h.startFrames = 702;
    h.timeScale = 1.0f;
    h.width = 640;
    h.height = 360;
    h.uiScale = 1.5f;
    h.settings = {
        {"UnitCap", false, 9, 0.0f}, {"Sensitivity", true, 0, 0.75f}, {"Invulnerability", false, 1, 0}};
    h.outcome = Replay::Outcome::Victory;
    h.score = 420;
    h.duration = 63.5;
    h.endsLeaving = true;
    return h;
}

// A frame of every kind of input: keys and axes, mouse, pad axes and buttons, touches, pads plugged
// in, and controls operated before and after the step.
std::vector<Replay::Frame> SomeFrames() {
    std::vector<Replay::Frame> frames;
    for (int i = 0; i < 240; ++i) {
        Replay::Frame f;
        f.dt = i % 7 == 0 ? 0.021f : 1.0f / 60.0f;
        Input::State& s = f.input;
        s.horizontal = static_cast<float>(i / 30 % 3 - 1);
        s.vertical = i > 100 ? 1.0f : 0.0f;
        s.mouseX = i % 5 == 0 ? 0.1f * static_cast<float>(i % 13) : 0.0f;
        s.mouseY = i % 11 == 0 ? -0.3f : 0.0f;
        s.joystickAxes[3] = i > 50 && i < 80 ? 0.5f : 0.0f;
        s.joystickButtons[19] = i % 40 < 3;
        s.joystickButtonsDown[19] = i % 40 == 0;
        s.fire1 = i % 9 < 4;
        s.fireBtn = i > 200;
        s.escapeDown = s.escape = i == 120;
        s.rightMouseDown = i == 33;
        s.nextTargetDown = i == 34;
        s.boostKey = i > 40 && i < 70;
        s.boostBtn = i > 190 && i < 230;
        s.cameraDown = i == 35 || i == 140;
        s.throttleStopDown = i == 36;
        s.lastAttackerDown = i == 37;
        s.mousePresent = i < 180;
        s.focusLost = i == 150;
        if (i > 60 && i < 90) s.touches.push_back({0, Vec2(100.0f + static_cast<float>(i), 80.0f)});
        if (i > 70 && i < 75) s.touches.push_back({1, Vec2(600.0f, 40.5f)});
        if (i >= 10) s.joystickNames = {"Pad One", ""};
        if (i == 120) {
            f.operations.push_back({Replay::Operation::Phase::BeforeStep, 0, "HUD/PauseButton", 0, 0.0f, 0,
                                    "", Vec2(1210.5f, 38.0f)});
            f.operations.push_back(
                {Replay::Operation::Phase::AfterStep, 3, "HUD/Field", 2, 0.0f, 0, "Big Comet"});
        }
        if (i == 121)
            f.operations.push_back({Replay::Operation::Phase::AfterStep, 1, "Throttle", 0, 0.625f, -3, ""});
        frames.push_back(std::move(f));
    }
    return frames;
}

std::string Encode(const std::vector<Replay::Frame>& frames, const Replay::Header& header = SomeHeader()) {
    Replay::Recorder r;
    for (const Replay::Frame& f : frames)
        r.Add(f.dt, f.input, f.operations);
    return r.Encode(header);
}

// The checksum made right again after a change, so that the change reaches the parts behind it.
void Reseal(std::string* file) {
    if (file->size() < 4) return;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(file->data()), static_cast<uInt>(file->size() - 4)));
    for (int i = 0; i < 4; ++i)
        (*file)[file->size() - 4 + static_cast<size_t>(i)] = static_cast<char>(crc >> (8 * i));
}

uint32_t Le32(const std::string& f, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(f[at + static_cast<size_t>(i)])) << (8 * i);
    return v;
}
void PutLe32(std::string* f, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        f->push_back(static_cast<char>(v >> (8 * i)));
}

// The file with its frame records (uncompressed) changed by `change`, packed and sealed again, as
// the file's layout has them: magic, version, header length, header, record lengths, records, CRC.
template <class Change>
std::string WithRecords(const std::string& file, Change change) {
    const size_t headerAt = 16;
    const size_t lengthsAt = headerAt + Le32(file, 12);
    std::string records(Le32(file, lengthsAt), '\0');
    uLongf size = records.size();
    if (uncompress(reinterpret_cast<Bytef*>(records.data()), &size,
                   reinterpret_cast<const Bytef*>(file.data() + lengthsAt + 8),
                   Le32(file, lengthsAt + 4)) != Z_OK)
        return file;
    change(&records);
    uLongf packedSize = compressBound(records.size());
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
             reinterpret_cast<const Bytef*>(records.data()), records.size());
    packed.resize(packedSize);
    std::string out = file.substr(0, lengthsAt);
    PutLe32(&out, static_cast<uint32_t>(records.size()));
    PutLe32(&out, static_cast<uint32_t>(packed.size()));
    out += packed;
    PutLe32(&out, 0);
    Reseal(&out);
    return out;
}

void ExpectSameInput(const Input::State& a, const Input::State& b, int frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(a.horizontal, b.horizontal);
    EXPECT_EQ(a.vertical, b.vertical);
    EXPECT_EQ(a.mouseX, b.mouseX);
    EXPECT_EQ(a.mouseY, b.mouseY);
    EXPECT_EQ(0, std::memcmp(a.joystickAxes, b.joystickAxes, sizeof a.joystickAxes));
    EXPECT_EQ(0, std::memcmp(a.joystickButtons, b.joystickButtons, sizeof a.joystickButtons));
    EXPECT_EQ(0, std::memcmp(a.joystickButtonsDown, b.joystickButtonsDown, sizeof a.joystickButtonsDown));
    EXPECT_EQ(a.fire1, b.fire1);
    EXPECT_EQ(a.fireBtn, b.fireBtn);
    EXPECT_EQ(a.escape, b.escape);
    EXPECT_EQ(a.escapeDown, b.escapeDown);
    EXPECT_EQ(a.rightMouseDown, b.rightMouseDown);
    EXPECT_EQ(a.nextTargetDown, b.nextTargetDown);
    EXPECT_EQ(a.boostKey, b.boostKey);
    EXPECT_EQ(a.boostBtn, b.boostBtn);
    EXPECT_EQ(a.cameraDown, b.cameraDown);
    EXPECT_EQ(a.throttleStopDown, b.throttleStopDown);
    EXPECT_EQ(a.lastAttackerDown, b.lastAttackerDown);
    EXPECT_EQ(a.mousePresent, b.mousePresent);
    EXPECT_EQ(a.focusLost, b.focusLost);
    ASSERT_EQ(a.touches.size(), b.touches.size());
    for (size_t i = 0; i < a.touches.size(); ++i) {
        EXPECT_EQ(a.touches[i].id, b.touches[i].id);
        EXPECT_EQ(a.touches[i].position, b.touches[i].position);
    }
    EXPECT_EQ(a.joystickNames, b.joystickNames);
}

TEST(ReplayFile, EveryFrameComesBackAsItWasRecorded) {
    const std::vector<Replay::Frame> frames = SomeFrames();
    const std::string file = Encode(frames);
    Replay::Reader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(file, &error)) << error;
    const Replay::Header& h = reader.GetHeader();
    const Replay::Header want = SomeHeader();
    EXPECT_EQ(h.build, want.build);
    EXPECT_EQ(h.scene, want.scene);
    EXPECT_EQ(h.date, want.date);
    EXPECT_EQ(h.randomState, want.randomState);
    EXPECT_EQ(h.startTime, want.startTime);
    EXPECT_EQ(h.startSteps, want.startSteps);
    EXPECT_EQ(h.startFrames, want.startFrames);
    EXPECT_EQ(h.width, 640);
    EXPECT_EQ(h.uiScale, 1.5f);
    ASSERT_EQ(h.settings.size(), 3u);
    EXPECT_EQ(h.settings[1].key, "Sensitivity");
    EXPECT_TRUE(h.settings[1].isFloat);
    EXPECT_EQ(h.settings[1].floatValue, 0.75f);
    EXPECT_EQ(h.settings[2].intValue, 1);
    EXPECT_EQ(h.outcome, Replay::Outcome::Victory);
    EXPECT_EQ(h.score, 420);
    EXPECT_EQ(h.frames, frames.size());
    EXPECT_EQ(h.duration, 63.5);
    EXPECT_TRUE(h.endsLeaving);

    Replay::Frame f;
    for (int pass = 0; pass < 2; ++pass) {  // and again from the start
        for (size_t i = 0; i < frames.size(); ++i) {
            ASSERT_TRUE(reader.Next(&f)) << i;
            EXPECT_EQ(f.dt, frames[i].dt) << i;
            ExpectSameInput(f.input, frames[i].input, static_cast<int>(i));
            ASSERT_EQ(f.operations.size(), frames[i].operations.size()) << i;
            for (size_t k = 0; k < f.operations.size(); ++k) {
                const Replay::Operation& a = f.operations[k];
                const Replay::Operation& b = frames[i].operations[k];
                EXPECT_EQ(a.phase, b.phase);
                EXPECT_EQ(a.kind, b.kind);
                EXPECT_EQ(a.path, b.path);
                EXPECT_EQ(a.ordinal, b.ordinal);
                EXPECT_EQ(a.point, b.point);
                EXPECT_EQ(a.number, b.number);
                EXPECT_EQ(a.index, b.index);
                EXPECT_EQ(a.text, b.text);
            }
        }
        EXPECT_FALSE(reader.Next(&f));
        EXPECT_EQ(reader.FramesRead(), frames.size());
        reader.Rewind();
    }
}

TEST(ReplayFile, TheAccountKeptWithTheOutcomeComesBackAndAHeaderWithoutOneIsAsBefore) {
    Replay::Header with = SomeHeader();
    with.tallies = {
        {"shots", 240}, {"kill:Dart fighter", 8}, {"damage_taken", -3}, {"cause:Flew into the sun", 1}};
    const std::string file = Encode(SomeFrames(), with);
    Replay::Reader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(file, &error)) << error;
    EXPECT_EQ(reader.GetHeader().tallies, with.tallies);
    Replay::Header listed;
    ASSERT_TRUE(Replay::Reader::ReadHeader(file, &listed, &error)) << error;
    EXPECT_EQ(listed.tallies, with.tallies) << "the list of replays reads them too";

    // A header that keeps none is the bytes a build before the account wrote, and reads as before:
    // the block is the header's end, written only when there is one.
    const std::string without = Encode(SomeFrames());
    ASSERT_TRUE(reader.Open(without, &error)) << error;
    EXPECT_TRUE(reader.GetHeader().tallies.empty());
    EXPECT_GT(file.size(), without.size());
    // An empty block is not one the recorder writes: refused.
    std::string emptied = without;
    // The header's length sits after the magic and the version; its last byte is endsLeaving.
    const uint32_t headerSize = Le32(emptied, 12);
    emptied.insert(16 + headerSize, 1, '\0');
    for (int i = 0; i < 4; ++i)
        emptied[12 + static_cast<size_t>(i)] = static_cast<char>((headerSize + 1) >> (8 * i));
    Reseal(&emptied);
    EXPECT_FALSE(reader.Open(emptied, &error));
    EXPECT_NE(error.find("header"), std::string::npos) << error;
}

TEST(ReplayFile, AnIdleFrameIsOneByteAndAFrameAllocatesNothingOncePlayIsUnderWay) {
    Replay::Recorder r;
    Input::State s;
    s.touches.reserve(4);
    s.joystickNames = {"Pad"};
    r.Add(1.0f / 60.0f, s, {});
    const size_t first = r.RecordBytes();
    for (int i = 0; i < 600; ++i)
        r.Add(1.0f / 60.0f, s, {});
    EXPECT_EQ(r.RecordBytes() - first, 600u);

    // Busy play: the mouse moving, a thumb on the screen, fire held and let go, a varying frame time.
    const size_t before = allocations;
    for (int i = 0; i < 20000; ++i) {
        s.mouseX = 0.1f * static_cast<float>(i % 17);
        s.fire1 = i % 3 == 0;
        s.touches.clear();
        if (i % 50 < 25) s.touches.push_back({0, Vec2(static_cast<float>(i % 300), 50.0f)});
        r.Add(i % 2 ? 0.016f : 0.017f, s, {});
    }
    EXPECT_EQ(allocations, before);
    EXPECT_EQ(r.Frames(), 20601u);
}

TEST(ReplayFile, DamagedOrForeignFilesAreRefusedWithAReason) {
    const std::string good = Encode(SomeFrames());
    struct Case {
        const char* what;
        std::string file;
        const char* mentions;
    };
    std::string cut = good.substr(0, good.size() - 1);
    std::string flippedHeader = good;
    flippedHeader[20] ^= 0x10;
    std::string flippedFrames = good;
    flippedFrames[good.size() - 30] ^= 0x01;
    std::string flippedChecksum = good;
    flippedChecksum[good.size() - 1] ^= 0x80;
    std::string otherVersion = good;
    otherVersion[8] = 9;
    Reseal(&otherVersion);
    Replay::Header foreign = SomeHeader();
    foreign.build = "linux-x86_64-gnu12-release-0000000000000000";
    std::string lengthsWrong = good;
    lengthsWrong[good.size() - 8] ^= 0x01;  // the compressed length
    Reseal(&lengthsWrong);
    const Case cases[] = {
        {"cut short", cut, "damaged"},
        {"a byte of the header changed", flippedHeader, "checksum"},
        {"a byte of the frames changed", flippedFrames, "checksum"},
        {"the checksum changed", flippedChecksum, "checksum"},
        {"another format version", otherVersion, "format version 9"},
        {"another build", Encode(SomeFrames(), foreign), "another build"},
        {"lengths that do not add up", lengthsWrong, "damaged"},
        {"not a replay", "# Quadrant settings 1\nint UnitCap=5\n", "not a replay"},
        {"empty", "", "not a replay"},
    };
    for (const Case& c : cases) {
        Replay::Reader reader;
        std::string error;
        EXPECT_FALSE(reader.Open(c.file, &error)) << c.what;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        Replay::Frame f;
        EXPECT_FALSE(reader.Next(&f)) << c.what;  // a refused file holds nothing
    }
    // The menu lists another build's replay (its header reads) but cannot play it.
    Replay::Header h;
    std::string error;
    EXPECT_TRUE(Replay::Reader::ReadHeader(Encode(SomeFrames(), foreign), &h, &error)) << error;
}

TEST(ReplayFile, EveryCutAndEveryChangedByteIsRefused) {
    std::vector<Replay::Frame> frames = SomeFrames();
    frames.resize(40);
    const std::string good = Encode(frames);
    Replay::Reader reader;
    std::string error;
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(reader.Open(good.substr(0, n), &error)) << "cut at " << n;
    for (size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ (1 << (at % 8)));
        EXPECT_FALSE(reader.Open(bad, &error)) << "byte " << at;
    }
    EXPECT_TRUE(reader.Open(good, &error)) << error;
}

// Mutated files, many with the checksum made right again so that the damage reaches the header and
// frame parsers: the reader refuses or reads them, and never faults (the sanitizer build watches).
TEST(ReplayFile, FuzzedFilesNeverFaultTheReader) {
    const std::string good = Encode(SomeFrames());
    std::mt19937 rng(20261225);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    int read = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string f = good;
        switch (round % 5) {
            case 0:  // a few bytes anywhere
                for (int k = 0, n = 1 + static_cast<int>(pick(4)); k < n; ++k)
                    f[pick(f.size())] = static_cast<char>(rng());
                break;
            case 1:  // cut anywhere
                f.resize(pick(f.size()));
                break;
            case 2:  // bytes inserted or removed
                if (rng() % 2)
                    f.insert(pick(f.size()), std::string(1 + pick(8), static_cast<char>(rng())));
                else
                    f.erase(pick(f.size()), 1 + pick(8));
                break;
            case 3:  // a length or count set to an extreme
                for (size_t k = 0; k < 4; ++k)
                    f[std::min(f.size() - 1, 12 + pick(f.size() - 12))] = static_cast<char>(0xff);
                break;
            default:  // the frame records themselves changed, then packed and sealed as a whole file
                f = WithRecords(good, [&](std::string* r) {
                    for (int k = 0, n = 1 + static_cast<int>(pick(3)); k < n; ++k)
                        (*r)[pick(r->size())] = static_cast<char>(rng());
                    if (rng() % 4 == 0) r->resize(pick(r->size()));
                });
                break;
        }
        if (round % 5 != 4 && round % 2) Reseal(&f);
        Replay::Reader reader;
        std::string error;
        Replay::Header h;
        Replay::Reader::ReadHeader(f, &h, &error);
        if (!reader.Open(f, &error)) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ++read;
        Replay::Frame frame;
        uint32_t n = 0;
        while (reader.Next(&frame))
            ++n;
        EXPECT_EQ(n, reader.GetHeader().frames);
    }
    RecordProperty("readable", read);
    EXPECT_GT(read, 0);  // some damage still decodes (a changed value): those frames play to the end
}

// --- values the game could not have recorded ------------------------------------------------------

// The game's own rule for headers, in force for one test.
struct GameRules {
    GameRules() { InstallReplayRules(); }
    ~GameRules() { Replay::SetHeaderRule(nullptr); }
};

// A one-line reason says what is wrong, and nothing of the file reaches the terminal unescaped.
void ExpectOneCleanLine(const std::string& error, const std::string& what) {
    EXPECT_FALSE(error.empty()) << what;
    for (char ch : error)
        EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) << what << ": " << error;
}

TEST(ReplayFile, AValueTheGameCouldNotHaveRecordedIsRefusedSayingWhich) {
    GameRules rules;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    using HeaderChange = std::function<void(Replay::Header*)>;
    auto setting = [](const char* key, bool isFloat, int i, float f) {
        return HeaderChange([=](Replay::Header* h) { h->settings.push_back({key, isFloat, i, f}); });
    };
    struct HeaderCase {
        const char* what;
        HeaderChange change;
        const char* mentions;
    };
    const HeaderCase headers[] = {
        {"a time scale of infinity", [&](Replay::Header* h) { h->timeScale = inf; }, "its time scale is inf"},
        {"a time scale of 1e30", [](Replay::Header* h) { h->timeScale = 1e30f; }, "its time scale is 1e+30"},
        {"a time scale of NaN", [&](Replay::Header* h) { h->timeScale = nan; }, "its time scale is nan"},
        {"a time scale of -1", [](Replay::Header* h) { h->timeScale = -1.0f; }, "its time scale is -1"},
        {"a start time of 1e300", [](Replay::Header* h) { h->startTime = 1e300; },
         "its start time is 1e+300"},
        {"a start time of NaN", [&](Replay::Header* h) { h->startTime = nan; }, "its start time is nan"},
        {"a negative start time", [](Replay::Header* h) { h->startTime = -22000.0; },
         "its start time is -22000"},
        {"a view scale of 0", [](Replay::Header* h) { h->uiScale = 0.0f; }, "its view scale is 0"},
        {"a view scale of 1e30", [](Replay::Header* h) { h->uiScale = 1e30f; }, "its view scale is 1e+30"},
        {"a length of NaN", [&](Replay::Header* h) { h->duration = nan; }, "its length is nan"},
        {"UnitCap 1e6", setting("UnitCap", false, 1000000, 0),
         "'UnitCap' is 1000000, not a whole number from 1 to 15"},
        {"UnitCap -5", setting("UnitCap", false, -5, 0), "'UnitCap' is -5"},
        {"UnitCap as a fraction", setting("UnitCap", true, 0, 5.0f), "'UnitCap' is 5 (a fraction)"},
        {"Difficulty 99", setting("Difficulty", false, 99, 0),
         "'Difficulty' is 99, not a whole number from 1 to 3"},
        {"Difficulty INT_MIN", setting("Difficulty", false, INT32_MIN, 0), "'Difficulty' is -2147483648"},
        {"Sensitivity 1e30", setting("Sensitivity", true, 0, 1e30f),
         "'Sensitivity' is 1e+30, not a number from 0.1 to 1.5"},
        {"Sensitivity NaN", setting("Sensitivity", true, 0, nan), "'Sensitivity' is nan"},
        {"HUD scale 0", setting("HUD scale", true, 0, 0.0f), "'HUD scale' is 0"},
        {"HUD scale -1", setting("HUD scale", true, 0, -1.0f), "'HUD scale' is -1"},
        {"HUD scale 1e30", setting("HUD scale", true, 0, 1e30f), "'HUD scale' is 1e+30"},
        {"the device's volume", setting("Volume", true, 0, 0.5f), "'Volume' is not one a battle reads"},
        {"a setting the game does not know", setting("Gravity\n", false, 1, 0), "'Gravity\\n' is not one"},
        {"an unknown scene", [](Replay::Header* h) { h->scene = "Nowhere"; },
         "its scene 'Nowhere' is not one"},
        {"no scene", [](Replay::Header* h) { h->scene.clear(); }, "its scene '' is not one"},
        {"the menu", [](Replay::Header* h) { h->scene = "MainMenu"; }, "its scene 'MainMenu'"},
        {"a scene with a terminal escape", [](Replay::Header* h) { h->scene = "Main\x1b[2J"; },
         "'Main\\x1b[2J'"},
    };
    for (const HeaderCase& c : headers) {
        Replay::Header h = SomeHeader();
        c.change(&h);
        const std::string file = Encode(SomeFrames(), h);
        Replay::Reader reader;
        std::string error;
        EXPECT_FALSE(reader.Open(file, &error)) << c.what;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
        ExpectOneCleanLine(error, c.what);
        // The menu lists it as damaged, with the same reason.
        Replay::Header listed;
        std::string listError;
        EXPECT_FALSE(Replay::Reader::ReadHeader(file, &listed, &listError)) << c.what;
        EXPECT_EQ(listError, error) << c.what;
    }

    using FrameChange = std::function<void(Replay::Frame*)>;
    struct FrameCase {
        const char* what;
        FrameChange change;
        const char* mentions;
    };
    const FrameCase frames[] = {
        {"a frame time of infinity", [&](Replay::Frame* f) { f->dt = inf; }, "frame 31's time is inf"},
        {"a frame time of 1e30", [](Replay::Frame* f) { f->dt = 1e30f; }, "frame 31's time is 1e+30"},
        {"a frame time of NaN", [&](Replay::Frame* f) { f->dt = nan; }, "frame 31's time is nan"},
        {"a frame time of -1", [](Replay::Frame* f) { f->dt = -1.0f; }, "frame 31's time is -1"},
        {"a frame time over the cap", [](Replay::Frame* f) { f->dt = 0.2f; },
         "frame 31's time is 0.2, not a number from 0 to 0.1"},
        {"a horizontal axis of NaN", [&](Replay::Frame* f) { f->input.horizontal = nan; },
         "frame 31's horizontal axis is nan"},
        {"a vertical axis of infinity", [&](Replay::Frame* f) { f->input.vertical = -inf; },
         "vertical axis is -inf"},
        {"a mouse movement of infinity", [&](Replay::Frame* f) { f->input.mouseX = inf; },
         "mouse movement is inf"},
        {"a mouse movement of NaN", [&](Replay::Frame* f) { f->input.mouseY = nan; },
         "mouse movement is nan"},
        {"a joystick axis of NaN", [&](Replay::Frame* f) { f->input.joystickAxes[5] = nan; },
         "joystick axis is nan"},
        {"a touch at infinity",
         [&](Replay::Frame* f) {
             f->input.touches.push_back({3, Vec2(inf, 1.0f)});
         },
         "touch position is inf"},
        {"a slider set to NaN",
         [&](Replay::Frame* f) {
             f->operations.push_back({Replay::Operation::Phase::AfterStep, 1, "Throttle", 0, nan, 0, ""});
         },
         "control's value is nan"},
    };
    for (const FrameCase& c : frames) {
        std::vector<Replay::Frame> all = SomeFrames();
        c.change(&all[30]);
        Replay::Reader reader;
        std::string error;
        EXPECT_FALSE(reader.Open(Encode(all), &error)) << c.what;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
        ExpectOneCleanLine(error, c.what);
    }

    // The longest frame live play steps, a frame of no time, and every setting at the ends of its
    // range are what the game records: they play.
    std::vector<Replay::Frame> edges = SomeFrames();
    edges[3].dt = World::CappedFrameTime(5.0);
    edges[4].dt = 0.0f;
    Replay::Header h = SomeHeader();
    h.timeScale = 0.0f;
    h.settings = {{"UnitCap", false, 15, 0},
                  {"Difficulty", false, 1, 0},
                  {"Sensitivity", true, 0, 1.5f},
                  {"HUD scale", true, 0, 0.75f},
                  {"Invulnerability", false, INT32_MIN, 0}};
    Replay::Reader reader;
    std::string error;
    EXPECT_TRUE(reader.Open(Encode(edges, h), &error)) << error;
}

TEST(ReplayFile, AnotherBuildsNameIsQuotedEscaped) {
    Replay::Header h = SomeHeader();
    h.build = "other\nquadrant: scene=MainGame frames=1 time=0.000\x1b[2J";
    Replay::Reader reader;
    std::string error;
    EXPECT_FALSE(reader.Open(Encode(SomeFrames(), h), &error));
    EXPECT_NE(error.find("another build of the game (other\\nquadrant: scene=MainGame"), std::string::npos)
        << error;
    EXPECT_NE(error.find("\\x1b[2J"), std::string::npos) << error;
    ExpectOneCleanLine(error, "another build");
}

// The file rebuilt with its frame count and record length claimed as given, `idle` idle frames (a
// byte each) after its own, packed at `level`, and sealed again.
struct Claim {
    std::optional<uint64_t> frames;       // the header's frame count (else the true one)
    std::optional<uint32_t> recordBytes;  // the record length (else the true one)
    size_t idle = 0;
    int level = Z_BEST_SPEED;
};
std::string Claiming(const std::string& file, const Claim& c) {
    const size_t headerAt = 16;
    const size_t headerSize = Le32(file, 12);
    std::string header = file.substr(headerAt, headerSize);
    const size_t lengthsAt = headerAt + headerSize;
    std::string records(Le32(file, lengthsAt), '\0');
    uLongf size = records.size();
    uncompress(reinterpret_cast<Bytef*>(records.data()), &size,
               reinterpret_cast<const Bytef*>(file.data() + lengthsAt + 8), Le32(file, lengthsAt + 4));
    records.append(c.idle, '\0');
    // The header ends with the frame count (a varint), the length (8 bytes) and the leaving flag.
    size_t varEnd = header.size() - 9, varAt = varEnd - 1;
    while (static_cast<unsigned char>(header[varAt - 1]) & 0x80)
        --varAt;
    uint64_t frames = 0;
    for (size_t i = varEnd; i-- > varAt;)
        frames = (frames << 7) | (static_cast<unsigned char>(header[i]) & 0x7f);
    frames = c.frames.value_or(frames + c.idle);
    std::string var;
    for (uint64_t v = frames; v >= 0x80; v >>= 7)
        var.push_back(static_cast<char>((v & 0x7f) | 0x80));
    var.push_back(static_cast<char>(frames >> (7 * var.size())));
    header.replace(varAt, varEnd - varAt, var);
    uLongf packedSize = compressBound(records.size());
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(records.data()), records.size(), c.level);
    packed.resize(packedSize);
    std::string out = file.substr(0, 12);
    PutLe32(&out, static_cast<uint32_t>(header.size()));
    out += header;
    PutLe32(&out, c.recordBytes.value_or(static_cast<uint32_t>(records.size())));
    PutLe32(&out, static_cast<uint32_t>(packed.size()));
    out += packed;
    PutLe32(&out, 0);
    Reseal(&out);
    return out;
}

TEST(ReplayFile, ClaimsBeyondWhatTheFileCanHoldAreRefusedBeforeAllocating) {
    const std::string good = Encode(SomeFrames());
    Replay::Reader reader;
    std::string error;
    Replay::Header h;
    // Rebuilt as it was, the file plays: the crafting itself changes nothing.
    ASSERT_TRUE(reader.Open(Claiming(good, {}), &error)) << error;

    // Three million idle frames as the recorder packs them play; packed as tightly as deflate can
    // (far past what the recorder ever makes), they are refused unread, listing included.
    const size_t idle = 3u << 20;
    EXPECT_TRUE(reader.Open(Claiming(good, {std::nullopt, std::nullopt, idle, Z_BEST_SPEED}), &error))
        << error;
    EXPECT_EQ(reader.GetHeader().frames, idle + 240);
    reader = Replay::Reader();
    const std::string tight = Claiming(good, {std::nullopt, std::nullopt, idle, Z_BEST_COMPRESSION});
    largestAllocation = 0;
    EXPECT_FALSE(reader.Open(tight, &error));
    EXPECT_NE(error.find("packed bytes can hold"), std::string::npos) << error;
    EXPECT_LT(largestAllocation, 1u << 20);
    EXPECT_FALSE(Replay::Reader::ReadHeader(tight, &h, &error));

    // More frames than record bytes: every frame is at least a byte.
    const std::string many = Claiming(good, {268435456, std::nullopt, 0, Z_BEST_SPEED});
    EXPECT_FALSE(Replay::Reader::ReadHeader(many, &h, &error)) << "listed as playable";
    EXPECT_NE(error.find("it claims 268435456 frames in"), std::string::npos) << error;
    EXPECT_FALSE(reader.Open(many, &error));

    // A record length claimed far beyond what its packed bytes unpack to is refused, having
    // allocated only what came out of them.
    const std::string padded = Claiming(good, {std::nullopt, std::nullopt, 100000, Z_NO_COMPRESSION});
    const std::string inflated = Claiming(good, {std::nullopt, 40u << 20, 100000, Z_NO_COMPRESSION});
    EXPECT_TRUE(reader.Open(padded, &error)) << error;
    reader = Replay::Reader();
    largestAllocation = 0;
    EXPECT_FALSE(reader.Open(inflated, &error));
    EXPECT_NE(error.find("do not unpack"), std::string::npos) << error;
    EXPECT_LT(largestAllocation, 4u << 20);
    const std::string claimed = Claiming(good, {std::nullopt, 190u << 20, 100000, Z_NO_COMPRESSION});
    largestAllocation = 0;
    EXPECT_FALSE(reader.Open(claimed, &error));
    EXPECT_NE(error.find("packed bytes can hold"), std::string::npos) << error;
    EXPECT_LT(largestAllocation, 1u << 20);
}

// --- the sandbox a replay plays in ---------------------------------------------------------------

TEST(ReplaySandbox, NothingSetDuringAReplayIsStoredAndEverythingComesBack) {
    Log::SetQuiet(true);
    TempDir dir;
    const std::string path = dir.File("settings.txt");
    Settings::Open(path);
    Settings::SetInt("HighScore", 300);
    Settings::SetFloat("Sensitivity", 0.9f);
    ASSERT_TRUE(Settings::SaveNow());
    Settings::SetRunInt("UnitCap", 12);
    const std::string before = ReadFile(path);
    const int saves = Settings::SaveCount();

    Settings::BeginSandbox();
    EXPECT_TRUE(Settings::Sandboxed());
    EXPECT_FALSE(Settings::HasKey("HighScore"));  // the replay's own values only
    EXPECT_EQ(Settings::GetInt("UnitCap", 5), 5);
    Settings::SetInt("HighScore", 900);  // a replayed match passing the record
    Settings::SetInt("HighScoreCheats", 1);
    Settings::Save();
    EXPECT_TRUE(Settings::Flush());
    EXPECT_EQ(Settings::GetInt("HighScore", 0), 900);
    Settings::EndSandbox();

    EXPECT_FALSE(Settings::Sandboxed());
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Settings::SaveCount(), saves + 1);
    EXPECT_EQ(Settings::GetInt("HighScore", 0), 300);
    EXPECT_EQ(Settings::GetFloat("Sensitivity", 0), 0.9f);
    EXPECT_EQ(Settings::GetInt("UnitCap", 5), 12);
    EXPECT_FALSE(Settings::HasKey("HighScoreCheats"));
    ASSERT_TRUE(Settings::SaveNow());  // and a save afterwards writes none of the replay's values
    EXPECT_EQ(ReadFile(path).find("900"), std::string::npos);
    Settings::Clear();
}

// --- the data folder's replays -------------------------------------------------------------------

// A replay's name in the folder that is a link (here to a whole replay outside the data folder) is
// never opened: it is not listed, and the replays beside it are.
TEST(ReplayLibrary, AReplayThatIsALinkIsNeitherReadNorListed) {
    Log::SetQuiet(true);
    TempDir dir;
    DataFolder::SetPath(dir.File("player"));
    std::filesystem::create_directories(dir.File("player/replays"));
    Replay::Header h = SomeHeader();
    h.score = 41;
    WriteFile(dir.File("outside.qdr"), Encode(SomeFrames(), h));
    std::filesystem::create_symlink(dir.File("outside.qdr"),
                                    dir.File("player/replays/replay-20250101-000000-01.qdr"));
    h.score = 42;
    WriteFile(dir.File("player/replays/replay-20250101-000001-01.qdr"), Encode(SomeFrames(), h));
    const std::vector<ReplayLibrary::Entry> list = ReplayLibrary::List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, dir.File("player/replays/replay-20250101-000001-01.qdr"));
    EXPECT_EQ(list[0].header.score, 42);
    DataFolder::SetPath(".");
}

TEST(ReplayLibrary, KeepsTheLastTenNewestFirstAndListsADamagedOneWithItsReason) {
    Log::SetQuiet(true);
    TempDir dir;
    DataFolder::SetPath(dir.Path());
    std::vector<std::string> paths;
    for (int i = 0; i < 13; ++i) {
        Replay::Header h = SomeHeader();
        h.date = 1766620800 + 60 * i;
        h.score = i;
        paths.emplace_back();
        std::string error;
        ASSERT_TRUE(ReplayLibrary::Save(&paths.back(), h.date, Encode(SomeFrames(), h), &error)) << error;
    }
    std::vector<ReplayLibrary::Entry> list = ReplayLibrary::List();
    ASSERT_EQ(list.size(), ReplayLibrary::kReplaysKept);
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_TRUE(list[i].problem.empty()) << list[i].problem;
        EXPECT_EQ(list[i].header.score, static_cast<int>(12 - i));  // newest first
    }
    EXPECT_FALSE(DataFolder::Exists(paths[2]));
    EXPECT_TRUE(DataFolder::Exists(paths[3]));

    // A damaged file stays where it is and says why it cannot be played.
    std::string damaged = ReadFile(paths[12]);
    damaged[40] ^= 1;
    WriteFile(paths[12], damaged);
    list = ReplayLibrary::List();
    ASSERT_EQ(list.size(), ReplayLibrary::kReplaysKept);
    EXPECT_NE(list[0].problem.find("checksum"), std::string::npos) << list[0].problem;
    EXPECT_EQ(ReadFile(paths[12]), damaged);

    // Two battles begun in the same second get two files, in order.
    std::string again, error;
    Replay::Header h = SomeHeader();
    h.date = 1766620800 + 60 * 12;
    ASSERT_TRUE(ReplayLibrary::Save(&again, h.date, Encode(SomeFrames(), h), &error)) << error;
    EXPECT_NE(again, paths[12]);
    EXPECT_LT(paths[12], again);
    EXPECT_EQ(ReadFile(paths[12]), damaged);
    DataFolder::SetPath(".");
}

}  // namespace
}  // namespace qd::test
