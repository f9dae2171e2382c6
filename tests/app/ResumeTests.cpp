// A match that survives the app being killed: the resume file kept while the match runs (every half
// minute, at a pause, on a lost focus), a real kill -9 of a headless run resumed to the summary line
// an uninterrupted run gives at that frame, on both battles; the match handed back paused and played
// on, its recording whole; the file gone once the match ends or is left; a damaged or foreign file
// kept as a replay and never resumed; the main menu's "Resume the battle" and its progress card.
#include <SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "InProcessRun.h"
#include "OffscreenSupport.h"
#include "RunGame.h"
#include "TestSupport.h"
#include "app/App.h"
#include "platform/core/World.h"
#include "platform/gui/Ui.h"
#include "platform/replay/ReplayControl.h"
#include "platform/replay/ReplayFile.h"
#include "platform/storage/Storage.h"
#include "world/Match.h"
#include "world/ReplayRules.h"
#include "world/Vocabulary.h"

// Handed to posix_spawn below, so the started game gets the same environment variables as the test
// process.
extern char** environ;

namespace qd::test {
namespace {

// The header of a replay or resume file (frames 0 when it cannot be read).
Replay::Header HeaderOf(const std::string& path) {
    // Installed on every call, so reading a header does not depend on a test having started a game
    // in this process first.
    InstallReplayRules();
    Replay::Header h;
    std::string error;
    // A failed read is folded into 0 frames and its error text dropped; callers need no separate
    // check, since their expected frame counts are all above zero.
    if (!Replay::Reader::ReadHeader(ReadFile(path), &h, &error)) h.frames = 0;
    return h;
}

// Starts the game's program with `args` in the background, waits until `file` exists, and kills the
// program outright (SIGKILL, as a phone's system kills a game in the background). True when it was
// killed so, with the file there.
bool KillOnceWritten(const std::string& args, const std::string& file) {
    // "exec" makes the shell become the game, so the pid from posix_spawn is the game's own.
    // Without it the SIGKILL could hit only the shell and leave the game running and writing. The
    // shell also splits `args` at spaces, so a path in it must hold none.
    const std::string command = "exec " + std::string(QUADRANT_BINARY) + " " + args + " >/dev/null 2>&1";
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    // Bounds the wait: if the file never appears, the loop ends after two minutes, the program is
    // still killed and reaped, and the last check returns false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!DataFolder::Exists(file) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    kill(pid, SIGKILL);
    int status = 0;
    // Reaps the child and tells how it ended. A game that had already exited by itself also gets
    // here, but WIFSIGNALED is then false, so a normal exit with a file left behind does not pass
    // for a kill.
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && DataFolder::Exists(file);
}

// Looks the match up afresh on each call, through the object tagged as the user interface, so no
// pointer is held from one frame to a later one. Null when nothing carries that tag.
Match* TheMatch() {
    GameObject* hud = World::Get().FindWithTag(Tags::UserInterface);
    return hud ? hud->GetComponent<Match>() : nullptr;
}

// Works a control as the player's click would (the replay records it).
void Operate(GameObject* o) {
    // A fatal assertion in a helper returns from the helper only: the failure is recorded, but the
    // calling test runs on.
    ASSERT_NE(o, nullptr);
    UiOperation op;
    op.object = o;
    // An operation that is not allowed is dropped without a failure here; the test then fails on
    // the effect it expected of the click.
    if (UiOperationAllowed(op)) OperateUi(op);
}

// One battle to run. `setUp` is pasted onto the end of the command line as it stands, so it must
// begin with a space or be empty.
struct Battle {
    const char* scene;
    int seed;
    const char* setUp = "";  // more options (a skirmish's set-up)
};
// Invulnerable, so that no battle is over before the first half minute has been kept.
const Battle kBattles[] = {
    {"MainGame", 7},
    {"OrbitalPlatform", 3},
    {"Skirmish", 2, " --set SkirmishTeams=2 --set SkirmishUnitCap=5 --set SkirmishArena=0"}};
// Options shared by the runs that must agree: the same seed and the same fixed step each time. At
// 0.0166667 s a frame, 1800 frames make 30 s. The frame count and data folder are left to the
// caller, who appends them with a leading space.
std::string BattleArgs(const Battle& b) {
    return std::string("--headless --autopilot --scene ") + b.scene + " --seed " + std::to_string(b.seed) +
           " --fixed-dt 0.0166667 --set Invulnerability=1" + b.setUp;
}

TEST(Resume, AKilledMatchResumesToTheSummaryLineOfAnUninterruptedRunAtItsLastKeptFrame) {
    for (const Battle& b : kBattles) {
        const TempDir dir;
        const std::string resume = dir.File("player/resume.qdr");
        ASSERT_TRUE(DataFolder::MakeFolder(dir.File("player")));
        // The frame count is far beyond what can be reached before the kill, so the file comes
        // from a save during play and not from the one made when a run ends.
        ASSERT_TRUE(
            KillOnceWritten(BattleArgs(b) + " --frames 100000000 --data-dir " + dir.File("player"), resume))
            << b.scene;
        const Replay::Header h = HeaderOf(resume);
        // At least, not exactly, 1800: the game runs on between the save and the kill and may save
        // again. All that follows therefore uses the count read from the file.
        ASSERT_GE(h.frames, 1800u) << b.scene << ": half a minute at 60 frames a second";
        EXPECT_EQ(h.outcome, Replay::Outcome::None);
        const std::string k = std::to_string(h.frames);

        // The uninterrupted run gets a data folder of its own, so that it leaves the killed run's
        // resume file alone.
        const RunResult whole =
            RunGame(BattleArgs(b) + " --frames " + k + " --data-dir " + dir.File("other"));
        ASSERT_EQ(whole.status, 0) << whole.out;
        // Frames stepped while catching up count towards --frames, so asking for exactly the kept
        // number stops the run at the last kept frame.
        const RunResult resumed =
            RunGame("--headless --resume --frames " + k + " --data-dir " + dir.File("player"));
        ASSERT_EQ(resumed.status, 0) << resumed.out;
        // Two missing summary lines would compare equal, so the first must be shown to exist.
        EXPECT_NE(SummaryLine(whole.out), "");
        EXPECT_EQ(SummaryLine(resumed.out), SummaryLine(whole.out)) << b.scene;

        // Handed back paused: the frames after it run, the battle's clock does not.
        const RunResult later = RunGame("--headless --resume --frames " + std::to_string(h.frames + 60) +
                                        " --data-dir " + dir.File("player"));
        ASSERT_EQ(later.status, 0) << later.out;
        const std::string line = SummaryLine(whole.out);
        // Cuts out the time field with its leading space, such as " time=30.000" for 1800 frames.
        // Joined to the new count it gives "frames=1860 time=30.000": sixty more frames, the same
        // battle time.
        const std::string time =
            line.substr(line.find(" time="), line.find(" outcome=") - line.find(" time="));
        EXPECT_NE(SummaryLine(later.out).find("frames=" + std::to_string(h.frames + 60) + time),
                  std::string::npos)
            << SummaryLine(later.out) << " vs " << line;
    }
}

TEST(Resume, AResumedMatchPlaysOnAndItsRecordingReplaysExactly) {
    const TempDir dir;
    // 2000 is no multiple of 1800, so finding 2000 frames kept shows a save at the run's end, not
    // just the one at half a minute.
    const RunResult first =
        RunGame(BattleArgs(kBattles[0]) + " --frames 2000 --data-dir " + dir.File("player"));
    ASSERT_EQ(first.status, 0) << first.out;
    const uint32_t kept = HeaderOf(dir.File("player/resume.qdr")).frames;
    ASSERT_EQ(kept, 2000u) << "a run that ends mid-match keeps it whole";
    bool paused = false;
    float resumedAt = 0.0f;
    const std::string summary =
        RunInProcess({"--headless", "--resume", "--autopilot", "--frames", "2900", "--record",
                      dir.File("whole.qdr"), "--data-dir", dir.File("player")},
                     [&](uint64_t f) {
                         // Ten frames past the 2000 recorded ones, so catching up is over. The
                         // pause is read before the click that ends it.
                         if (f == 2010) {
                             paused = TheMatch() && TheMatch()->userPause && World::Get().TimeScale() == 0.0f;
                             resumedAt = static_cast<float>(World::Get().TimeExact());
                             Operate(LiveObject("ResumeButton"));
                         }
                     });
    EXPECT_TRUE(paused) << "handed back paused";
    EXPECT_NE(summary.find("frames=2900 "), std::string::npos) << summary;
    // 2000 frames of 0.0166667 s come to 33.333 s; a match that had stayed paused would still show
    // that time at frame 2900.
    EXPECT_EQ(summary.find(" time=33.333 "), std::string::npos) << "played on after the pause: " << summary;
    EXPECT_GT(resumedAt, 33.0f);
    // The battle from its first frame, the cut-off part and the part played on, replays exactly.
    const RunResult replay =
        RunGame("--headless --replay " + dir.File("whole.qdr") + " --data-dir " + dir.File("v"));
    EXPECT_EQ(replay.status, 0) << replay.out;
    EXPECT_EQ(SummaryLine(replay.out), summary);
    EXPECT_EQ(HeaderOf(dir.File("whole.qdr")).frames, 2900u);
    // This run also ends mid-match, so the resume file is written anew, now with all 2900 frames,
    // and must equal the recording byte for byte.
    EXPECT_EQ(ReadFile(dir.File("player/resume.qdr")), ReadFile(dir.File("whole.qdr")));
}

TEST(Resume, TheFileIsKeptAtAPauseAndEveryHalfMinuteAndGoesWhenTheMatchEndsOrIsLeft) {
    struct Case {
        const char* what;
        std::function<void(Match&)> end;
    };
    const Case cases[] = {
        {"left", [](Match& m) { m.ExitButtonClick(); }},
        {"won", [](Match& m) { m.EndGame(true); }},
        {"lost", [](Match& m) { m.EndGame(false); }},
    };
    for (const Case& c : cases) {
        const TempDir dir;
        const std::string resume = dir.File("player/resume.qdr");
        // Both flags start at the value that fails, so a frame the hook never reached cannot pass
        // the test.
        uint32_t atHalfMinute = 0, atPause = 0;
        bool before = true, after = true;
        RunInProcess({"--headless", "--scene", "MainGame", "--seed", "4", "--fixed-dt", "0.0166667",
                      "--frames", "2300", "--data-dir", dir.File("player")},
                     [&](uint64_t f) {
                         if (f == 1799) before = DataFolder::Exists(resume);
                         if (f == 1800) atHalfMinute = HeaderOf(resume).frames;
                         // The click is made after frame 1900 has run, so the pause shows in the
                         // next one; the file read at 1901 thus holds 1901 frames, the pausing
                         // frame included.
                         if (f == 1900) TheMatch()->PauseButtonClick();
                         if (f == 1901) atPause = HeaderOf(resume).frames;
                         if (f == 1950) TheMatch()->ResumeButtonClick();
                         // The match is back in play since 1950, and two frames are allowed for
                         // the ending to take the file away.
                         if (f == 2100) c.end(*TheMatch());
                         if (f == 2102) after = DataFolder::Exists(resume);
                     });
        EXPECT_FALSE(before) << c.what << ": nothing kept before the first half minute";
        EXPECT_EQ(atHalfMinute, 1800u) << c.what << ": 30 s of play";
        EXPECT_EQ(atPause, 1901u) << c.what << ": the frame that paused";
        EXPECT_FALSE(after) << c.what;
        // Looked at again after the run's last frame, since a run stopped mid-match writes the
        // file at its end; an ended or left match must not bring it back.
        EXPECT_FALSE(DataFolder::Exists(resume)) << c.what;
    }
}

TEST(Resume, TheFileIsKeptTheMomentTheAppLosesFocusGoesToTheBackgroundOrIsHidden) {
    struct Case {
        const char* what;
        Uint32 type;
        Uint8 windowEvent;
    };
    // For the window events the second number tells which kind it is; the background event is
    // known by its type alone, hence the 0.
    const Case cases[] = {
        {"focus lost", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST},
        {"hidden (a browser's tab, a minimised window)", SDL_WINDOWEVENT, SDL_WINDOWEVENT_HIDDEN},
        {"sent to the background (a phone)", SDL_APP_WILLENTERBACKGROUND, 0},
    };
    for (const Case& c : cases) {
        const TempDir dir;
        uint32_t kept = 0;
        bool paused = false;
        // The run is far too short to reach the half-minute save, so a file found at frame 101 can
        // only come from the event.
        RunInProcess(
            {"--offscreen", "--width", "640", "--height", "360", "--scene", "MainGame", "--seed", "5",
             "--frame-times", "0.0171,0.009,0.0342", "--frames", "130", "--data-dir", dir.File("player")},
            [&](uint64_t f) {
                if (f == 100) {
                    SDL_Event e{};
                    e.type = c.type;
                    e.window.event = c.windowEvent;
                    // The window is taken from the current GL context, so the event names the one
                    // the game is drawing to.
                    e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
                    // SDL copies the event into its queue, so the local may go out of scope.
                    // Pushed after frame 100, it is handled in frame 101, which is why 101 frames
                    // are expected.
                    SDL_PushEvent(&e);
                }
                if (f == 101) {
                    kept = HeaderOf(dir.File("player/resume.qdr")).frames;
                    paused = TheMatch() && TheMatch()->userPause;
                }
            });
        EXPECT_EQ(kept, 101u) << c.what;
        EXPECT_TRUE(paused) << c.what;
    }
}

TEST(Resume, AMatchNotResumedIsKeptAsAReplayWhenTheNextBattleBegins) {
    const TempDir dir;
    // 900 frames are 15 s, so this file too comes from the run's end.
    ASSERT_EQ(RunGame(BattleArgs(kBattles[0]) + " --frames 900 --data-dir " + dir.File("player")).status, 0);
    const std::string cutOff = ReadFile(dir.File("player/resume.qdr"));
    ASSERT_FALSE(cutOff.empty());
    // Its copy among the replays is gone (as when the app was killed before writing it).
    for (const std::string& name : DataFolder::ListFiles(dir.File("player/replays")))
        DataFolder::RemoveFile(dir.File("player/replays/" + name));
    ASSERT_EQ(RunGame(BattleArgs(kBattles[1]) + " --frames 300 --data-dir " + dir.File("player")).status, 0);
    std::vector<std::string> kept;
    for (const std::string& name : DataFolder::ListFiles(dir.File("player/replays")))
        kept.push_back(ReadFile(dir.File("player/replays/" + name)));
    // With the folder emptied above, one of the two can only have been made from the resume file
    // when the second battle began.
    ASSERT_EQ(kept.size(), 2u) << "the cut-off match and the new battle";
    // Either position will do, as the order in which the folder is listed is not relied on.
    EXPECT_TRUE(kept[0] == cutOff || kept[1] == cutOff);
    EXPECT_EQ(HeaderOf(dir.File("player/resume.qdr")).scene, "OrbitalPlatform")
        << "the new battle's to resume";
}

TEST(Resume, ADamagedOrForeignFileIsKeptAsAReplayAndNeverResumed) {
    const TempDir source;
    ASSERT_EQ(RunGame(BattleArgs(kBattles[0]) + " --frames 400 --data-dir " + source.File("p")).status, 0);
    const std::string good = ReadFile(source.File("p/resume.qdr"));
    ASSERT_FALSE(good.empty());
    Replay::Recorder recorder;
    // A single frame is enough: the file is well formed, and only the build named in its header
    // sets it apart.
    recorder.Add(0.0166667f, Input::State{}, {});
    Replay::Header foreign;
    foreign.build = "another-build";
    foreign.scene = "MainGame";
    struct Case {
        const char* what;
        std::string bytes;
        const char* says;
    };
    // Half the file, then the full length with one bit of byte 200 flipped (XOR with 0x20 always
    // changes it), then a whole file from elsewhere. `says` is the reason that must appear in the
    // program's message.
    const Case cases[] = {
        {"cut short", good.substr(0, good.size() / 2), "damaged"},
        {"one byte changed", good.substr(0, 200) + char(good[200] ^ 0x20) + good.substr(201), "damaged"},
        {"another build", recorder.Encode(foreign), "another build"},
    };
    for (const Case& c : cases) {
        const TempDir dir;
        ASSERT_TRUE(DataFolder::MakeFolder(dir.File("player")));
        WriteFile(dir.File("player/resume.qdr"), c.bytes);
        // No --frames is given: the refused run has to end by itself, with status 2 and no summary
        // line.
        const RunResult r = RunGame("--headless --resume --data-dir " + dir.File("player"));
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find("quadrant: cannot resume the battle: "), std::string::npos) << c.what << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << r.out;
        EXPECT_EQ(SummaryLine(r.out), "") << c.what;
        EXPECT_FALSE(DataFolder::Exists(dir.File("player/resume.qdr"))) << c.what;
        const std::vector<std::string> kept = DataFolder::ListFiles(dir.File("player/replays"));
        ASSERT_EQ(kept.size(), 1u) << c.what;
        EXPECT_EQ(ReadFile(dir.File("player/replays/" + kept[0])), c.bytes) << c.what << ": kept whole";

        // The menu offers nothing to resume.
        WriteFile(dir.File("player/resume.qdr"), c.bytes);
        // Starts true and is set anew on each frame, so the last of the five decides, and a hook
        // that never ran fails.
        bool offered = true;
        RunInProcess({"--headless", "--frames", "5", "--data-dir", dir.File("player")},
                     [&](uint64_t f) { offered = LiveObject("ResumeBattleButton") != nullptr; });
        EXPECT_FALSE(offered) << c.what;
    }
}

TEST(Resume, TheMenuOffersTheCutOffMatchAndResumesItBehindAProgressCard) {
    const TempDir dir;
    // 3000 frames of 0.0166667 s make 50 s, the "0:50" expected on the menu.
    ASSERT_EQ(RunGame(BattleArgs(kBattles[1]) + " --frames 3000 --data-dir " + dir.File("player")).status, 0);
    const int32_t score = HeaderOf(dir.File("player/resume.qdr")).score;
    std::string line;
    bool card = false, handedBack = false, cardGone = false;
    // Below the accepted range, so a missing card or bar fails the check for progress above 0.
    float progressSeen = -1.0f;
    // Catching up, every frame stepped counts as one of the run's: 3 on the menu, the match's 3000,
    // then the match handed back.
    bool clicked = false, looked = false;
    RunInProcess({"--offscreen", "--width", "1280", "--height", "720", "--frames", "3050", "--data-dir",
                  dir.File("player")},
                 [&](uint64_t f) {
                     if (f == 3) {
                         GameObject* text = LiveObject("ResumeText");
                         if (text) line = text->GetComponent<UiLabel>()->text;
                         Operate(LiveObject("ResumeBattleButton"));
                         clicked = true;
                         return;
                     }
                     // Runs once, on the first hook call after the click, when catching up has
                     // begun but is not done; the bar's horizontal scale must then lie strictly
                     // between 0 and 1.
                     if (clicked && !looked) {
                         looked = true;
                         card = LiveObject("ResumeCard") != nullptr;
                         if (GameObject* fill = LiveObject("ResumeFill"))
                             progressSeen = fill->GetComponent<UiRect>()->scale.x;
                     }
                     // 3 menu frames and 3000 of the match make 3003, so by 3040 the match has
                     // been handed back for some frames.
                     if (f == 3040) {
                         Match* m = TheMatch();
                         handedBack = World::Get().ActiveScene() == "OrbitalPlatform" && m && m->userPause &&
                                      !ReplayControl::State().active;
                         cardGone = LiveObject("ResumeCard") == nullptr;
                     }
                 });
    EXPECT_EQ(line, "Orbital Platform\n0:50 \u00b7 score " + std::to_string(score)) << line;
    EXPECT_TRUE(card);
    EXPECT_GT(progressSeen, 0.0f);
    EXPECT_LT(progressSeen, 1.0f);
    EXPECT_TRUE(handedBack);
    EXPECT_TRUE(cardGone);
}

}  // namespace
}  // namespace qd::test
