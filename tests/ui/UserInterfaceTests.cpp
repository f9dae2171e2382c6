// The battle HUD: score and high score, win check, pause and end screens, time scale, messages,
// target read-out, focus loss, and the HUD layout's wiring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/core/Report.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/gui/Ui.h"
#include "platform/input/Input.h"
#include "platform/storage/Storage.h"
#include "ui/EndAccount.h"
#include "ui/HudLayout.h"
#include "ui/UserInterface.h"
#include "world/Account.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// The scene name ties the helpers together: SetUp registers BuildTestBattle under it, StartBattle
// loads it, and the new game test expects it to be the active scene again after the reload.
constexpr const char* kBattle = "HudTestBattle";

// The team objects the test battle scene builds next to the HUD.
std::vector<std::string>& BattleTeams() {
    // The scene builder takes no arguments, so the team list reaches it through this shared
    // static. It outlives a single test, which is why SetUp puts the two default teams back.
    static std::vector<std::string> teams;
    return teams;
}

// Runs at every load of the battle, also the reload behind "New Game", and reads the team list at
// that moment. Each entry gives one object, so {"Team1", "Team1"} makes two objects of one team.
void BuildTestBattle() {
    BuildHud();
    for (const std::string& tag : BattleTeams())
        World::Get().Create("Unit " + tag)->SetTag(tag);
}

// Fixture for the HUD tests. A test calls StartBattle first, then drives the HUD through its
// handlers and through game time, and reads the labels, the time scale and the report line back.
class HudTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        Report::Clear();
        BattleTeams() = {"Team1", "Team2"};
        World::RegisterScene(kBattle, BuildTestBattle);
        // The exit tests only compare the active scene's name, so one object is enough for a menu.
        World::RegisterScene(std::string(Scenes::MainMenu), [] { World::Get().Create("Menu"); });
    }
    // Loads the test battle with these team objects and runs its first frame.
    void StartBattle(std::vector<std::string> teams = {"Team1", "Team2"}) {
        // Has to be set before the load below, because BuildTestBattle reads the list while the
        // scene is being built.
        BattleTeams() = std::move(teams);
        world().Reset();  // a fresh start: time 0 at normal speed
        ASSERT_TRUE(world().LoadSceneNow(kBattle));
        Frames(1);
        ASSERT_NE(Hud(), nullptr);
    }
    // Looks the HUD up anew on each call, because a scene load replaces it and a kept pointer
    // would then point at a destroyed object. Gives null when the active scene has no HUD, as in
    // the main menu.
    UserInterface* Hud() {
        GameObject* o = world().FindWithTag(Tags::UserInterface);
        return o ? o->GetComponent<UserInterface>() : nullptr;
    }
    std::string Text(const Ref<UiLabel>& label) { return label ? label->Text() : "<none>"; }
    // Follows Hud() without a null check, so it may be called only while a battle is loaded.
    bool PauseShown() { return Hud()->pauseMenu && Hud()->pauseMenu->ActiveSelf(); }
    // The arguments are fixed fillers: the tests search the line only for its outcome and score
    // parts.
    std::string ReportLine() { return Report::SummaryLine("s", 0, 0.0); }
    // Steps frames until game time reaches `t` or the match stops time.
    void PlayUntil(double t) {
        // A match that ends sets the time scale to 0 and game time stops, so a loop on time alone
        // would never finish. The small tolerance keeps a rounding error in the summed time from
        // costing an extra frame.
        while (world().TimeExact() < t - 1e-9 && world().TimeScale() > 0.0f)
            Frames(1);
    }
};

// --- score ---------------------------------------------------------------------------------------------

TEST_F(HudTest, ScoreLabelShowsDashesForZero) {
    struct Case {
        int storedRecord;  // -1: no stored record
        int points;
        const char* label;
    };
    // Score and record turn to dashes independently of each other. In the last case there is no
    // record, so 150 points pass it at once and both lines show 150.
    const Case cases[] = {
        {-1, 0, "Score: --\nHigh Score: --\n"},
        {400, 0, "Score: --\nHigh Score: 400\n"},
        {400, 150, "Score: 150\nHigh Score: 400\n"},
        {-1, 150, "Score: 150\nHigh Score: 150\n"},
    };
    for (const Case& c : cases) {
        Settings::Clear();
        // Stored before StartBattle: the {400, 0} case makes no score call, so the label written
        // at creation must already know the record.
        if (c.storedRecord >= 0) Settings::SetInt(Keys::HighScore, c.storedRecord);
        StartBattle();
        if (c.points) Hud()->UpdateScore(c.points);
        EXPECT_EQ(Text(Hud()->scoreText), c.label) << "record " << c.storedRecord << " points " << c.points;
    }
}

TEST_F(HudTest, HighScoreIsStoredAndSavedOnlyWhenPassed) {
    Settings::SetInt(Keys::HighScore, 300);
    StartBattle();
    // Counted after the start, so that only the saves made by the score calls below are compared.
    const int saves = Settings::SaveCount();
    // UpdateScore adds to the score: 200, then 300, which equals the record, then 350 and 375
    // beyond it.
    Hud()->UpdateScore(200);
    Hud()->UpdateScore(100);  // equals the record: not rewritten
    EXPECT_EQ(Settings::SaveCount(), saves);
    EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 300);

    Hud()->UpdateScore(50);  // passes it: stored and saved at once
    EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 350);
    EXPECT_EQ(Settings::SaveCount(), saves + 1);
    Hud()->UpdateScore(25);  // every further kill beyond the record saves again
    EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 375);
    EXPECT_EQ(Settings::SaveCount(), saves + 2);
    EXPECT_EQ(Text(Hud()->scoreText), "Score: 375\nHigh Score: 375\n");
}

TEST_F(HudTest, CreationWritesNothingWithoutARecordToPass) {
    // Counted before the start this time, so a save made while the HUD is created would show.
    const int saves = Settings::SaveCount();
    StartBattle();
    EXPECT_EQ(Settings::SaveCount(), saves);
    // Asks for the key itself, because a stored 0 would read the same as no record.
    EXPECT_FALSE(Settings::HasKey(Keys::HighScore));
    EXPECT_EQ(Hud()->playerScore, 0);
}

// --- win check -----------------------------------------------------------------------------------------

TEST_F(HudTest, WinCheckEndsOnlyWhenExactlyOneTeamIsLeft) {
    struct Case {
        std::vector<std::string> teams;
        const char* outcome;  // "none", "victory" or "defeat"
    };
    // What counts is the number of different teams, not of objects. With no team left there is no
    // winner, and Team2 against Team4 goes on although the player's side is gone. A single team
    // left means victory for Team1 and defeat for another.
    const std::vector<Case> cases = {
        {{}, "none"},
        {{"Team1"}, "victory"},
        {{"Team1", "Team1"}, "victory"},
        {{"Team3"}, "defeat"},
        {{"Team4", "Team4"}, "defeat"},
        {{"Team1", "Team2"}, "none"},
        {{"Team2", "Team4"}, "none"},
        {{"Team1", "Team2", "Team3", "Team4"}, "none"},
    };
    for (const Case& c : cases) {
        Report::Clear();
        StartBattle(c.teams);
        // Called directly, one frame into the match, long before the scheduled check at 5 s could
        // decide the outcome.
        Hud()->WinCheck();
        const std::string outcome = c.outcome;
        SCOPED_TRACE(outcome + " with " + std::to_string(c.teams.size()) + " objects");
        EXPECT_NE(ReportLine().find("outcome=" + outcome), std::string::npos) << ReportLine();
        if (outcome == "none") {
            EXPECT_FALSE(PauseShown());
            // An undecided check must leave the match running at normal speed.
            EXPECT_EQ(world().TimeScale(), 1.0f);
        } else {
            EXPECT_TRUE(PauseShown());
            EXPECT_EQ(world().TimeScale(), 0.0f);
            EXPECT_EQ(Text(Hud()->pauseTitleText), outcome == "victory" ? "Victory!" : "Game Over!");
            EXPECT_EQ(Text(Hud()->resumeButtonText), "New Game");
        }
    }
}

TEST_F(HudTest, InactiveTeamObjectsDoNotCount) {
    StartBattle({"Team1"});
    GameObject* hidden = world().Create("Hidden");
    hidden->SetTag("Team2");
    // Were the hidden object counted, two teams would be left and the match would not end.
    hidden->SetActive(false);
    Hud()->WinCheck();
    EXPECT_EQ(Text(Hud()->pauseTitleText), "Victory!");
}

TEST_F(HudTest, WinCheckRunsEveryFiveSecondsFromFive) {
    StartBattle({"Team1", "Team2"});
    RunUntil(4.9);
    GameObject* enemy = world().FindWithTag("Team2");
    ASSERT_NE(enemy, nullptr);
    // The enemy falls at 4.9 s, so from here a check would end the match; the one at 5 s is the
    // first to see it.
    world().Destroy(enemy);
    RunUntil(4.95);
    EXPECT_FALSE(PauseShown()) << "no check before 5 s";
    // PlayUntil rather than RunUntil, because the check at 5 s stops game time before 5.05 is
    // reached.
    PlayUntil(5.05);
    EXPECT_TRUE(PauseShown());
    EXPECT_EQ(Text(Hud()->pauseTitleText), "Victory!");
}

TEST_F(HudTest, LaterWinChecksSeeTeamsThatFellAfterTheFirst) {
    StartBattle({"Team1", "Team3"});
    // Passes the check at 5 s with both teams alive, so the schedule has to go on after a check
    // without result.
    RunUntil(6.0);
    EXPECT_FALSE(PauseShown());
    // Falls at 6 s, between two checks: nothing may happen by 9.9 s, and the check at 10 s finds
    // only Team3, a defeat.
    world().Destroy(world().FindWithTag("Team1"));
    RunUntil(9.9);
    EXPECT_FALSE(PauseShown());
    PlayUntil(10.05);
    EXPECT_TRUE(PauseShown());
    EXPECT_EQ(Text(Hud()->pauseTitleText), "Game Over!");
}

// --- end and pause screens -------------------------------------------------------------------------------

TEST_F(HudTest, EndScreenTexts) {
    struct Case {
        int storedRecord;  // -1: none
        int points;
        bool won;
        const char* title;
        const char* sub;
        const char* record;  // the stored record's own line, under the end text
    };
    // Reaching the record is enough for the high score line, even 0 against no record. In the
    // {400, 400} case the line appears, yet the record's own line stays "Best 400", since an equal
    // score does not rewrite the record.
    const Case cases[] = {
        {-1, 0, false, "Game Over!", "High Score: 0\nYour Score: 0\nYou got a new high score!", ""},
        // A record kept from before its making was stored: its number alone.
        {400, 150, true, "Victory!", "High Score: 400\nYour Score: 150\n", "Best 400"},
        {400, 400, true, "Victory!", "High Score: 400\nYour Score: 400\nYou got a new high score!",
         "Best 400"},
        // A record set in this match says how it was made (the settings of a fresh store), on its own
        // line: the end text stays as the rules write it.
        {400, 650, false, "Game Over!", "High Score: 650\nYour Score: 650\nYou got a new high score!",
         "Best 650, set on Easy, unit cap 5"},
    };
    for (const Case& c : cases) {
        Settings::Clear();
        if (c.storedRecord >= 0) Settings::SetInt(Keys::HighScore, c.storedRecord);
        StartBattle();
        if (c.points) Hud()->UpdateScore(c.points);
        Hud()->EndGame(c.won);
        EXPECT_EQ(Text(Hud()->pauseTitleText), c.title);
        EXPECT_EQ(Text(Hud()->pauseSubText), c.sub);
        const EndAccount* account = Hud()->Object().GetComponent<EndAccount>();
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(Text(account->recordText), c.record);
        EXPECT_TRUE(account->Showing()) << "the match's account beside the end panel";
        EXPECT_EQ(Text(Hud()->resumeButtonText), "New Game");
        EXPECT_EQ(world().TimeScale(), 0.0f);
        EXPECT_TRUE(PauseShown());
        // The resume button acts as "New Game" only when the stop is not the user's own pause.
        EXPECT_FALSE(Hud()->userPause);
    }
}

TEST_F(HudTest, TheEndScreenGivesTheMatchsAccountInABlockOfItsOwn) {
    StartBattle();
    // Both default teams stay alive, so the win checks every five seconds let the match run this
    // long. The clock starts a frame late, which leaves a little under 65.5 s, shown as 1:05.
    PlayUntil(65.5);  // the match's clock started with its creation step, a frame in
    for (int i = 0; i < 10; ++i)
        Account::ShotFired();
    for (int i = 0; i < 4; ++i)
        Account::ShotLanded();
    // The account groups kills by name: two entries of one name and one of the other give the
    // total of 3 and the two indented lines.
    Account::Killed("Dart fighter");
    Account::Killed("Hammer bomber");
    Account::Killed("Dart fighter");
    Account::Captured();
    Account::Dealt(30);
    Account::Took(120);
    Account::Destroyed("Destroyed by Orange Bastion battery");
    // Pauses after the account has been filled, so that it stays hidden because this is a pause
    // and not because it is empty.
    Hud()->PauseButtonClick();
    const EndAccount* account = Hud()->Object().GetComponent<EndAccount>();
    ASSERT_NE(account, nullptr);
    EXPECT_FALSE(account->Showing()) << "the pause has no account";
    EXPECT_EQ(Text(account->recordText), "");
    Hud()->ResumeButtonClick();
    Hud()->EndGame(false);
    EXPECT_TRUE(account->Showing());
    EXPECT_EQ(Text(account->causeText), "Destroyed by Orange Bastion battery");
    EXPECT_EQ(
        Text(account->accountText),
        "Time 1:05\nKills 3\n   Dart fighter: 2\n   Hammer bomber: 1\nShots 10, hits 4 (40%)\nCaptures 1\n"
        "Damage dealt 30\nDamage taken 120");
    EXPECT_EQ(Text(Hud()->pauseSubText), "High Score: 0\nYour Score: 0\nYou got a new high score!")
        << "the end text as the rules write it";
    // Beside the end panel, never over it.
    const UiRect::Box block = account->Bounds();
    // The block has to start at or beyond the panel's right edge and end within the screen's
    // width.
    const UiRect::Box panel = Hud()->pausePanelRect->ScreenBox();
    EXPECT_GT(block.width, 0.0f);
    EXPECT_GE(block.x, panel.x + panel.width);
    EXPECT_LE(block.x + block.width, static_cast<float>(Screen::Width()));
}

TEST_F(HudTest, ALostMatchStaysLostWhenTheLastEnemyFallsInTheSameFrame) {
    // The ship dies, then a builder's loss runs the win check with only the player's team left.
    StartBattle({"Team1"});
    // The order matters: with only Team1 left, WinCheck alone would declare a victory, so the
    // defeat has to be set first and must survive the check, both on the title and in the report.
    Hud()->EndGame(false);
    Hud()->WinCheck();
    EXPECT_EQ(Text(Hud()->pauseTitleText), "Game Over!");
    EXPECT_NE(ReportLine().find("outcome=defeat"), std::string::npos) << ReportLine();
    // A won match may still be repeated as won.
    StartBattle({"Team1"});
    Hud()->WinCheck();
    Hud()->WinCheck();
    EXPECT_EQ(Text(Hud()->pauseTitleText), "Victory!");
}

TEST_F(HudTest, PauseScreenTexts) {
    struct Case {
        int storedRecord;  // -1: none
        int points;
        const char* sub;
    };
    // The same rule as on the end screen, a score equal to the record gets the high score line,
    // but the pause text says "Score" where the end text says "Your Score".
    const Case cases[] = {
        {-1, 0, "High Score: 0\nScore: 0\nYou got a new high score!"},
        {400, 150, "High Score: 400\nScore: 150\n"},
        {400, 500, "High Score: 500\nScore: 500\nYou got a new high score!"},
    };
    for (const Case& c : cases) {
        Settings::Clear();
        if (c.storedRecord >= 0) Settings::SetInt(Keys::HighScore, c.storedRecord);
        StartBattle();
        if (c.points) Hud()->UpdateScore(c.points);
        Hud()->PauseButtonClick();
        EXPECT_EQ(Text(Hud()->pauseSubText), c.sub);
        // The pause keeps the scene's captions.
        EXPECT_EQ(Text(Hud()->pauseTitleText), "Paused");
        EXPECT_EQ(Text(Hud()->resumeButtonText), "Resume");
        EXPECT_TRUE(Hud()->userPause);
        EXPECT_TRUE(PauseShown());
        EXPECT_EQ(world().TimeScale(), 0.0f);
    }
}

TEST_F(HudTest, PauseFreezesGameTimeAndScheduledCalls) {
    StartBattle({"Team1"});  // the first win check would end the match at 5 s
    // Three calls are pending when the pause comes at 1 s: the message clears at 2 s, the read-out
    // half a second after it is set, and the win check runs at 5 s. Ten real seconds would be
    // enough for each of them.
    Hud()->SetMessage("Ammo", 2.0f);
    RunUntil(1.0);
    Hud()->SetHudText("Drone");
    Hud()->PauseButtonClick();
    const double pausedAt = world().TimeExact();
    Frames(600);  // ten seconds of real time
    EXPECT_EQ(world().TimeExact(), pausedAt);
    EXPECT_EQ(Text(Hud()->pauseTitleText), "Paused") << "no win check while paused";
    EXPECT_EQ(Text(Hud()->messageText), "Ammo") << "no message clearing while paused";
    EXPECT_EQ(Text(Hud()->hudText), "Drone") << "the read-out stays while paused";

    Hud()->ResumeButtonClick();
    EXPECT_FALSE(PauseShown());
    EXPECT_FALSE(Hud()->userPause);
    EXPECT_EQ(world().TimeScale(), 1.0f);
    // The read-out was set at the moment of the pause, so its whole half second is still to run
    // after the resume.
    RunUntil(pausedAt + 0.6);
    EXPECT_EQ(Text(Hud()->hudText), "");
    // By 5.05 s the message's time is over too, and the win check finds Team1 alone and ends the
    // match.
    PlayUntil(5.05);
    EXPECT_EQ(Text(Hud()->messageText), "");
    EXPECT_EQ(Text(Hud()->pauseTitleText), "Victory!");
}

TEST_F(HudTest, EndedMatchStaysFrozen) {
    StartBattle();
    Hud()->EndGame(false);
    const double endedAt = world().TimeExact();
    Frames(400);
    EXPECT_EQ(world().TimeExact(), endedAt);
    EXPECT_TRUE(PauseShown());
}

TEST_F(HudTest, NewGameReloadsTheBattleEvenAfterAnEarlierPause) {
    StartBattle();
    Hud()->UpdateScore(120);
    // Leaves a used pause behind: if userPause stayed set after the resume, the button on the end
    // screen would resume the finished match instead of starting a new one.
    Hud()->PauseButtonClick();
    Hud()->ResumeButtonClick();
    Hud()->EndGame(true);
    const uint64_t loads = world().SceneLoadCount();
    Hud()->ResumeButtonClick();
    // The speed is back at once, while the reload itself is only looked for after the frames
    // below.
    EXPECT_EQ(world().TimeScale(), 1.0f);
    Frames(2);
    EXPECT_EQ(world().SceneLoadCount(), loads + 1);
    EXPECT_EQ(world().ActiveScene(), kBattle);
    ASSERT_NE(Hud(), nullptr);
    // Hud() now finds the new scene's HUD. Its score starts at 0, while the 120 points live on as
    // the stored record.
    EXPECT_EQ(Hud()->playerScore, 0);
    EXPECT_FALSE(PauseShown());
    EXPECT_EQ(Text(Hud()->scoreText), "Score: --\nHigh Score: 120\n");
}

TEST_F(HudTest, ExitLoadsTheMainMenuAtNormalSpeed) {
    for (bool ended : {false, true}) {
        StartBattle();
        if (ended) {
            Hud()->EndGame(false);
        } else {
            Hud()->PauseButtonClick();
        }
        // Set after the pause or the end, which may already have freed the pointer, so that the
        // exit itself has to free it.
        Input::SetCursorLocked(true);
        Input::SetCursorVisible(false);
        Hud()->ExitButtonClick();
        // Checked before the next frame: a scale left at 0 would carry the stopped time into the
        // menu.
        EXPECT_EQ(world().TimeScale(), 1.0f);
        EXPECT_FALSE(Input::CursorLocked());
        EXPECT_TRUE(Input::CursorVisible());
        Frames(1);
        EXPECT_EQ(world().ActiveScene(), Scenes::MainMenu)
            << (ended ? "from the end screen" : "from the pause");
    }
}

TEST_F(HudTest, PointerIsFreedAndLockedOnlyWithAMouse) {
    StartBattle();
    Input::Virtual().mousePresent = true;
    Input::SetCursorLocked(true);
    Input::SetCursorVisible(false);
    Hud()->PauseButtonClick();
    EXPECT_FALSE(Input::CursorLocked());
    EXPECT_TRUE(Input::CursorVisible());
    Hud()->ResumeButtonClick();
    EXPECT_TRUE(Input::CursorLocked());
    EXPECT_FALSE(Input::CursorVisible());

    Input::Virtual().mousePresent = false;  // touch play: the pointer is left alone
    // The pointer is still locked and hidden from the resume above, so a change by either the
    // pause or the end would show in the checks below.
    Hud()->PauseButtonClick();
    Hud()->EndGame(true);
    EXPECT_TRUE(Input::CursorLocked());
    EXPECT_FALSE(Input::CursorVisible());
}

TEST_F(HudTest, FocusLossPausesDuringPlayOnly) {
    StartBattle();
    // The loss is held for a single frame and then lowered, so that it cannot pause the match
    // again after the resume.
    Input::Virtual().focusLost = true;
    Frames(1);
    Input::Virtual().focusLost = false;
    EXPECT_TRUE(Hud()->userPause);
    EXPECT_TRUE(PauseShown());
    EXPECT_EQ(world().TimeScale(), 0.0f);
    Hud()->ResumeButtonClick();
    EXPECT_FALSE(PauseShown());

    // On the end screen a lost focus must not turn "New Game" into a resume.
    Hud()->EndGame(false);
    Input::Virtual().focusLost = true;
    Frames(1);
    Input::Virtual().focusLost = false;
    EXPECT_FALSE(Hud()->userPause);
    // Only a new game loads a scene, so one more load proves that the button did not merely
    // resume.
    const uint64_t loads = world().SceneLoadCount();
    Hud()->ResumeButtonClick();
    Frames(1);
    EXPECT_EQ(world().SceneLoadCount(), loads + 1);
}

// --- messages, read-out, health ----------------------------------------------------------------------------

TEST_F(HudTest, EachMessageStaysItsFullTime) {
    StartBattle();
    // The HUD's first frame has already run, so the times are counted from here and not from 0.
    const double t0 = world().TimeExact();
    Hud()->SetMessage("First", 2.0f);
    RunUntil(t0 + 1.0);
    // The first message would clear at t0 + 2, the second at t0 + 3. At 2.5 the second must still
    // stand, so the older clearing may not touch it.
    Hud()->SetMessage("Second", 2.0f);
    RunUntil(t0 + 2.5);  // the first message's clearing has come and gone
    EXPECT_EQ(Text(Hud()->messageText), "Second");
    RunUntil(t0 + 3.05);
    EXPECT_EQ(Text(Hud()->messageText), "");
}

TEST_F(HudTest, AShortLaterMessageClearsOnItsOwnTime) {
    StartBattle();
    const double t0 = world().TimeExact();
    Hud()->SetMessage("Long", 5.0f);
    RunUntil(t0 + 1.0);
    // Now the later message ends first: "Short" is due at t0 + 2, long before "Long" would clear
    // at t0 + 5. "Third", set at t0 + 4.5, is due at t0 + 6.5 and has to outlast that older time.
    Hud()->SetMessage("Short", 1.0f);
    RunUntil(t0 + 1.9);
    EXPECT_EQ(Text(Hud()->messageText), "Short");
    RunUntil(t0 + 2.05);
    EXPECT_EQ(Text(Hud()->messageText), "");
    RunUntil(t0 + 4.5);
    Hud()->SetMessage("Third", 2.0f);
    RunUntil(t0 + 5.5);  // the long message's clearing leaves the third alone
    EXPECT_EQ(Text(Hud()->messageText), "Third");
    RunUntil(t0 + 6.55);
    EXPECT_EQ(Text(Hud()->messageText), "");
}

TEST_F(HudTest, ReadoutClearsHalfASecondAfterItsLastRenewal) {
    StartBattle();
    const double t0 = world().TimeExact();
    // Renewed on every frame for a second, twice the read-out's lifetime, so the text lasts only
    // if each renewal puts the clearing off.
    while (world().TimeExact() < t0 + 1.0) {
        Hud()->SetHudText("Fighter 80/100");
        Frames(1);
    }
    // Taken one frame after the last renewal. The margins of 0.05 s on both sides of the half
    // second leave room for that frame.
    const double last = world().TimeExact();
    EXPECT_EQ(Text(Hud()->hudText), "Fighter 80/100");
    RunUntil(last + 0.45);
    EXPECT_EQ(Text(Hud()->hudText), "Fighter 80/100");
    RunUntil(last + 0.55);
    EXPECT_EQ(Text(Hud()->hudText), "");

    Hud()->SetHudText("Builder");
    // Clears at once, with no frame run in between.
    Hud()->ClearHudText();
    EXPECT_EQ(Text(Hud()->hudText), "");
}

TEST_F(HudTest, HealthBarScaleIsTheFractionUnclamped) {
    StartBattle();
    const float height = Hud()->healthBar->scale.y;
    // The values above 1 and below 0 show that the fraction goes to the bar as it is. Only the
    // width may change; the height stays what the layout gave it.
    for (float f : {0.25f, 1.0f, 1.5f, -0.2f}) {
        Hud()->UpdateHealth(f);
        EXPECT_EQ(Hud()->healthBar->scale.x, f);
        EXPECT_EQ(Hud()->healthBar->scale.y, height);
    }
}

TEST_F(HudTest, WeaponLabel) {
    StartBattle();
    Hud()->SetWeaponText("Laser: 9999");
    EXPECT_EQ(Text(Hud()->weaponText), "Laser: 9999");
}

TEST_F(HudTest, SummaryLineCarriesOutcomeAndScore) {
    StartBattle();
    EXPECT_NE(ReportLine().find("outcome=none score=0"), std::string::npos) << ReportLine();
    // The report follows each score change at once, without waiting for the match to end.
    Hud()->UpdateScore(150);
    EXPECT_NE(ReportLine().find("score=150"), std::string::npos) << ReportLine();
    Hud()->EndGame(true);
    EXPECT_NE(ReportLine().find("outcome=victory score=150"), std::string::npos) << ReportLine();
}

// --- layout ----------------------------------------------------------------------------------------------

TEST_F(HudTest, LayoutWiresEveryControl) {
    StartBattle();
    UserInterface* ui = Hud();
    EXPECT_EQ(world().FindAllWithTag(Tags::UserInterface).size(), 1u);
    EXPECT_TRUE(ui->healthBar && ui->scoreText && ui->weaponText && ui->messageText && ui->hudText);
    EXPECT_TRUE(ui->pauseTitleText && ui->resumeButtonText && ui->pauseSubText);
    // An assertion, not an expectation, because the lines below follow both references.
    ASSERT_TRUE(ui->gamepadIcon && ui->pauseMenu);
    EXPECT_FALSE(ui->gamepadIcon->ActiveSelf()) << "shown only while a controller is attached";
    EXPECT_FALSE(ui->pauseMenu->ActiveSelf());
}

TEST_F(HudTest, LayoutButtonsReachTheHandlers) {
    StartBattle();
    GameObject* hud = world().FindWithTag(Tags::UserInterface);
    // Clicks go through the laid-out buttons instead of calling the handlers, so a button wired to
    // the wrong handler fails here.
    auto button = [&](const char* name) { return hud->FindChild(name)->GetComponent<UiButton>(); };

    button("PauseButton")->Click();
    EXPECT_TRUE(Hud()->userPause);
    button("ResumeButton")->Click();
    EXPECT_FALSE(PauseShown());

    Hud()->EndGame(false);
    button("PauseButton")->Click();  // the end screen is not turned into a pause
    EXPECT_FALSE(Hud()->userPause);
    EXPECT_EQ(Text(Hud()->pauseTitleText), "Game Over!");

    // Leaves from the end screen, which shows that the ignored pause click did not block the other
    // buttons.
    button("ExitButton")->Click();
    Frames(1);
    EXPECT_EQ(world().ActiveScene(), Scenes::MainMenu);
}

TEST_F(HudTest, LayoutKeepsTheHudOnScreen) {
    // The UI scale fits a 1280 x 720 canvas into the window: a desktop window, a landscape phone and
    // a small window all keep every HUD control fully on screen.
    StartBattle();
    struct Case {
        int width, height;
        float scale;
    };
    // Each scale is the smaller of width / 1280 and height / 720. For 2340 x 1080 that is 1.5 out
    // of 1.83 and 1.5, for 640 x 480 it is 0.5 out of 0.5 and 0.67.
    const Case cases[] = {{1280, 720, 1.0f}, {2340, 1080, 1.5f}, {640, 480, 0.5f}};
    GameObject* hud = world().FindWithTag(Tags::UserInterface);
    for (const Case& c : cases) {
        Screen::SetSize(c.width, c.height);
        Screen::SetUiScale(c.scale);
        // Walks the whole tree below the HUD with a stack of its own. Active state is not asked
        // for, so the hidden pause menu has to fit as well.
        std::vector<GameObject*> stack(hud->Children().begin(), hud->Children().end());
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            for (GameObject* child : o->Children())
                stack.push_back(child);
            const UiRect* r = o->GetComponent<UiRect>();
            // An object without a rectangle has nothing to measure, but its children were already
            // pushed above and are still checked.
            if (!r) continue;
            const UiRect::Box b = r->ScreenBox();
            SCOPED_TRACE(o->Name() + " at " + std::to_string(c.width));
            EXPECT_GE(b.x, 0.0f);
            EXPECT_GE(b.y, 0.0f);
            EXPECT_LE(b.x + b.width, static_cast<float>(c.width));
            EXPECT_LE(b.y + b.height, static_cast<float>(c.height));
        }
    }
    // The size and scale are shared static state, so they go back to the 1280 x 720 canvas at
    // scale 1 once the cases are done.
    Screen::SetSize(1280, 720);
    Screen::SetUiScale(1.0f);
}

}  // namespace
}  // namespace qd::test
