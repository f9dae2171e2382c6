#include "ui/UserInterface.h"
#include "platform/storage/Events.h"

#include <utility>

#include "platform/core/Report.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/storage/Storage.h"

namespace qd {
namespace {

constexpr float kWinCheckFirst = 5.0f;   // seconds of game time before the first win check
constexpr float kWinCheckPeriod = 5.0f;  // and between checks
constexpr float kHudShowTime = 0.5f;     // the read-out outlives its last renewal by this long

void SetLabel(const Ref<UiLabel>& label, std::string text) {
    if (UiLabel* l = label.Get()) l->SetText(std::move(text));
}

void Show(const ObjectRef& object, bool shown) {
    if (GameObject* o = object.Get()) o->SetActive(shown);
}

int StoredRecord() {
    return Settings::GetInt(Keys::HighScore, 0);
}

}  // namespace

UserInterface::UserInterface() = default;

void UserInterface::Start() {
    Report::Set("outcome", "none");
    Report::Set("score", "0");
    UpdateScore(0);
    Show(pauseMenu, false);
    World::Get().InvokeRepeating(this, &UserInterface::WinCheck, kWinCheckFirst, kWinCheckPeriod);
}

void UserInterface::Update() {
    World& world = World::Get();
    if (stopHudShow < world.Time()) {
        if (UiLabel* l = hudText.Get(); l && !l->text.empty()) l->text.clear();
    }
    // A phone call or an alt-tab mid-fight must not leave the battle running unattended.
    if (Input::FocusLost() && world.TimeScale() != 0.0f) PauseButtonClick();
}

void UserInterface::UpdateScore(int inScore) {
    int record = StoredRecord();
    playerScore += inScore;
    if (inScore != 0) Events::Emit("score_changed", {{"points", inScore}, {"total", playerScore}});
    if (record < playerScore) {
        Settings::SetInt(Keys::HighScore, playerScore);
        Settings::Save();
        record = playerScore;
    }
    std::string text = "Score: ";
    text += playerScore != 0 ? std::to_string(playerScore) + "\n" : "--\n";
    text += "High Score: ";
    text += record != 0 ? std::to_string(record) + "\n" : "--\n";
    SetLabel(scoreText, std::move(text));
    ReportScore();
}

void UserInterface::WinCheck() {
    int teamsFound = 0;
    int lastTeamFound = 0;
    int position = 0;
    World& world = World::Get();
    for (const auto& [tag, team] : teamAssociation) {
        if (!world.FindAllWithTag(tag).empty()) {
            ++teamsFound;
            lastTeamFound = position;
            if (teamsFound == 2) break;
        }
        ++position;
    }
    if (teamsFound == 1) EndGame(lastTeamFound == 0);
}

void UserInterface::EndGame(bool playerWon) {
    // The scene switch waits for the end of the frame, and the battle plays that frame at normal
    // speed: a bolt striking the wreck then must not stop time for the scene that comes next.
    if (leaving_) return;
    // A ship lost in the same frame as the last enemy falls is still a lost match: a later win
    // check must not turn the defeat into a victory.
    if (lost_) playerWon = false;
    if (!playerWon) lost_ = true;
    FreePointer();
    SetLabel(pauseTitleText, playerWon ? "Victory!" : "Game Over!");
    SetLabel(resumeButtonText, "New Game");
    const int record = StoredRecord();
    std::string text =
        "High Score: " + std::to_string(record) + "\n" + "Your Score: " + std::to_string(playerScore) + "\n";
    if (playerScore >= record) text += kNewHighScore;
    SetLabel(pauseSubText, std::move(text));
    // The end of the match outranks a pause made in the same frame (Escape is read in the frame's
    // update, the win check runs after it): the resume button must start a new match, not resume
    // a finished one.
    userPause = false;
    World::Get().SetTimeScale(0.0f);
    Show(pauseMenu, true);
    Report::Set("outcome", playerWon ? "victory" : "defeat");
    Events::Emit(
        "match_ended",
        {{"outcome", playerWon ? "victory" : "defeat"}, {"score", playerScore}, {"high_score", record}});
    ReportScore();
}

void UserInterface::UpdateHealth(float newHealth) {
    if (UiRect* r = healthBar.Get()) r->scale.x = newHealth;
}

void UserInterface::SetMessage(std::string message, float time) {
    SetLabel(messageText, std::move(message));
    World& world = World::Get();
    messageDue_ = world.TimeExact() + (time > 0.0f ? time : 0.0f);
    world.Invoke(this, &UserInterface::ClearMessage, time);
}

void UserInterface::ClearMessage() {
    // Every message keeps its full time: a clearing that comes due while a later message is still
    // meant to be up leaves that message alone, and the later message's own clearing blanks it.
    if (World::Get().TimeExact() + 1e-6 < messageDue_) return;
    SetLabel(messageText, "");
}

void UserInterface::SetHudText(std::string_view inText) {
    // Renewed every frame while the aiming ray rests on something: the label is rewritten only when
    // the text changes, so a steady read-out allocates nothing.
    if (UiLabel* l = hudText.Get(); l && l->Text() != inText) l->SetText(std::string(inText));
    stopHudShow = World::Get().Time() + kHudShowTime;
}

void UserInterface::ClearHudText() {
    SetLabel(hudText, "");
}

void UserInterface::SetWeaponText(std::string inText) {
    SetLabel(weaponText, std::move(inText));
}

void UserInterface::PauseButtonClick() {
    if (leaving_) return;  // as in EndGame: the next scene starts at normal speed
    FreePointer();
    const int record = StoredRecord();
    std::string text =
        "High Score: " + std::to_string(record) + "\n" + "Score: " + std::to_string(playerScore) + "\n";
    if (playerScore == record) text += kNewHighScore;
    SetLabel(pauseSubText, std::move(text));
    userPause = true;
    World::Get().SetTimeScale(0.0f);
    Show(pauseMenu, true);
    Events::Emit("paused", {{"score", playerScore}});
}

void UserInterface::ResumeButtonClick() {
    LockPointer();
    World& world = World::Get();
    world.SetTimeScale(1.0f);
    if (userPause) {
        Show(pauseMenu, false);
        userPause = false;
        Events::Emit("resumed");
        return;
    }
    const std::string scene = world.ActiveScene();
    world.LoadScene(scene);
    leaving_ = true;
    FreePointer();
}

void UserInterface::ExitButtonClick() {
    World& world = World::Get();
    world.SetTimeScale(1.0f);
    world.LoadScene(Scenes::MainMenu);
    leaving_ = true;
    FreePointer();
}

void UserInterface::FreePointer() {
    if (!Input::MousePresent()) return;
    Input::SetCursorLocked(false);
    Input::SetCursorVisible(true);
}

void UserInterface::LockPointer() {
    if (!Input::MousePresent()) return;
    Input::SetCursorLocked(true);
    Input::SetCursorVisible(false);
}

void UserInterface::ReportScore() {
    Report::Set("score", std::to_string(playerScore));
}

}  // namespace qd
