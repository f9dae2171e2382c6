// The HUD of a battle scene and the keeper of the match: score and high score, the weapon label,
// timed messages, the target read-out, the health bar, the pause and end screens, and the win check
// that ends the match when only one team has objects left.
//
// Exactly one object per battle scene carries it, tagged "UserInterface"; everyone else finds it by
// that tag. The labels, images and panels are set by the scene builder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"
#include "world/Damage.h"
#include "world/Vocabulary.h"

namespace qd {

class UserInterface : public Component, public ScoreKeeper {
  public:
    // --- set by the scene ---------------------------------------------------------------------------
    Ref<UiRect> healthBar;          // its horizontal scale is the health fraction (1 = full)
    Ref<UiLabel> scoreText;         // two lines: score and high score
    Ref<UiLabel> weaponText;        // selected weapon and its ammunition
    Ref<UiLabel> messageText;       // timed messages
    Ref<UiLabel> hudText;           // the target read-out under the aiming ray
    Ref<UiLabel> pauseTitleText;    // pause title; "Victory!" or "Game Over!" once the match ended
    Ref<UiLabel> resumeButtonText;  // resume caption; "New Game" once the match ended
    Ref<UiLabel> pauseSubText;      // the score lines of the pause menu
    ObjectRef gamepadIcon;          // shown by the controller input while a controller is attached
    ObjectRef pauseMenu;            // the panel for both the player's pause and the end of the match

    // --- match state ----------------------------------------------------------------------------------
    int32_t playerScore = 0;          // this match's score
    bool userPause = false;           // the pause menu is up because the player paused (resume, not new game)
    float stopHudShow = 0.0f;         // game time after which the target read-out is blanked
    TeamAssociation teamAssociation;  // "Team1".."Team4" in the order the win check walks them

    UserInterface();

    /// Before the first frame: fills the score label, hides the pause menu, schedules the win check
    /// every 5 s from 5 s. Must not rely on other objects' creation steps.
    void Start() override;
    /// Every frame: blanks the read-out once it has not been renewed for 0.5 s of game time, and
    /// pauses when the window loses focus during play. Must not hold pointers across frames.
    void Update() override;

    /// Adds points; stores and saves the high score the moment the score passes it.
    void UpdateScore(int inScore) override;
    /// Ends the match when exactly one team tag still has active objects.
    void WinCheck();
    /// Shows the end screen ("Victory!" or "Game Over!") and stops time.
    void EndGame(bool playerWon);
    /// Health bar width as the health fraction, unclamped.
    void UpdateHealth(float newHealth);
    /// Shows a message for `time` seconds of game time.
    void SetMessage(std::string message, float time);
    /// Shows the target read-out; it stays 0.5 s of game time after the last call.
    void SetHudText(std::string_view inText);
    void ClearHudText();
    void SetWeaponText(std::string inText);
    /// The player's pause: frees the pointer, shows the score lines, stops time.
    void PauseButtonClick();
    /// Resumes a paused match, or starts a new one in the same scene once the match has ended.
    void ResumeButtonClick();
    /// Back to the main menu at normal speed.
    void ExitButtonClick();

    /// The high-score note on the pause and end screens.
    static constexpr const char* kNewHighScore = "You got a new high score!";

  private:
    void ClearMessage();
    void FreePointer();
    void LockPointer();
    void ReportScore();

    double messageDue_ = 0.0;  // game time at which the message now shown is due to go
    bool leaving_ = false;     // a new match or the main menu is loading: time must stay running
    bool lost_ = false;        // the match has ended in defeat; it stays lost
};

}  // namespace qd
