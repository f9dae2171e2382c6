// What the pause panel adds to the match's own buttons: "Restart" (the battle again from its start)
// and "Settings" (a panel of what can safely change mid-match: look sensitivity and the mouse's
// inversion, volume, HUD scale and the effects), and going back with a back key: from the settings
// to the pause panel, from the pause panel to the battle. The end screen keeps its own buttons.
//
// It sits on the HUD's object; the HUD's builder makes its buttons and panel (BuildPauseMenu).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"
#include "world/Match.h"

namespace qd {

class PauseMenu : public Component {
  public:
    // --- set by the builder --------------------------------------------------------------------------
    Ref<Match> match;
    ObjectRef pausePanel;     // the HUD's pause and end panel
    ObjectRef pauseRow;       // "Restart" and "Settings", shown during a pause only
    ObjectRef settingsPanel;  // the mid-match settings
    Ref<UiRect> resumeRect;   // the resume and exit buttons, a little lower during a pause so that
    Ref<UiRect> exitRect;     // the pause row fits between them
    Ref<UiSlider> sensitivitySlider, volumeSlider, hudScaleSlider;
    Ref<UiLabel> sensitivityText, volumeText, hudScaleText;
    Ref<UiToggle> invertToggle, explosionToggle, lowQualityToggle, shotHitToggle, trailToggle,
        cameraShakeToggle;

    // During a pause: three rows of buttons where the end screen has two, under the score lines.
    static constexpr float kResumeY = -28.0f, kRowY = -110.0f, kExitY = -192.0f;
    static constexpr float kPauseButtonHeight = 78.0f,
                           kEndButtonHeight = 84.0f;  // a thumb's: 44 CSS px on a phone

    /// Before the first frame: hides the settings panel. Must not rely on other objects' creation
    /// steps.
    void Start() override;
    /// Every frame, time stopped or not: a back key closes the settings panel, or resumes a pause
    /// that began in an earlier frame (the Escape that paused does not resume at once). Must not
    /// hold pointers across frames.
    void Update() override;

    /// The HUD's panel is being shown: the pause row and the resume button's place for a pause, or
    /// the end screen's own layout (`end`).
    void Arrange(bool end);

    void RestartClick();
    /// Opens the settings over the battle, filled from the stored settings (writing nothing).
    void SettingsClick();
    /// Back to the pause panel.
    void SettingsBackClick();

    // --- the settings, each stored and saved at once ---------------------------------------------------
    void OnSensitivityChange();
    void OnVolumeChange();
    void OnHudScaleChange();
    void OnInvertChange();
    void OnEffectChange();

  private:
    void Fill();
    bool filling_ = false;    // the controls are being filled: their handlers write nothing
    bool wasPaused_ = false;  // the match was paused at the last update
};

/// Adds the pause row to the HUD's pause panel and the settings panel to the HUD, and the PauseMenu
/// that runs them to the HUD's object.
void BuildPauseMenu(GameObject* hud, GameObject* panel, Match& match, Ref<UiRect> resumeRect,
                    Ref<UiRect> exitRect);

}  // namespace qd
