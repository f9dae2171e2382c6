// The HUD of a battle scene: the score and high score lines, the weapon label, timed messages, the
// target read-out, the health bar, and the pause and end screens. It draws the match (world/Match)
// that sits on the same object and hands the pause panel's buttons to it; the match's own
// operations are reachable here too, under the names the rest of the game knows the HUD by.
//
// Exactly one object per battle scene carries it, tagged "UserInterface". The labels, images and
// panels, and the match, are set by the scene builder. The player's ship, its weapons and its aim
// marks tell it what happened through ShipView (world/ShipView), which it implements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"
#include "world/Match.h"
#include "world/ShipView.h"
#include "world/Vocabulary.h"

namespace qd {

class UserInterface : public Component, public MatchView, public ShipView {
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
    Ref<UiRect> crosshair;          // its centre is where the selected weapon's shots go
    ObjectRef leadPip;              // where to aim so that a shot meets the current target
    ObjectRef lockMark;             // the frame round a guided weapon's target
    Ref<UiLabel> lockText;          // a guided weapon's lock line, beside the crosshair
    Ref<Match> match;               // the match this HUD shows
    ObjectRef watchReplayButton;    // on the end screen only: watch the match just played
    Ref<UiRect> pausePanelRect;     // the pause panel, taller on the end screen for that button
    Ref<UiRect> resumeButtonRect;
    Ref<UiRect> exitButtonRect;

    // --- what the HUD shows of the match ------------------------------------------------------------
    int32_t playerScore = 0;          // the match's score as last shown
    bool userPause = false;           // the pause menu is up because the player paused
    float stopHudShow = 0.0f;         // game time after which the target read-out is blanked
    TeamAssociation teamAssociation;  // "Team1".."Team4", in the order the match's win check walks them

    UserInterface();

    /// Before the first frame: hides the pause menu. Must not rely on other objects' creation steps.
    void Start() override;
    /// Every frame: blanks the read-out once it has not been renewed for 0.5 s of game time. Must not
    /// hold pointers across frames.
    void Update() override;

    // --- the match, by the HUD's names ----------------------------------------------------------------
    /// Adds points to the match's score.
    void UpdateScore(int inScore);
    /// The match's win check.
    void WinCheck();
    /// Ends the match ("Victory!" or "Game Over!") and stops time.
    void EndGame(bool playerWon);
    /// The player's pause.
    void PauseButtonClick();
    /// Resumes a paused match, or starts a new one in the same scene once the match has ended.
    void ResumeButtonClick();
    /// Back to the main menu at normal speed.
    void ExitButtonClick();

    // --- drawing --------------------------------------------------------------------------------------
    /// Health bar width as the health fraction, unclamped.
    void UpdateHealth(float newHealth);
    /// Shows a message for `time` seconds of game time.
    void SetMessage(std::string message, float time);
    /// Shows the target read-out; it stays 0.5 s of game time after the last call.
    void SetHudText(std::string_view inText);
    void ClearHudText();
    void SetWeaponText(std::string inText);

    // --- aim marks: placed every frame once the camera has moved; none of them allocates ------------
    /// Puts the crosshair's centre at a screen point (pixels from the bottom left).
    void PlaceCrosshair(Vec2 screenPoint);
    /// Shows the lead pip centred on a screen point, or hides it.
    void ShowLeadPip(bool shown, Vec2 screenPoint);
    /// The lock of a guided weapon: `guided` false hides the line and the frame; otherwise the line
    /// says "No lock", or "Locked: " and the target's name, and the frame sits on a screen point when
    /// `framed`.
    void ShowLock(bool guided, bool locked, std::string_view target, bool framed, Vec2 screenPoint);

    // --- MatchView: called by the match only; they draw and call nothing back --------------------------
    void ShowScore(int32_t score, int record) override;
    void ShowPause(int32_t score, int record) override;
    void ShowEnd(bool playerWon, int32_t score, int record) override;
    void HidePause() override;

    // --- ShipView: called by the ship, its weapons and its aim marks; they draw and call nothing back --
    /// The object's DamageCue shows the blow.
    void ShipHit(Vec3 from, float share) override;
    void HealthChanged(float fraction) override { UpdateHealth(fraction); }
    void ReadoutChanged(std::string_view readout) override { SetHudText(readout); }
    void MessageSent(std::string message, float seconds) override { SetMessage(std::move(message), seconds); }
    void WeaponChanged(std::string label) override { SetWeaponText(std::move(label)); }
    void CrosshairMoved(Vec2 screenPoint) override { PlaceCrosshair(screenPoint); }
    void LeadPipMoved(bool shown, Vec2 screenPoint) override { ShowLeadPip(shown, screenPoint); }
    void LockChanged(bool guided, bool locked, std::string_view target, bool framed,
                     Vec2 screenPoint) override {
        ShowLock(guided, locked, target, framed, screenPoint);
    }

    /// The high-score note on the pause and end screens.
    static constexpr const char* kNewHighScore = "You got a new high score!";
    static constexpr std::string_view kLocked = "Locked";
    static constexpr std::string_view kNoLock = "No lock";

  private:
    void ArrangePanel(bool end);
    /// Whether a mark placed at a screen point would lie over the crosshair's drawn parts.
    bool OnCrosshair(const ObjectRef& mark, Vec2 screenPoint) const;
    /// Whether an open panel (or the replay bar) shows, as the HUD's last layout pass found.
    bool UnderAPanel() const;
    void ClearMessage();

    double messageDue_ = 0.0;  // game time at which the message now shown is due to go
    std::string lockLine_;     // the lock line being built, reused
};

}  // namespace qd
