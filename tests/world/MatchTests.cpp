// The match apart from its HUD: it keeps the score and the record, pauses, ends and stops time on
// its own, and tells whatever shows it exactly what to draw.
#include <string>
#include <vector>

#include "TestSupport.h"
#include "world/Match.h"

namespace qd::test {
namespace {

/// Records what the match asked it to show, one line per call.
class RecordingView : public Component, public MatchView {
  public:
    // Each call becomes one line such as "score 10/15", score before record, so one comparison of
    // the list checks the values and the order together.
    void ShowScore(int32_t score, int record) override { Log("score", score, record); }
    void ShowPause(int32_t score, int record) override { Log("pause", score, record); }
    void ShowEnd(bool playerWon, int32_t score, int record) override {
        Log(playerWon ? "victory" : "defeat", score, record);
    }
    void HidePause() override { shown.push_back("hide"); }
    std::vector<std::string> shown;

  private:
    void Log(const char* what, int32_t score, int record) {
        shown.push_back(std::string(what) + " " + std::to_string(score) + "/" + std::to_string(record));
    }
};

class MatchTest : public WorldTest {
  protected:
    // View and match share one object, and match->view is given that object rather than the
    // component. It is set before the first frame, so the opening "score 0/15" is recorded too.
    void SetUp() override {
        WorldTest::SetUp();
        GameObject* o = world().Create("Match");
        view = &o->AddComponent<RecordingView>();
        match = &o->AddComponent<Match>();
        match->view = o;
    }
    GameObject* Team(const char* tag) {
        GameObject* o = world().Create(tag);
        o->SetTag(tag);
        return o;
    }
    RecordingView* view = nullptr;
    Match* match = nullptr;
};

TEST_F(MatchTest, ShowsEachStepOfAMatchAndKeepsTheRecord) {
    Settings::SetInt(Keys::HighScore, 15);
    Team("Team1");
    GameObject* enemy = Team("Team2");
    Frames(1);
    match->UpdateScore(10);
    match->PauseButtonClick();
    EXPECT_TRUE(match->userPause);
    EXPECT_EQ(world().TimeScale(), 0.0f);
    match->ResumeButtonClick();
    EXPECT_FALSE(match->userPause);
    EXPECT_EQ(world().TimeScale(), 1.0f);
    match->UpdateScore(10);
    // The frame lets the destroyed enemy leave the world before the check looks at which teams
    // remain.
    world().Destroy(enemy);
    Frames(1);
    // Called directly, so the test need not run on until the match makes its own first check.
    match->WinCheck();
    EXPECT_EQ(world().TimeScale(), 0.0f);
    // The record stays 15 while the score is 10, then follows it to 20 on the second 10 points.
    // Pausing and resuming change neither number.
    const std::vector<std::string> expected = {"score 0/15", "score 10/15", "pause 10/15",
                                               "hide",       "score 20/20", "victory 20/20"};
    EXPECT_EQ(view->shown, expected);
    EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 20);
}

TEST_F(MatchTest, ANewRecordKeepsHowItWasMade) {
    struct Case {
        int difficulty, unitCap, invulnerability, infiniteAmmo;
        const char* details;
    };
    const Case cases[] = {
        {1, 5, 0, 0, "set on Easy, unit cap 5"},
        {3, 15, 1, 0, "set on Hard, unit cap 15, with a cheat on"},
        {2, 1, 0, 1, "set on Normal, unit cap 1, with a cheat on"},
        {2, 7, 0, 2, "set on Normal, unit cap 7"},  // "Infinite Ammo" counts only at exactly 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.details);
        // Each row starts from a stored record of 50 without details; clearing removes those the
        // previous row wrote.
        Settings::Clear();
        Settings::SetInt(Keys::HighScore, 50);
        Settings::SetInt(Keys::Difficulty, c.difficulty);
        Settings::SetInt(Keys::UnitCap, c.unitCap);
        Settings::SetInt(Keys::Invulnerability, c.invulnerability);
        Settings::SetInt(Keys::InfiniteAmmo, c.infiniteAmmo);
        EXPECT_EQ(RecordDetailsText(), "") << "a record from before these keys: its making is not known";
        // The rows share one match and UpdateScore adds to its score, so it goes back to 0: 40
        // then stays under 50, and 20 more makes 60 and beats it.
        match->playerScore = 0;
        match->UpdateScore(40);
        EXPECT_EQ(RecordDetailsText(), "") << "not beaten: nothing stored";
        match->UpdateScore(20);
        EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 60);
        EXPECT_EQ(Settings::GetInt(Keys::HighScoreDifficulty, 0), c.difficulty);
        EXPECT_EQ(Settings::GetInt(Keys::HighScoreUnitCap, 0), c.unitCap);
        EXPECT_EQ(RecordDetailsText(), c.details);
        // Settings changed since do not change how the record was made.
        Settings::SetInt(Keys::Difficulty, 1);
        Settings::SetInt(Keys::Invulnerability, 0);
        EXPECT_EQ(RecordDetailsText(), c.details);
    }
}

TEST_F(MatchTest, RunsWithoutAnythingShowingIt) {
    // Emptied before the first frame, so the match has nothing to show itself on from its start.
    match->view = ObjectRef();
    Team("Team3");
    Frames(1);
    match->UpdateScore(30);
    EXPECT_EQ(match->playerScore, 30);
    EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), 30);
    // Only another team is left at the first check: a lost match, time stopped.
    Frames(5 * 60 + 2);
    // 302 frames at 60 a second are just over five seconds, enough to reach that check without
    // calling WinCheck.
    EXPECT_EQ(world().TimeScale(), 0.0f);
    EXPECT_TRUE(view->shown.empty());
}

}  // namespace
}  // namespace qd::test
