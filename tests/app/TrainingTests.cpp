// The training flight: the autopilot flies every step to its end (so every step can be finished), the
// summary says victory only then, the training is stored as done and the menu marks it; each step's
// line speaks of the input in use and "Well done!" follows it; Skip leaves without marking it done;
// nothing is scored, recorded or kept to resume, and the high score is left alone.
#include <sstream>
#include <string>
#include <vector>

#include "InProcessRun.h"
#include "RunGame.h"
#include "TestSupport.h"
#include "app/App.h"
#include "platform/core/World.h"
#include "platform/gui/Ui.h"
#include "platform/input/Input.h"
#include "platform/storage/Storage.h"
#include "scenes/TrainingCoach.h"
#include "ui/TrainingCard.h"
#include "world/Match.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// Hits may overlap, because each search restarts one character after the last hit: "aa" in "aaa"
// counts 2. The text "match_ended" in quotes cannot overlap itself, so for the log lines here the
// result is the plain number of entries.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Goes through the permission check first, so a refused click does nothing and shows up only as a
// missing effect in the test. The assertion on null ends this helper alone; the calling test or
// frame callback runs on with the failure recorded.
void Click(GameObject* o) {
    ASSERT_NE(o, nullptr);
    UiOperation op;
    op.object = o;
    if (UiOperationAllowed(op)) OperateUi(op);
}

// The names as the event log writes them, in flying order. The test below indexes this array with
// every value below kTrainingSteps, so a new step needs its name here, at its own place, as well
// as a new total in the expected "of" field.
const char* kSteps[] = {"look",        "throttle",   "fire_at_rock", "switch_weapon",
                        "pick_target", "lead_drone", "missile_lock", "capture"};

TEST(Training, TheAutopilotFinishesEveryStepInOrderAndOnlyThenTheSummarySaysVictory) {
    const TempDir dir;
    // A record of the player's own, which training must leave as it is.
    ASSERT_TRUE(DataFolder::MakeFolder(dir.File("player")));
    // Written before the game starts, so the run loads an existing high score. The same line must
    // still be there after a training that ends with score 0.
    WriteFile(dir.File("player/settings.txt"), "# Quadrant settings 1\nint HighScore=5\n");
    // At 1/60 of a second a frame, 20000 frames allow about 333 seconds of flight, which bounds
    // the run if a step is never finished.
    const RunResult r =
        RunGame("--headless --autopilot --scene Training --fixed-dt 0.0166667 --frames 20000 --events " +
                dir.File("events.jsonl") + " --data-dir " + dir.File("player"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(SummaryLine(r.out).find("scene=Training "), std::string::npos) << r.out;
    EXPECT_NE(SummaryLine(r.out).find(" outcome=victory score=0"), std::string::npos) << r.out;
    const std::string events = ReadFile(dir.File("events.jsonl"));
    size_t at = 0;
    for (int i = 0; i < kTrainingSteps; ++i) {
        // For the first step this builds "type":"training_step","step":"look","index":1,"of":8.
        // The index in the log counts from 1, while the loop counts from 0.
        const std::string step = std::string("\"type\":\"training_step\",\"step\":\"") + kSteps[i] +
                                 "\",\"index\":" + std::to_string(i + 1) + ",\"of\":8";
        // The search starts where the previous step was found, so a step logged too early is not
        // seen and counts as missing. Starting on the old hit itself does no harm, since no two
        // steps have the same text.
        const size_t found = events.find(step, at);
        ASSERT_NE(found, std::string::npos) << "step " << kSteps[i] << " not done, in order:\n" << events;
        at = found;
    }
    // The match ends after the last step, never before.
    EXPECT_GT(events.find("\"match_ended\",\"outcome\":\"victory\""), at);
    // A search that finds nothing gives npos, which is larger than any position, so the comparison
    // above cannot tell a late match end from an absent one. This count shows that it was logged,
    // and logged once.
    EXPECT_EQ(Count(events, "\"match_ended\""), 1u);
    const std::string settings = ReadFile(dir.File("player/settings.txt"));
    EXPECT_NE(settings.find("int TrainingDone=1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("int HighScore=5"), std::string::npos) << settings;
    // Not a battle: no replay, nothing to resume.
    EXPECT_TRUE(DataFolder::ListFiles(dir.File("player/replays")).empty());
    EXPECT_FALSE(DataFolder::Exists(dir.File("player/resume.qdr")));
}

// The same scene without --autopilot, for 3000 frames or about 50 seconds. No time limit may
// finish a step by itself, so the log must hold no step at all and the outcome must stay "none".
TEST(Training, AStepWaitsUntilItIsDone) {
    const TempDir dir;
    // Nobody at the controls: the first step waits for ever, and nothing is stored as done.
    const RunResult r = RunGame("--headless --scene Training --fixed-dt 0.0166667 --frames 3000 --events " +
                                dir.File("events.jsonl") + " --data-dir " + dir.File("player"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(SummaryLine(r.out).find(" outcome=none "), std::string::npos) << r.out;
    EXPECT_EQ(Count(ReadFile(dir.File("events.jsonl")), "training_step"), 0u);
    EXPECT_EQ(ReadFile(dir.File("player/settings.txt")).find("TrainingDone"), std::string::npos);
}

TEST(Training, EachStepHasOneLineForEachInputThatSpeaksOfIt) {
    for (int i = 0; i < kTrainingSteps; ++i) {
        const auto step = static_cast<TrainingStep>(i);
        const std::string keys(TrainingLine(step, InputMode::Keys));
        const std::string pad(TrainingLine(step, InputMode::Pad));
        const std::string touch(TrainingLine(step, InputMode::Touch));
        // The list holds pointers, so the three strings are not copied for each round. The length
        // limit counts bytes, so a letter outside ASCII uses up more than one of the 71 allowed.
        for (const std::string* line : {&keys, &pad, &touch}) {
            EXPECT_FALSE(line->empty()) << i;
            EXPECT_EQ(line->find('\n'), std::string::npos) << "one line: " << *line;
            EXPECT_LT(line->size(), 72u) << *line;
        }
        EXPECT_NE(keys, touch) << i;
        // Words that only make sense with a mouse and keyboard. The search minds upper and lower
        // case, so a new spelling in the keyboard lines, such as a capital "Click", needs its own
        // entry here.
        for (const char* word : {"mouse", "click", "Press T", "Hold W"}) {
            EXPECT_EQ(touch.find(word), std::string::npos) << touch;
            EXPECT_EQ(pad.find(word), std::string::npos) << pad;
        }
    }
    EXPECT_NE(TrainingLine(TrainingStep::PickTarget, InputMode::Keys).find("Press T"), std::string::npos);
    EXPECT_NE(TrainingLine(TrainingStep::PickTarget, InputMode::Touch).find("Tap"), std::string::npos);
    EXPECT_NE(TrainingLine(TrainingStep::Throttle, InputMode::Touch).find("throttle"), std::string::npos);
    EXPECT_NE(TrainingLine(TrainingStep::SwitchWeapon, InputMode::Keys).find("Right-click"),
              std::string::npos);
}

// The two runs differ in purpose. The keys run is flown by the autopilot and so reaches the
// praise; the touch run has nobody flying, so only its first line is checked.
TEST(Training, TheCardShowsTheLineOfTheInputInUseThenWellDone) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        InputMode mode;
    };
    const Case cases[] = {
        {"keys", {"--autopilot"}, InputMode::Keys},
        {"touch", {"--touch"}, InputMode::Touch},
    };
    for (const Case& c : cases) {
        // A folder for each case, so that nothing the first run stores can change what the second
        // one shows.
        const TempDir dir;
        std::vector<std::string> args = {"--headless", "--scene",    "Training",
                                         "--fixed-dt", "0.0166667",  "--frames",
                                         "2000",       "--data-dir", dir.File("player")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string first, praise;
        // Runs with the frame number and looks the card up afresh each time, because the card may
        // be gone in some frames; those are passed over. The first line is taken at frame 2, and
        // the praise is kept from the first frame that shows it.
        RunInProcess(args, [&](uint64_t f) {
            const GameObject* card = LiveObject("TrainingCard");
            const TrainingCard* t = card ? card->GetComponent<TrainingCard>() : nullptr;
            if (!t) return;
            if (f == 2) first = t->Line();
            if (praise.empty() && t->Line() == "Well done!") praise = t->Line();
        });
        EXPECT_EQ(first, TrainingLine(TrainingStep::Look, c.mode)) << c.what;
        if (c.mode == InputMode::Keys) {
            EXPECT_EQ(praise, "Well done!") << c.what;
        }
    }
}

TEST(Training, ThePauseTakesTheCardsPlaceAndTheEndIsTrainingCompleteWithoutScoreOrRecord) {
    const TempDir dir;
    // Each flag starts as the opposite of what is expected at the end. If the callback never
    // reaches a frame, or finds no match there, the flag keeps its wrong value and the test fails
    // instead of passing unseen.
    bool cardInPause = true, pausePanel = false, cardBack = false, finish = false, hudEnd = true;
    bool again = false;
    RunInProcess({"--headless", "--autopilot", "--scene", "Training", "--fixed-dt", "0.0166667", "--frames",
                  "1500", "--data-dir", dir.File("player")},
                 [&](uint64_t f) {
                     // Looked up every frame and not kept, since "Fly it again" at frame 1450
                     // starts the scene anew and a stored pointer could outlive its object.
                     GameObject* hud = World::Get().FindWithTag(Tags::UserInterface);
                     Match* m = hud ? hud->GetComponent<Match>() : nullptr;
                     if (!m) return;
                     if (f == 100) m->PauseButtonClick();
                     // One frame after the pause was asked for, so the screen has had a frame to
                     // change. Resuming comes last, after both flags are read, and its effect is
                     // read at frame 102 for the same reason.
                     if (f == 101) {
                         cardInPause = LiveObject("TrainingCard") != nullptr;
                         pausePanel = LiveObject("ResumeButton") != nullptr;
                         m->ResumeButtonClick();
                     }
                     if (f == 102) cardBack = LiveObject("TrainingCard") != nullptr;
                     if (f == 1450) {
                         finish = m->Ended() && LiveObject("TrainingFinish") != nullptr;
                         hudEnd = LiveObject("WatchReplayButton") != nullptr ||
                                  LiveObject("ResumeButton") != nullptr;
                         Click(LiveObject("AgainButton"));
                     }
                     // The scene name alone would also fit the training that just ended. The card
                     // showing the first step's line again is what proves a new start.
                     if (f == 1460) {
                         const GameObject* card = LiveObject("TrainingCard");
                         again = World::Get().ActiveScene() == "Training" && card &&
                                 card->GetComponent<TrainingCard>()->Line() ==
                                     TrainingLine(TrainingStep::Look, InputMode::Keys);
                     }
                 });
    EXPECT_FALSE(cardInPause);
    EXPECT_TRUE(pausePanel);
    EXPECT_TRUE(cardBack);
    EXPECT_TRUE(finish) << "every step done by frame 1450";
    EXPECT_FALSE(hudEnd) << "the battle's end screen, with its score and record, is not the training's";
    EXPECT_TRUE(again) << "Fly it again: from the first step";
}

// Three runs share one data folder, and their order matters: skip first, then finish, then open
// the menu again. What one run stores is what the next one reads.
TEST(Training, TheMenuOffersItFirstMarksItDoneOnceFinishedAndSkipLeavesItUndone) {
    const TempDir dir;
    std::string fresh, done;
    bool skipped = false, loaded = false;
    // A fresh data folder: the menu calls a new pilot to it; Training loads; Skip goes back.
    RunInProcess({"--headless", "--frames", "40", "--data-dir", dir.File("player")}, [&](uint64_t f) {
        if (f == 2) {
            fresh = LiveObject("TrainingText")->GetComponent<UiLabel>()->text;
            Click(LiveObject("TrainingButton"));
        }
        if (f == 10) {
            loaded = World::Get().ActiveScene() == "Training" && LiveObject("SkipButton") != nullptr;
            Click(LiveObject("SkipButton"));
        }
        if (f == 20) skipped = World::Get().ActiveScene() == "MainMenu";
    });
    EXPECT_EQ(fresh, "New pilot? Start here");
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(skipped);
    // Read after the skipped run and before the finished one; later the entry would rightly be
    // there.
    EXPECT_EQ(ReadFile(dir.File("player/settings.txt")).find("TrainingDone"), std::string::npos);

    ASSERT_EQ(
        RunGame("--headless --autopilot --scene Training --fixed-dt 0.0166667 --frames 20000 --data-dir " +
                dir.File("player"))
            .status,
        0);
    bool again = false;
    // A new run on the same folder, so the "Done" text can only come from what the autopilot's run
    // stored, not from anything kept in memory by the menu.
    RunInProcess({"--headless", "--frames", "20", "--data-dir", dir.File("player")}, [&](uint64_t f) {
        if (f == 2) {
            done = LiveObject("TrainingText")->GetComponent<UiLabel>()->text;
            Click(LiveObject("TrainingButton"));
        }
        if (f == 10) again = World::Get().ActiveScene() == "Training";
    });
    EXPECT_EQ(done, "Done \u00b7 fly it again any time");
    EXPECT_TRUE(again) << "it can be flown again";
}

}  // namespace
}  // namespace qd::test
