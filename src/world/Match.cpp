#include "world/Match.h"

#include <span>
#include <string>
#include <vector>

#include "platform/core/Report.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/storage/Events.h"
#include "platform/storage/Storage.h"
#include "world/Account.h"
#include "world/BattleRules.h"
#include "world/EventNames.h"

namespace qd {
namespace {

constexpr float kWinCheckFirst = 5.0f;   // seconds of game time before the first win check
constexpr float kWinCheckPeriod = 5.0f;  // and between checks

}  // namespace

Match::Match() = default;

int Match::ReadRecord() const {
    return recordRule ? recordRule->read() : Settings::GetInt(Keys::HighScore, 0);
}

MatchView* Match::View() const {
    GameObject* o = view.Get();
    return o ? o->GetComponent<MatchView>() : nullptr;
}

// --- creation ------------------------------------------------------------------------------------

void Match::Start() {
    Report::Set("outcome", "none");
    Report::Set("score", "0");
    Account::Begin();
    UpdateScore(0);
    World::Get().InvokeRepeating(this, &Match::WinCheck, kWinCheckFirst, kWinCheckPeriod);
}

// --- per frame -----------------------------------------------------------------------------------

void Match::Update() {
    // A phone call or an alt-tab mid-fight must not leave the battle running unattended.
    if (Input::FocusLost() && World::Get().TimeScale() != 0.0f) PauseButtonClick();
}

// --- score ---------------------------------------------------------------------------------------

void Match::UpdateScore(int inScore) {
    int record = ReadRecord();
    playerScore += inScore;
    if (inScore != 0) Events::Emit(EventNames::ScoreChanged, {{"points", inScore}, {"total", playerScore}});
    if (record < playerScore) {
        if (recordRule) {
            recordRule->store(playerScore);
        } else {
            Settings::SetInt(Keys::HighScore, playerScore);
            StoreRecordDetails();
        }
        Settings::Save();
        record = playerScore;
    }
    if (MatchView* v = View()) v->ShowScore(playerScore, record);
    ReportScore();
}

// --- the end of the match ------------------------------------------------------------------------

void Match::WinCheck() {
    if (!checksForWinner) return;
    // Sides rather than teams: a skirmish's allies count with the player's team (without allies
    // every team is its own side).
    int sidesFound = 0;
    int lastSideFound = 0;
    World& world = World::Get();
    for (const auto& [tag, team] : teamAssociation) {
        if (world.FindAllWithTag(tag).empty()) continue;
        const int side = BattleRules::SideOf(team);
        if (sidesFound == 1 && side == lastSideFound) continue;
        ++sidesFound;
        lastSideFound = side;
        if (sidesFound == 2) break;
    }
    if (sidesFound == 1) EndGame(lastSideFound == 0);
}

void Match::EndGame(bool playerWon) {
    // The scene switch waits for the end of the frame, and the battle plays that frame at normal
    // speed: a bolt striking the wreck then must not stop time for the scene that comes next.
    if (leaving_) return;
    // A ship lost in the same frame as the last enemy falls is still a lost match: a later win
    // check must not turn the defeat into a victory.
    if (lost_) playerWon = false;
    if (!playerWon) lost_ = true;
    ended_ = true;
    FreePointer();
    const int record = ReadRecord();
    // The end of the match outranks a pause made in the same frame (Escape is read in the frame's
    // update, the win check runs after it): the resume button must start a new match, not resume
    // a finished one.
    userPause = false;
    World::Get().SetTimeScale(0.0f);
    Account::End();
    if (MatchView* v = View()) v->ShowEnd(playerWon, playerScore, record);
    Report::Set("outcome", playerWon ? "victory" : "defeat");
    if (Events::IsOpen()) {
        const Account::Summary account = Account::Current();
        const std::vector<Events::Count> kills = Account::KillCounts(account);
        Events::Emit(EventNames::MatchEnded, {{"outcome", playerWon ? "victory" : "defeat"},
                                              {"score", playerScore},
                                              {"high_score", record},
                                              {"kills", std::span<const Events::Count>(kills)},
                                              {"shots", account.shots},
                                              {"hits", account.hits},
                                              {"captures", account.captures},
                                              {"damage_dealt", account.damageDealt},
                                              {"damage_taken", account.damageTaken}});
    }
    ReportScore();
}

// --- pause and the way out -----------------------------------------------------------------------

void Match::PauseButtonClick() {
    if (leaving_) return;  // as in EndGame: the next scene starts at normal speed
    if (World::Get().FrameCount() == backResumeFrame_) return;  // the Escape that resumed
    FreePointer();
    const int record = ReadRecord();
    pauseFrame_ = World::Get().FrameCount();
    userPause = true;
    World::Get().SetTimeScale(0.0f);
    if (MatchView* v = View()) v->ShowPause(playerScore, record);
    Events::Emit(EventNames::Paused, {{"score", playerScore}});
}

void Match::ResumeButtonClick() {
    LockPointer();
    World& world = World::Get();
    world.SetTimeScale(1.0f);
    if (userPause) {
        userPause = false;
        if (MatchView* v = View()) v->HidePause();
        Events::Emit(EventNames::Resumed);
        return;
    }
    const std::string scene = world.ActiveScene();
    world.LoadScene(scene);
    leaving_ = true;
    FreePointer();
}

void Match::ExitButtonClick() {
    World& world = World::Get();
    world.SetTimeScale(1.0f);
    world.LoadScene(Scenes::MainMenu);
    leaving_ = true;
    FreePointer();
}

void Match::ResumeFromBackKey() {
    backResumeFrame_ = World::Get().FrameCount();
    ResumeButtonClick();
}

void Match::RestartButtonClick() {
    World& world = World::Get();
    world.SetTimeScale(1.0f);
    const std::string scene = world.ActiveScene();
    world.LoadScene(scene);
    leaving_ = true;
    FreePointer();
}

void Match::FreePointer() {
    if (!Input::MousePresent()) return;
    Input::SetCursorLocked(false);
    Input::SetCursorVisible(true);
}

void Match::LockPointer() {
    if (!Input::MousePresent()) return;
    Input::SetCursorLocked(true);
    Input::SetCursorVisible(false);
}

void Match::ReportScore() {
    Report::Set("score", std::to_string(playerScore));
}

}  // namespace qd
