// Replays of whole runs: battles recorded by the autopilot, by the keyboard, mouse and fingers of the
// tests' own input events, and with frame times that vary from frame to frame, played back with
// --replay: the same summary line and the same event log. Damaged and foreign replays are refused
// with one line and status 2; a replay never writes the settings or the high score; an offscreen
// replay takes its picture at the frame asked for; the menu's Replays panel and the end screen's
// "Watch replay" play a battle back, and its controls pause it, speed it and change its camera.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "InProcessRun.h"
#include "OffscreenSupport.h"
#include "RunGame.h"
#include "TestSupport.h"
#include "app/App.h"
#include "app/Replays.h"
#include "platform/core/Screen.h"
#include "platform/gui/Ui.h"
#include "platform/replay/ReplayControl.h"
#include "platform/replay/ReplayFile.h"
#include "platform/replay/ReplayLibrary.h"
#include "platform/storage/Storage.h"
#include "ui/UserInterface.h"
#include "world/Match.h"
#include "world/Skirmish.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// The run's summary line ("quadrant: scene=..."), or "" when it printed none.
std::string Summary(const std::string& out) {
    std::istringstream lines(out);
    std::string line, found;
    while (std::getline(lines, line)) {
        if (line.rfind("quadrant: scene=", 0) == 0) found = line;
    }
    return found;
}

// Frame times of a windowed run in this process: uneven, as a machine gives them, but the same on
// every machine, so what a test sees at a frame does not hang on the machine's speed.
constexpr const char* kUnevenFrames = "0.0171,0.009,0.0342,0.0166,0.0211";

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Plays `replay` headless and expects the recorded run's summary line and event log exactly.
void ExpectReplayMatches(const TempDir& dir, const std::string& replay, const std::string& recordedSummary,
                         const std::string& recordedEvents, const std::string& what) {
    const RunResult r = RunGame("--headless --replay " + replay + " --events " + dir.File("replayed.jsonl") +
                                " --data-dir " + dir.File("viewer"));
    EXPECT_EQ(r.status, 0) << what << "\n" << r.out;
    EXPECT_FALSE(recordedSummary.empty()) << what;
    EXPECT_EQ(Summary(r.out), recordedSummary) << what;
    const std::string replayed = ReadFile(dir.File("replayed.jsonl"));
    EXPECT_GT(Count(recordedEvents, "\n"), 3u) << what;
    EXPECT_EQ(replayed, recordedEvents) << what;
}

// --- the autopilot's battles ------------------------------------------------------------------------

TEST(Replay, AutopilotBattlesOfBothScenesReplayExactly) {
    struct Case {
        const char* scene;
        int seed;
        int frames;
        const char* extra;
        bool toTheEnd = false;
    };
    // Fixed frame times over several seeds, two fought to their end (a small unit cap ends them
    // within six minutes), and uneven frame times, different every frame, as a busy machine gives
    // them (a stall of a tenth of a second among them), the same on every machine.
    const char* uneven = "--frame-times 0.0171,0.0158,0.0342,0.0166,0.0009,0.1,0.0121,0.0467,0.0163";
    const Case cases[] = {
        {"MainGame", 1, 3000, "--fixed-dt 0.0166667"},
        {"MainGame", 7, 3000, "--fixed-dt 0.02"},
        {"MainGame", 2, 19000, "--fixed-dt 0.0166667 --set UnitCap=2", true},
        {"OrbitalPlatform", 3, 3000, "--fixed-dt 0.0166667"},
        {"OrbitalPlatform", 9, 3000, "--fixed-dt 0.025 --set Difficulty=3"},
        {"OrbitalPlatform", 2, 22000, "--fixed-dt 0.0166667 --set UnitCap=2", true},
        {"MainGame", 4, 3000, uneven},
        {"OrbitalPlatform", 5, 3000, uneven},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.scene) + " seed " + std::to_string(c.seed) + " " + c.extra;
        const TempDir dir;
        const RunResult rec = RunGame(std::string("--headless --autopilot --scene ") + c.scene + " --seed " +
                                      std::to_string(c.seed) + " --frames " + std::to_string(c.frames) + " " +
                                      c.extra + " --record " + dir.File("battle.qdr") + " --events " +
                                      dir.File("recorded.jsonl") + " --data-dir " + dir.File("player"));
        ASSERT_EQ(rec.status, 0) << what << "\n" << rec.out;
        const std::string events = ReadFile(dir.File("recorded.jsonl"));
        if (c.toTheEnd) {
            EXPECT_NE(events.find("\"match_ended\""), std::string::npos) << what;
        }
        ExpectReplayMatches(dir, dir.File("battle.qdr"), Summary(rec.out), events, what);
        // The data folder keeps the same battle.
        const std::vector<std::string> kept = DataFolder::ListFiles(dir.File("player/replays"));
        ASSERT_EQ(kept.size(), 1u) << what;
        EXPECT_EQ(ReadFile(dir.File("player/replays/" + kept[0])), ReadFile(dir.File("battle.qdr"))) << what;
    }
}

// Battles of a set-up: the skirmish's and the day's set-up travel in the replay's settings, so the
// viewer's own choice (or another "today") builds the recorded battle, not theirs. A skirmish of two
// teams is fought to its end.
TEST(Replay, SkirmishAndDailyBattlesPlayToTheirEndAndReplayExactly) {
    struct Case {
        const char* scene;
        int seed;
        int frames;
        const char* extra;
        bool toTheEnd = false;
    };
    const Case cases[] = {
        {"Skirmish", 2, 20000, "--set SkirmishTeams=2 --set SkirmishUnitCap=2", true},
        {"Skirmish", 3, 3000,
         "--set SkirmishTeams=3 --set SkirmishAllies=1 --set SkirmishArena=1 --set SkirmishSeed=77 "
         "--set SkirmishDensity=3 --set SkirmishDifficulty=2"},
        {"Skirmish", 4, 3000, "--set SkirmishTeams=4 --set SkirmishAllies=6 --set SkirmishSeed=9001"},
        {"Daily", 5, 3000, "--set DailyDate=20270104"},
        {"Daily", 6, 3000, ""},  // today by the clock: the battle's date is pinned in its settings
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.scene) + " seed " + std::to_string(c.seed) + " " + c.extra;
        const TempDir dir;
        const RunResult rec =
            RunGame(std::string("--headless --autopilot --scene ") + c.scene + " --seed " +
                    std::to_string(c.seed) + " --frames " + std::to_string(c.frames) +
                    " --fixed-dt 0.0166667 " + c.extra + " --record " + dir.File("battle.qdr") +
                    " --events " + dir.File("recorded.jsonl") + " --data-dir " + dir.File("player"));
        ASSERT_EQ(rec.status, 0) << what << "\n" << rec.out;
        const std::string summary = Summary(rec.out);
        if (c.toTheEnd) {
            EXPECT_TRUE(summary.find("outcome=victory") != std::string::npos ||
                        summary.find("outcome=defeat") != std::string::npos)
                << what << ": " << summary;
        }
        if (std::string(c.scene) == "Daily") {
            // The battle's date is in the replay, so that it builds the same battle on any later day.
            Replay::Header h;
            std::string error;
            ASSERT_TRUE(Replay::Reader::ReadHeader(ReadFile(dir.File("battle.qdr")), &h, &error)) << error;
            int date = 0;
            for (const Replay::Setting& st : h.settings) {
                if (st.key == Keys::DailyBattleDate) date = st.intValue;
            }
            EXPECT_EQ(date, *c.extra ? 20270104 : ClockDate()) << what;
        }
        // The viewer has chosen another skirmish and lives on another day.
        WriteFile(dir.File("viewer/settings.txt"),
                  "# Quadrant settings 1\nint SkirmishTeams=2\nint SkirmishArena=0\nint SkirmishSeed=5\n"
                  "int SkirmishUnitCap=15\nint DailyDate=20300101\n");
        ExpectReplayMatches(dir, dir.File("battle.qdr"), summary, ReadFile(dir.File("recorded.jsonl")), what);
    }
}

// The day's best keeps its replay apart from the last ten: the battle that set the day's record,
// never one that fell short of it, and a new day's record replaces an old day's.
TEST(Replay, TheDaysBestBattleKeepsItsReplayApart) {
    const TempDir dir;
    auto fly = [&](int seed, const char* date) {
        const RunResult r = RunGame("--headless --autopilot --scene Daily --seed " + std::to_string(seed) +
                                    " --frames 2500 --fixed-dt 0.0166667 --set DailyDate=" + date +
                                    " --data-dir " + dir.File("player"));
        EXPECT_EQ(r.status, 0) << r.out;
        return r;
    };
    const RunResult first = fly(3, "20270104");
    const std::string kept = ReadFile(dir.File("player/daily-best.qdr"));
    ASSERT_FALSE(kept.empty()) << first.out;
    const std::vector<std::string> battles = DataFolder::ListFiles(dir.File("player/replays"));
    ASSERT_EQ(battles.size(), 1u);
    EXPECT_EQ(ReadFile(dir.File("player/replays/" + battles[0])), kept);
    // A record far above anything flown: the next battle of the day falls short and is not kept.
    const std::string settings = ReadFile(dir.File("player/settings.txt"));
    WriteFile(dir.File("player/settings.txt"), settings + "int DailyBest=999999\n");
    fly(4, "20270104");
    EXPECT_EQ(ReadFile(dir.File("player/daily-best.qdr")), kept);
    // The next day's first score is that day's best.
    fly(4, "20270105");
    const std::string next = ReadFile(dir.File("player/daily-best.qdr"));
    EXPECT_NE(next, kept);
    EXPECT_EQ(Summary(RunGame("--headless --replay " + dir.File("player/daily-best.qdr") + " --data-dir " +
                              dir.File("viewer"))
                          .out)
                  .substr(0, 22),
              "quadrant: scene=Daily ");
}

TEST(Replay, AReplayNeverWritesTheSettingsTheHighScoreOrAnotherReplay) {
    TempDir dir;
    // A battle that sets a record of its own.
    const RunResult rec = RunGame(
        "--headless --autopilot --scene MainGame --seed 2 --frames 3000 --fixed-dt 0.0166667 --record " +
        dir.File("battle.qdr") + " --data-dir " + dir.File("player"));
    ASSERT_EQ(rec.status, 0) << rec.out;
    // The player's record since then is lower than the replayed one, made on Hard, with a cheat.
    const std::string settings =
        "# Quadrant settings 1\nint HighScore=5\nint HighScoreCheats=1\nint HighScoreDifficulty=3\n"
        "int HighScoreUnitCap=15\nint UnitCap=15\nfloat Sensitivity=1.25\n";
    WriteFile(dir.File("player/settings.txt"), settings);
    const std::vector<std::string> before = DataFolder::ListFiles(dir.File("player/replays"));
    const RunResult r =
        RunGame("--headless --replay " + dir.File("battle.qdr") + " --data-dir " + dir.File("player"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Summary(r.out), Summary(rec.out)) << "the battle's own settings, not the player's present ones";
    EXPECT_EQ(ReadFile(dir.File("player/settings.txt")), settings);
    EXPECT_EQ(DataFolder::ListFiles(dir.File("player/replays")), before);
}

// --- refusals ----------------------------------------------------------------------------------------

TEST(Replay, ADamagedOrForeignReplayIsOneLineWithStatusTwo) {
    TempDir dir;
    const RunResult rec = RunGame(
        "--headless --autopilot --scene MainGame --seed 1 --frames 200 --fixed-dt 0.02 "
        "--record " +
        dir.File("good.qdr") + " --data-dir " + dir.File("d"));
    ASSERT_EQ(rec.status, 0) << rec.out;
    const std::string good = ReadFile(dir.File("good.qdr"));
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x20;
    std::string version = good;
    version[8] = 7;
    Replay::Recorder foreign;
    foreign.Add(0.02f, Input::State(), {});
    Replay::Header h;
    h.build = "android-arm64-clang17-release-0123456789abcdef";
    h.scene = "MainGame";
    struct Case {
        const char* what;
        std::string file;
        const char* mentions;
    };
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() / 3), "damaged"},
        {"a flipped byte", flipped, "damaged"},
        {"another format version", version, "format version 7"},
        {"another build", foreign.Encode(h), "another build"},
        {"not a replay", "hello\n", "not a replay"},
    };
    for (const Case& c : cases) {
        WriteFile(dir.File("bad.qdr"), c.file);
        const RunResult r =
            RunGame("--headless --replay " + dir.File("bad.qdr") + " --data-dir " + dir.File("d"));
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out;
        EXPECT_EQ(Count(r.out, "\n"), 1u) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.rfind("quadrant: ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.mentions), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(ReadFile(dir.File("bad.qdr")), c.file) << "the file is left as it was";
    }
    const RunResult missing = RunGame("--headless --replay " + dir.File("none.qdr"));
    EXPECT_EQ(missing.status, 2) << missing.out;
    EXPECT_EQ(Count(missing.out, "\n"), 1u) << missing.out;
    for (const std::string args :
         {"--replay a.qdr --record b.qdr", "--replay a.qdr --autopilot", "--replay ''"}) {
        const RunResult r = RunGame("--headless " + args);
        EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
        EXPECT_NE(r.out.find("usage: quadrant"), std::string::npos) << r.out;
    }
}

// A replay this build recorded, read back and made again with `change` made to its header and
// frames: a file the game could have written, but for the change.
using ReplayChange = std::function<void(Replay::Header*, std::vector<Replay::Frame>*)>;
std::string Changed(const std::string& good, const ReplayChange& change) {
    Replay::Reader reader;
    std::string error;
    if (!reader.Open(good, &error)) return {};
    Replay::Header h = reader.GetHeader();
    std::vector<Replay::Frame> frames;
    Replay::Frame f;
    while (reader.Next(&f))
        frames.push_back(f);
    change(&h, &frames);
    Replay::Recorder recorder;
    for (const Replay::Frame& frame : frames)
        recorder.Add(frame.dt, frame.input, frame.operations);
    return recorder.Encode(h);
}

ReplayChange WithSetting(const char* key, bool isFloat, int i, float f) {
    return [=](Replay::Header* h, std::vector<Replay::Frame>*) {
        h->settings.push_back({key, isFloat, i, f});
    };
}

TEST(Replay, AReplayCarryingWhatTheGameCouldNotHaveRecordedIsOneLineWithStatusTwo) {
    TempDir dir;
    const RunResult rec =
        RunGame("--headless --autopilot --scene MainGame --seed 1 --frames 200 --fixed-dt 0.02 --record " +
                dir.File("good.qdr") + " --data-dir " + dir.File("d"));
    ASSERT_EQ(rec.status, 0) << rec.out;
    const std::string good = ReadFile(dir.File("good.qdr"));
    auto frameTime = [](float dt) {
        return ReplayChange([=](Replay::Header*, std::vector<Replay::Frame>* f) { (*f)[9].dt = dt; });
    };
    struct Case {
        const char* what;
        ReplayChange change;
        const char* mentions;
    };
    const Case cases[] = {
        {"UnitCap 1e6", WithSetting("UnitCap", false, 1000000, 0),
         "(its setting 'UnitCap' is 1000000, not a whole number from 1 to 15)"},
        {"Difficulty 99", WithSetting("Difficulty", false, 99, 0), "its setting 'Difficulty' is 99"},
        {"HUD scale 1e30", WithSetting("HUD scale", true, 0, 1e30f), "its setting 'HUD scale' is 1e+30"},
        {"an unknown scene", [](Replay::Header* h, std::vector<Replay::Frame>*) { h->scene = "Nowhere"; },
         "its scene 'Nowhere' is not one of the game's battles"},
        {"a time scale of NaN",
         [](Replay::Header* h, std::vector<Replay::Frame>*) { h->timeScale = std::nanf(""); },
         "its time scale is nan"},
        {"a frame time of NaN", frameTime(std::nanf("")), "frame 10's time is nan"},
        {"a frame time of -1", frameTime(-1.0f), "frame 10's time is -1"},
        {"a frame time over the cap", frameTime(0.5f), "frame 10's time is 0.5, not a number from 0 to 0.1"},
        {"another build's name with a line break",
         [](Replay::Header* h, std::vector<Replay::Frame>*) {
             h->build = "x\nquadrant: scene=MainGame frames=200 time=4.000";
         },
         "another build of the game (x\\nquadrant: scene=MainGame"},
    };
    for (const Case& c : cases) {
        const std::string file = Changed(good, c.change);
        ASSERT_FALSE(file.empty()) << c.what;
        WriteFile(dir.File("bad.qdr"), file);
        const RunResult r = RunGame("--headless --replay " + dir.File("bad.qdr") + " --events " +
                                    dir.File("events.jsonl") + " --data-dir " + dir.File("d"));
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out;
        EXPECT_EQ(Count(r.out, "\n"), 1u) << c.what << "\n" << r.out;
        EXPECT_EQ(r.out.rfind("quadrant: " + dir.File("bad.qdr") + ": the replay ", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.mentions), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(Summary(r.out), "") << c.what;
    }
    // Made again unchanged, it plays as recorded.
    WriteFile(dir.File("same.qdr"), Changed(good, [](Replay::Header*, std::vector<Replay::Frame>*) {}));
    const RunResult same =
        RunGame("--headless --replay " + dir.File("same.qdr") + " --data-dir " + dir.File("d"));
    EXPECT_EQ(same.status, 0) << same.out;
    EXPECT_EQ(Summary(same.out), Summary(rec.out));
}

// --- a rendered replay ---------------------------------------------------------------------------------

TEST(Replay, AnOffscreenReplayTakesItsPictureAtTheFrameAskedFor) {
    TempDir dir;
    // Uneven frame times, so the time at frame 240 is the recording's own.
    const RunResult rec = RunGame(
        "--headless --autopilot --scene OrbitalPlatform --seed 4 --frames 600 --frame-times "
        "0.0171,0.009,0.0342 "
        "--record " +
        dir.File("battle.qdr") + " --data-dir " + dir.File("d"));
    ASSERT_EQ(rec.status, 0) << rec.out;
    const RunResult headless = RunGame("--headless --replay " + dir.File("battle.qdr") + " --frames 240");
    const RunResult shot = RunGame("--offscreen --width 640 --height 360 --replay " + dir.File("battle.qdr") +
                                   " --frames 240 --screenshot " + dir.File("shot.png"));
    EXPECT_EQ(shot.status, 0) << shot.out;
    EXPECT_NE(Summary(shot.out).find("frames=240 "), std::string::npos) << shot.out;
    EXPECT_EQ(Summary(shot.out), Summary(headless.out));
    const std::string png = ReadFile(dir.File("shot.png"));
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

// --- the tests' own input events, in a window of this process ------------------------------------------

class InProcessRun {
  public:
    using Driver = std::function<void(uint64_t frame)>;
    /// Runs the game in this process with `args`; `driver` pushes SDL events after each frame.
    /// Returns the summary line.
    static std::string Run(std::vector<std::string> args, const Driver& driver) {
        return RunInProcess(std::move(args), driver);
    }
};

GameObject* Live(std::string_view name) {
    for (GameObject* o : World::Get().LiveObjects()) {
        if (!o->IsPrototype() && o->ActiveInHierarchy() && o->Name() == name) return o;
    }
    return nullptr;
}

// The middle of an object's rect in window pixels from the top left.
SDL_Point Middle(const GameObject& o) {
    const UiRect::Box b = o.GetComponent<UiRect>()->ScreenBox();
    return {static_cast<int>(b.x + b.width * 0.5f),
            static_cast<int>(static_cast<float>(Screen::Height()) - (b.y + b.height * 0.5f))};
}

std::vector<std::string> WindowArgs(const TempDir& dir, const char* scene, int frames) {
    return {"--offscreen",
            "--width",
            "640",
            "--height",
            "360",
            "--scene",
            scene,
            "--seed",
            "11",
            "--frames",
            std::to_string(frames),
            "--record",
            dir.File("battle.qdr"),
            "--events",
            dir.File("recorded.jsonl"),
            "--data-dir",
            dir.File("player"),
            "--frame-times",
            kUnevenFrames};
}

TEST(ReplayOfInput, KeyboardAndMouseWithPauseAndResumeClicksReplayExactly) {
    TempDir dir;
    SDL_Point pressAt{0, 0};
    const std::string summary = InProcessRun::Run(WindowArgs(dir, "MainGame", 420), [&](uint64_t f) {
        // Fly ahead and to the right, turn with the mouse, fire with the button and with Ctrl, change
        // weapons with the right button; pause with Escape and resume by clicking the freed pointer
        // on the panel's button, twice.
        if (f == 5) PushKey(true, SDL_SCANCODE_W);
        if (f == 90) PushKey(false, SDL_SCANCODE_W);
        if (f == 20) PushKey(true, SDL_SCANCODE_D);
        if (f == 45) PushKey(false, SDL_SCANCODE_D);
        if (f >= 30 && f < 120 && f % 3 == 0) PushMouseMove(320, 180, 4 + static_cast<int>(f % 5), -2);
        if (f == 60) PushMouseButton(true, 320, 180);
        if (f == 95) PushMouseButton(false, 320, 180);
        if (f == 110) PushMouseButton(true, 320, 180, SDL_BUTTON_RIGHT);
        if (f == 111) PushMouseButton(false, 320, 180, SDL_BUTTON_RIGHT);
        if (f == 130) PushKey(true, SDL_SCANCODE_ESCAPE);
        if (f == 132) PushKey(false, SDL_SCANCODE_ESCAPE);
        if (f == 170 || f == 330) {
            if (GameObject* resume = Live("ResumeButton")) {
                pressAt = Middle(*resume);
                PushMouseMove(pressAt.x, pressAt.y);
            }
        }
        if (f == 172 || f == 332) PushMouseButton(true, pressAt.x, pressAt.y);
        if (f == 174 || f == 334) PushMouseButton(false, pressAt.x, pressAt.y);
        if (f == 200) PushKey(true, SDL_SCANCODE_LCTRL);
        if (f == 260) PushKey(false, SDL_SCANCODE_LCTRL);
        if (f == 290) PushKey(true, SDL_SCANCODE_ESCAPE);
        if (f == 291) PushKey(false, SDL_SCANCODE_ESCAPE);
    });
    const std::string events = ReadFile(dir.File("recorded.jsonl"));
    EXPECT_EQ(Count(events, "\"type\":\"paused\""), 2u) << events;
    EXPECT_EQ(Count(events, "\"type\":\"resumed\""), 2u) << events;
    ExpectReplayMatches(dir, dir.File("battle.qdr"), summary, events, "keyboard and mouse");
}

TEST(ReplayOfInput, RollKeysOfThePlayersOwnTableAndEscapeResumingReplayExactly) {
    TempDir dir;
    // The player's own keys: roll left on Z, fire on F.
    ASSERT_TRUE(DataFolder::MakeFolder(dir.File("player")));
    WriteFile(dir.File("player/keyboard-mouse.ini"), "RollLeft=Z,\nFire=F,\n");
    const std::string summary = InProcessRun::Run(WindowArgs(dir, "MainGame", 360), [&](uint64_t f) {
        if (f == 5) PushKey(true, SDL_SCANCODE_W);
        if (f == 150) PushKey(false, SDL_SCANCODE_W);
        if (f == 10) PushKey(true, SDL_SCANCODE_Z);
        if (f == 60) PushKey(false, SDL_SCANCODE_Z);
        if (f == 70) PushKey(true, SDL_SCANCODE_E);
        if (f == 100) PushKey(false, SDL_SCANCODE_E);
        if (f >= 20 && f < 110 && f % 4 == 0) PushMouseMove(320, 180, 3, -2);
        if (f == 40) PushKey(true, SDL_SCANCODE_F);
        if (f == 90) PushKey(false, SDL_SCANCODE_F);
        // Paused with Escape and resumed with Escape.
        if (f == 120) PushKey(true, SDL_SCANCODE_ESCAPE);
        if (f == 121) PushKey(false, SDL_SCANCODE_ESCAPE);
        if (f == 160) PushKey(true, SDL_SCANCODE_ESCAPE);
        if (f == 161) PushKey(false, SDL_SCANCODE_ESCAPE);
    });
    const std::string events = ReadFile(dir.File("recorded.jsonl"));
    EXPECT_EQ(Count(events, "\"type\":\"paused\""), 1u) << events;
    EXPECT_EQ(Count(events, "\"type\":\"resumed\""), 1u) << events;
    ExpectReplayMatches(dir, dir.File("battle.qdr"), summary, events, "roll keys and Escape");

    // The replay holds the actions as the player's table made them.
    Replay::Reader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(ReadFile(dir.File("battle.qdr")), &error)) << error;
    int rollLeft = 0, rollRight = 0, fire = 0, back = 0;
    Replay::Frame frame;
    while (reader.Next(&frame)) {
        rollLeft += frame.input.rollLeft;
        rollRight += frame.input.rollRight;
        fire += frame.input.fire1;
        back += frame.input.backKeyDown;
    }
    EXPECT_GT(rollLeft, 30);
    EXPECT_GT(rollRight, 20);
    EXPECT_GT(fire, 30);
    EXPECT_EQ(back, 2);
}

TEST(ReplayOfInput, BoostCameraAndCruiseKeysReplayExactly) {
    TempDir dir;
    std::vector<std::string> args = WindowArgs(dir, "MainGame", 480);
    args.insert(args.end(), {"--set", "Cruise throttle=1"});
    const std::string summary = InProcessRun::Run(args, [&](uint64_t f) {
        // Cruise up three tenths, boost for a while (past the tank's three seconds), cycle the camera
        // twice, stop with X, and boost again once the tank has refilled a little.
        for (uint64_t at : {5u, 12u, 19u}) {
            if (f == at) PushKey(true, SDL_SCANCODE_W);
            if (f == at + 2) PushKey(false, SDL_SCANCODE_W);
        }
        if (f == 30) PushKey(true, SDL_SCANCODE_LSHIFT);
        if (f == 260) PushKey(false, SDL_SCANCODE_LSHIFT);
        if (f == 40 || f == 120) PushKey(true, SDL_SCANCODE_C);
        if (f == 41 || f == 121) PushKey(false, SDL_SCANCODE_C);
        if (f == 300) PushKey(true, SDL_SCANCODE_X);
        if (f == 301) PushKey(false, SDL_SCANCODE_X);
        if (f == 400) PushKey(true, SDL_SCANCODE_LSHIFT);
        if (f == 420) PushKey(false, SDL_SCANCODE_LSHIFT);
        if (f >= 50 && f < 200 && f % 4 == 0) PushMouseMove(320, 180, 3, -1);
    });
    const std::string events = ReadFile(dir.File("recorded.jsonl"));
    EXPECT_EQ(Count(events, "\"type\":\"boost\""), 4u) << events;
    EXPECT_NE(events.find("\"type\":\"boost\",\"on\":false,\"left\":0"), std::string::npos)
        << "the first boost ran the tank dry: " << events;
    ExpectReplayMatches(dir, dir.File("battle.qdr"), summary, events, "boost, camera and cruise");
}

TEST(ReplayOfInput, FingersOnTheStickTheThrottleFireAndPauseReplayExactly) {
    TempDir dir;
    std::vector<std::string> args = WindowArgs(dir, "OrbitalPlatform", 360);
    args.push_back("--touch");
    SDL_Point fire{0, 0}, throttle{0, 0};
    const std::string summary = InProcessRun::Run(args, [&](uint64_t f) {
        // The throttle dragged up, the left thumb steering, FIRE held, a tap on pause and resume.
        if (f == 5) {
            if (GameObject* t = Live("Throttle")) throttle = Middle(*t);
            if (GameObject* b = Live("FireBtn")) fire = Middle(*b);
            PushFinger(SDL_FINGERDOWN, 2, {throttle.x, throttle.y + 40});
        }
        if (f > 5 && f < 12)
            PushFinger(SDL_FINGERMOTION, 2, {throttle.x, throttle.y + 40 - 14 * static_cast<int>(f - 5)});
        if (f == 12) PushFinger(SDL_FINGERUP, 2, {throttle.x, throttle.y - 44});
        if (f == 20) PushFinger(SDL_FINGERDOWN, 3, {120, 220});
        if (f > 20 && f < 80)
            PushFinger(SDL_FINGERMOTION, 3,
                       {120 + static_cast<int>(f - 20), 220 - static_cast<int>(f - 20) / 2});
        if (f == 80) PushFinger(SDL_FINGERUP, 3, {180, 190});
        if (f == 30) PushFinger(SDL_FINGERDOWN, 4, fire);
        if (f == 70) PushFinger(SDL_FINGERUP, 4, fire);
        if (f == 120 || f == 200) {
            GameObject* b = Live(f == 120 ? "PauseButton" : "ResumeButton");
            if (b) {
                PushFinger(SDL_FINGERDOWN, 5, Middle(*b));
                fire = Middle(*b);
            }
        }
        if (f == 122 || f == 202) PushFinger(SDL_FINGERUP, 5, fire);
    });
    const std::string events = ReadFile(dir.File("recorded.jsonl"));
    EXPECT_EQ(Count(events, "\"type\":\"paused\""), 1u) << events;
    EXPECT_EQ(Count(events, "\"type\":\"resumed\""), 1u) << events;
    ExpectReplayMatches(dir, dir.File("battle.qdr"), summary, events, "touch");

    // Watched on a phone, the replay draws none of the touch controls (they would be dead there): its
    // bar stays on screen, wide or narrow, and where the pause button stood in play, top right, a tap
    // pauses the replay.
    for (const char* size : {"2340x1080", "1280x720", "960x720"}) {
        const std::string w(size, std::string_view(size).find('x'));
        const std::string h(std::string_view(size).substr(w.size() + 1));
        bool looked = false;
        SDL_Point corner{0, 0};
        InProcessRun::Run({"--offscreen", "--touch", "--width", w, "--height", h, "--replay",
                           dir.File("battle.qdr"), "--frames", "40", "--data-dir", dir.File("phone")},
                          [&](uint64_t f) {
                              if (f == 30) {
                                  GameObject* bar = Live(ReplayControl::kOverlayName);
                                  ASSERT_NE(bar, nullptr) << size;
                                  const UiRect::Box box = bar->GetComponent<UiRect>()->ScreenBox();
                                  EXPECT_GE(box.x, 0.0f) << size;
                                  EXPECT_LE(box.x + box.width, static_cast<float>(Screen::Width())) << size;
                                  for (const char* control : {"FireBtn", "WeaponSwitchButton", "BoostButton",
                                                              "Throttle", "ThrottleText", "PauseButton"}) {
                                      GameObject* c = Live(control);
                                      // The bar's own "PauseButton" is under the overlay; the HUD's is not.
                                      const bool ours = c && c->Parent() &&
                                                        c->Parent()->Name() == ReplayControl::kOverlayName;
                                      EXPECT_TRUE(c == nullptr || ours)
                                          << size << ": " << control << " drawn";
                                  }
                                  GameObject* pause = Live("CornerPauseButton");
                                  ASSERT_NE(pause, nullptr) << size;
                                  corner = Middle(*pause);
                                  EXPECT_GT(corner.x, Screen::Width() * 9 / 10) << size;
                                  EXPECT_LT(corner.y, Screen::Height() / 5) << size;
                                  EXPECT_FALSE(ReplayControl::State().paused);
                                  PushFinger(SDL_FINGERDOWN, 7, corner);
                              }
                              if (f == 32) PushFinger(SDL_FINGERUP, 7, corner);
                              if (f == 36) {
                                  EXPECT_TRUE(ReplayControl::State().paused) << size << ": the tap paused it";
                                  looked = true;
                              }
                          });
        EXPECT_TRUE(looked) << size;
    }
}

// --- watching: the menu's panel, the end screen, the replay's controls ---------------------------------

GameObject* LiveButton(std::string_view label) {
    for (GameObject* o : World::Get().LiveObjects()) {
        if (o->IsPrototype() || !o->ActiveInHierarchy()) continue;
        if (const UiButton* b = o->GetComponent<UiButton>(); b && b->label == label) return o;
    }
    return nullptr;
}

// Clicks with the mouse over three frames: from `at`, pointer moved, pressed, released.
class Clicker {
  public:
    void On(uint64_t at, std::function<GameObject*()> find) { clicks_.push_back({at, std::move(find), {}}); }
    void Drive(uint64_t f) {
        for (Click& c : clicks_) {
            if (f == c.at) {
                GameObject* o = c.find();
                if (!o) {
                    ADD_FAILURE() << "nothing to click at frame " << c.at;
                    continue;
                }
                c.point = Middle(*o);
                PushMouseMove(c.point.x, c.point.y);
            }
            if (f == c.at + 1) PushMouseButton(true, c.point.x, c.point.y);
            if (f == c.at + 2) PushMouseButton(false, c.point.x, c.point.y);
        }
    }

  private:
    struct Click {
        uint64_t at;
        std::function<GameObject*()> find;
        SDL_Point point;
    };
    std::vector<Click> clicks_;
};

TEST(Watching, TheReplaysPanelListsTheKeptBattlesAndPlaysOne) {
    TempDir dir;
    for (const char* scene : {"MainGame", "OrbitalPlatform"}) {
        const RunResult r =
            RunGame(std::string("--headless --autopilot --fixed-dt 0.0166667 --frames 900 --seed 3 ") +
                    "--scene " + scene + " --data-dir " + dir.File("player"));
        ASSERT_EQ(r.status, 0) << r.out;
    }
    // A damaged one beside them, oldest of the three.
    std::vector<std::string> kept = DataFolder::ListFiles(dir.File("player/replays"));
    ASSERT_EQ(kept.size(), 2u);
    const std::string damagedPath = dir.File("player/replays/replay-20000101-000000-01.qdr");
    std::string damaged = ReadFile(dir.File("player/replays/" + kept[0]));
    damaged.resize(damaged.size() / 2);
    WriteFile(damagedPath, damaged);
    WriteFile(dir.File("player/settings.txt"),
              ReadFile(dir.File("player/settings.txt")) + "float Volume=0.3\n");
    const std::string settings = ReadFile(dir.File("player/settings.txt"));

    Clicker clicks;
    clicks.On(5, [] { return Live("ReplaysButton"); });
    std::vector<std::string> rows;
    std::string message;
    clicks.On(20, [] { return LiveButton("Damaged replay\nreplay-20000101-000000-01.qdr"); });
    clicks.On(40, [] { return Live("ReplayRow"); });  // the newest: the orbital battle
    bool sawPlaying = false, sawPaused = false, sawOrbit = false;
    uint32_t pausedAt = 0;
    clicks.On(80, [] { return Live("PauseButton"); });
    clicks.On(100, [] { return Live("PauseButton"); });
    clicks.On(110, [] { return LiveButton("\u00d74"); });
    clicks.On(130, [] { return Live("CameraButton"); });
    clicks.On(170, [] { return Live("MenuButton"); });
    uint32_t frameAtSpeed = 0;
    const std::string summary = InProcessRun::Run(
        {"--offscreen", "--width", "1280", "--height", "720", "--scene", "MainMenu", "--frames", "190",
         "--data-dir", dir.File("player"), "--frame-times", kUnevenFrames},
        [&](uint64_t f) {
            clicks.Drive(f);
            const ReplayControl::Playback& p = ReplayControl::State();
            if (f == 15) {
                for (GameObject* o : World::Get().LiveObjects()) {
                    if (o->ActiveInHierarchy() && o->Name() == "ReplayRow")
                        rows.push_back(o->GetComponent<UiButton>()->label);
                }
            }
            if (f == 30) message = Live("ReplaysMessage")->GetComponent<UiLabel>()->text;
            if (f == 60)
                sawPlaying = p.active && !p.paused && World::Get().ActiveScene() == "OrbitalPlatform";
            if (f == 85) pausedAt = p.frame;
            if (f == 95) sawPaused = p.paused && p.frame == pausedAt;
            if (f == 115) frameAtSpeed = p.frame;
            if (f == 120) {
                EXPECT_EQ(p.frame, std::min(frameAtSpeed + 20, p.frames)) << "four frames a frame";
            }
            if (f == 150) {
                sawOrbit = p.camera == ReplayControl::Camera::Orbit;
                EXPECT_TRUE(Settings::Sandboxed());
                EXPECT_EQ(StoredFloat(Keys::Volume), 0.3f) << "the viewer's own volume";
            }
        });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].rfind("Orbital Platform \u00b7 Unfinished \u00b7 score ", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1].rfind("Asteroid Field \u00b7 Unfinished \u00b7 score ", 0), 0u) << rows[1];
    EXPECT_NE(rows[1].find(" \u00b7 0:15"), std::string::npos) << rows[1];
    // Under them, what the player did in that battle, from the account the replay keeps.
    for (size_t i = 0; i < 2; ++i) {
        const std::string account = rows[i].substr(rows[i].rfind('\n') + 1);
        EXPECT_EQ(std::count(rows[i].begin(), rows[i].end(), '\n'), 2) << rows[i];
        EXPECT_NE(account.find(" kill"), std::string::npos) << account;
        EXPECT_NE(account.find("% hit \u00b7 "), std::string::npos) << account;
        EXPECT_NE(account.find(" \u00b7 took "), std::string::npos) << account;
    }
    EXPECT_EQ(rows[2], "Damaged replay\nreplay-20000101-000000-01.qdr");
    EXPECT_NE(message.find("This replay cannot be played: the replay is damaged"), std::string::npos)
        << message;
    EXPECT_TRUE(sawPlaying);
    EXPECT_TRUE(sawPaused);
    EXPECT_TRUE(sawOrbit);
    EXPECT_NE(summary.find("scene=MainMenu"), std::string::npos) << summary;  // back on the menu
    EXPECT_EQ(ReadFile(damagedPath), damaged) << "a damaged replay is left as it is";
    EXPECT_EQ(ReadFile(dir.File("player/settings.txt")), settings);
    EXPECT_EQ(DataFolder::ListFiles(dir.File("player/replays")).size(), 3u) << "watching records nothing";
}

TEST(Watching, EscapeOverAReplayComesBackToTheReplaysPanel) {
    TempDir dir;
    const RunResult r = RunGame(
        "--headless --autopilot --fixed-dt 0.0166667 --frames 600 --seed 3 --scene MainGame "
        "--data-dir " +
        dir.File("player"));
    ASSERT_EQ(r.status, 0) << r.out;
    Clicker clicks;
    clicks.On(5, [] { return Live("ReplaysButton"); });
    clicks.On(20, [] { return Live("ReplayRow"); });
    bool sawPlaying = false, sawList = false, sawMain = true;
    InProcessRun::Run({"--offscreen", "--width", "1280", "--height", "720", "--scene", "MainMenu", "--frames",
                       "90", "--data-dir", dir.File("player"), "--frame-times", kUnevenFrames},
                      [&](uint64_t f) {
                          clicks.Drive(f);
                          if (f == 50) {
                              sawPlaying = ReplayControl::State().active;
                              PushKey(true, SDL_SCANCODE_ESCAPE);
                          }
                          if (f == 51) PushKey(false, SDL_SCANCODE_ESCAPE);
                          if (f == 70) {
                              sawList =
                                  World::Get().ActiveScene() == Scenes::MainMenu && Live("ReplaysPanel");
                              sawMain = Live("MainPanel") != nullptr;
                          }
                      });
    EXPECT_TRUE(sawPlaying);
    EXPECT_TRUE(sawList) << "back on the list the replay was chosen from";
    EXPECT_FALSE(sawMain);
}

TEST(Watching, TheEndScreensWatchReplayPlaysTheBattleJustFoughtAndEndsThere) {
    TempDir dir;
    Clicker clicks;
    clicks.On(70, [] { return Live("WatchReplayButton"); });
    clicks.On(200, [] { return Live("EndAgainButton"); });
    uint32_t recordedFrames = 0;
    bool finished = false, overlay = false, battlePanelAtEnd = true, endShown = false, again = false;
    const std::string summary = InProcessRun::Run(
        {"--offscreen", "--width", "960", "--height", "540", "--scene", "MainGame", "--seed", "6", "--frames",
         "215", "--autopilot", "--data-dir", dir.File("player"), "--frame-times", kUnevenFrames},
        [&](uint64_t f) {
            clicks.Drive(f);
            if (f == 196) {
                // The replay's own end, in place of the battle's end panel (whose buttons would do
                // nothing), above the bar and clear of it.
                const GameObject* hud = World::Get().FindWithTag(Tags::UserInterface);
                const GameObject* panel = hud ? hud->GetComponent<UserInterface>()->pauseMenu.Get() : nullptr;
                battlePanelAtEnd = panel && panel->ActiveInHierarchy();
                GameObject* end = Live("EndAgainButton");
                endShown = end && Live("EndMenuButton") && !Live("ResumeButton");
                if (end) {
                    const UiRect::Box a = end->Parent()->GetComponent<UiRect>()->ScreenBox();
                    const UiRect::Box bar = Live("TimeText")->Parent()->GetComponent<UiRect>()->ScreenBox();
                    EXPECT_GT(a.y, bar.y + bar.height) << "the end panel sits above the bar";
                }
            }
            if (f == 212) {
                const ReplayControl::Playback& p = ReplayControl::State();
                again = p.active && !p.finished && p.frame > 0 && p.frame < 20 && !Live("EndAgainButton");
            }
            if (f == 60) {
                // The match ends here (as a last enemy falling would end it): the end
                // screen is up.
                if (GameObject* hud = World::Get().FindWithTag(Tags::UserInterface))
                    hud->GetComponent<Match>()->EndGame(true);
            }
            if (f == 75) {
                overlay = Live(ReplayControl::kOverlayName) != nullptr;
                recordedFrames = ReplayControl::State().frames;
            }
            if (f == 195) finished = ReplayControl::State().finished;
        });
    EXPECT_TRUE(overlay);
    // Every frame from the battle's first to the click, which the replay plays back to the end.
    EXPECT_GE(recordedFrames, 71u);
    EXPECT_LE(recordedFrames, 73u);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(battlePanelAtEnd);
    EXPECT_TRUE(endShown);
    EXPECT_TRUE(again) << "the end's Again plays the replay from its start";
    EXPECT_NE(summary.find("scene=MainGame"), std::string::npos) << summary;
    EXPECT_EQ(DataFolder::ListFiles(dir.File("player/replays")).size(), 1u);
}

// A battle left (or a run ended) within its first kShortestKept seconds, undecided, keeps no place in
// the replays' list; --record still
// receives it. A battle just past that is kept.
TEST(Replay, ABattleOfAFewSecondsKeepsNoReplayInTheList) {
    struct Case {
        int frames;
        size_t kept;
    };
    const int past = static_cast<int>(kShortestKept / 0.02) + 10;
    for (const Case c : {Case{10, 0}, Case{past - 20, 0}, Case{past, 1}}) {
        const TempDir dir;
        const RunResult r =
            RunGame("--headless --autopilot --scene MainGame --seed 2 --fixed-dt 0.02 --frames " +
                    std::to_string(c.frames) + " --record " + dir.File("battle.qdr") + " --data-dir " +
                    dir.File("player"));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(DataFolder::ListFiles(dir.File("player/replays")).size(), c.kept) << c.frames << " frames";
        EXPECT_FALSE(ReadFile(dir.File("battle.qdr")).empty()) << c.frames << " frames";
    }
}

TEST(Watching, TheReplaysPanelListsAReplayOutOfRangeAsDamagedSayingWhy) {
    TempDir dir;
    const RunResult r = RunGame(
        "--headless --autopilot --fixed-dt 0.0166667 --frames 300 --seed 3 --scene MainGame "
        "--data-dir " +
        dir.File("player"));
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> kept = DataFolder::ListFiles(dir.File("player/replays"));
    ASSERT_EQ(kept.size(), 1u);
    const std::string keptPath = dir.File("player/replays/" + kept[0]);
    const std::string crafted = Changed(ReadFile(keptPath), WithSetting("UnitCap", false, 1000000, 0));
    ASSERT_FALSE(crafted.empty());
    WriteFile(keptPath, crafted);

    Clicker clicks;
    clicks.On(5, [] { return Live("ReplaysButton"); });
    const std::string row = "Damaged replay\n" + kept[0];
    clicks.On(20, [&] { return LiveButton(row); });
    bool listed = false, played = false;
    std::string message;
    InProcessRun::Run({"--offscreen", "--width", "1280", "--height", "720", "--scene", "MainMenu", "--frames",
                       "60", "--data-dir", dir.File("player")},
                      [&](uint64_t f) {
                          clicks.Drive(f);
                          if (f == 15) listed = LiveButton(row) != nullptr;
                          if (f == 40) message = Live("ReplaysMessage")->GetComponent<UiLabel>()->text;
                          played = played || ReplayControl::State().active;
                      });
    EXPECT_TRUE(listed);
    EXPECT_EQ(
        message,
        "This replay cannot be played: the replay is damaged (its setting 'UnitCap' is 1000000, not a whole "
        "number from 1 to 15).");
    EXPECT_FALSE(played);
    EXPECT_EQ(ReadFile(keptPath), crafted) << "left as it is";
}

// The run's event log tells of the run: a replay watched from the end screen or the menu adds none of
// its battle's events to it.
TEST(Watching, AWatchedReplayWritesNothingToTheRunsEventLog) {
    TempDir dir;
    {
        Clicker clicks;
        clicks.On(70, [] { return Live("WatchReplayButton"); });
        bool watched = false;
        InProcessRun::Run({"--offscreen", "--width", "960", "--height", "540", "--scene", "MainGame",
                           "--seed", "6", "--frames", "300", "--autopilot", "--events",
                           dir.File("fought.jsonl"), "--data-dir", dir.File("player")},
                          [&](uint64_t f) {
                              clicks.Drive(f);
                              if (f == 60) {
                                  if (GameObject* hud = World::Get().FindWithTag(Tags::UserInterface))
                                      hud->GetComponent<Match>()->EndGame(true);
                              }
                              if (f == 150) watched = ReplayControl::State().active;
                          });
        EXPECT_TRUE(watched);
        const std::string log = ReadFile(dir.File("fought.jsonl"));
        const size_t ended = log.find("\"type\":\"match_ended\"");
        ASSERT_NE(ended, std::string::npos) << log;
        EXPECT_EQ(log.find('\n', ended) + 1, log.size()) << "the match's end is the log's last line:\n"
                                                         << log.substr(ended);
        EXPECT_EQ(Count(log, "\"type\":\"scene_loaded\""), 1u) << log;
    }
    {
        Clicker clicks;
        clicks.On(5, [] { return Live("ReplaysButton"); });
        clicks.On(20, [] { return Live("ReplayRow"); });
        clicks.On(120, [] { return Live("MenuButton"); });
        bool watched = false;
        InProcessRun::Run(
            {"--offscreen", "--width", "1280", "--height", "720", "--scene", "MainMenu", "--frames", "140",
             "--events", dir.File("menu.jsonl"), "--data-dir", dir.File("player")},
            [&](uint64_t f) {
                clicks.Drive(f);
                if (f == 80) watched = ReplayControl::State().active;
            });
        EXPECT_TRUE(watched);
        // The menu, and the menu again once the replay was left: nothing of the battle between.
        const std::string log = ReadFile(dir.File("menu.jsonl"));
        EXPECT_EQ(Count(log, "\n"), 2u) << log;
        EXPECT_EQ(Count(log, "\"scene\":\"MainMenu\""), 2u) << log;
    }
}

}  // namespace
}  // namespace qd::test
