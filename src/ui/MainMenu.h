// The main menu: one panel at a time (main, settings, graphics, gamepad, cheats, loading), the
// settings controls filled from the stored settings at creation and written back at every change,
// the screen resolution from a fixed table, the cheat phrases, and the two battle buttons.
//
// It sits on the menu's controller object next to ConfigureControls, which runs the gamepad panel.
// Every public operation is a handler that a control of the menu scene calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"
#include "platform/replay/ReplayFile.h"

namespace qd {

class MainMenu : public Component {
  public:
    // --- panels, set by the scene --------------------------------------------------------------------
    ObjectRef mainMenu;
    ObjectRef settingsMenu;
    ObjectRef graphicsMenu;
    ObjectRef cheatMenu;
    ObjectRef gamepadMenu;
    ObjectRef loadingScreen;
    ObjectRef replaysMenu;
    ObjectRef keysMenu;     // the keyboard and mouse panel (ConfigureKeys, beside this component)
    ObjectRef exitConfirm;  // asks before the game quits

    // --- controls, set by the scene ------------------------------------------------------------------
    Ref<UiSlider> sensitivitySlider;
    Ref<UiSlider> unitCap;
    Ref<UiSlider> difficulty;  // 1, 2 or 3
    Ref<UiLabel> difficultyText;
    Ref<UiLabel> unitCapText;
    Ref<UiToggle> explosionToggle;
    Ref<UiToggle> shotHitToggle;
    Ref<UiToggle> lowQualityExplosions;
    Ref<UiToggle> showShotTrails;
    Ref<UiLabel> highScoreText;
    Ref<UiLabel> recordDetailsText;      // how the high score was made, when that is known
    Ref<UiDropdown> resolutionDropDown;  // exactly the seven rows of `resolutions`, in order
    Ref<UiToggle> windowedToggle;        // on: windowed, off: full screen
    Ref<UiInputField> cheatInput;
    Ref<UiLabel> cheatMessage;              // what the last phrase or the clear button did
    Ref<UiSlider> volumeSlider;             // master volume 0..1
    Ref<UiLabel> volumeText;                // the volume in percent
    Ref<UiSlider> hudScaleSlider;           // the battle HUD's size, 0.75..1.5
    Ref<UiLabel> hudScaleText;              // in percent
    Ref<UiToggle> cameraShakeToggle;        // heavy hits shake the chase camera
    Ref<UiSlider> keysSensitivitySlider;    // the keyboard and mouse panel's look sensitivity
    ObjectRef displayModeRows;              // resolution and window-mode rows, hidden on a phone
    std::vector<Ref<UiButton>> replayRows;  // the Replays panel's rows, newest first
    Ref<UiLabel> replaysMessage;            // no replays yet, or why one cannot be played

    /// Width and height per drop-down option.
    static constexpr std::array<std::array<int, 2>, 7> resolutions = {{
        {640, 480},
        {800, 600},
        {1280, 720},
        {1024, 768},
        {1600, 900},
        {1920, 1028},
        {1440, 900},
    }};
    /// The drop-down text of a row, e.g. "1920 × 1028".
    static std::string ResolutionText(int row);

    MainMenu();

    /// Before the first frame: shows the main panel only and loads every control from the stored
    /// settings without writing anything. Must not rely on other objects' creation steps.
    void Start() override;
    /// Every frame: goes back one level on a back key (Escape, the pad's B, a phone's back key), and
    /// shows why a replay asked for could not be played. Writes settings only as the panels' own
    /// back buttons do.
    void Update() override;

    // --- navigation ----------------------------------------------------------------------------------
    void SettingsMenuBtnClick();
    void GraphicsMenuClick();
    void MainMenuBtnClick();
    void GamepadMenuClick();
    void MainMenuBtnClickFromGamepad();
    /// The keyboard and mouse panel, and back from it to the main panel.
    void KeysMenuClick();
    void MainMenuBtnClickFromKeys();
    /// The graphics panel's back: to the settings panel it was opened from.
    void GraphicsBackClick();
    /// One level back from whatever is shown: a settings sub-panel to the settings, the settings,
    /// the Replays, gamepad and keyboard panels to the main panel, the exit question and the cheat
    /// strip closed; nothing on the main panel itself. `fromPad`: the pad's B, which the gamepad
    /// panel may be binding, so it does not leave that panel.
    void Back(bool fromPad);
    /// The Replays panel: the kept replays, newest first, with scene, date, outcome and score.
    void ReplaysMenuClick();
    /// Plays the replay of a row (a damaged one only says why it cannot be played).
    void ReplayRowClick(int row);
    /// The text of a row: "Asteroid Field · Victory · score 160" over "25 Dec 2026 01:26 · 3:12".
    static std::string ReplayRowText(const std::string& scene, int64_t date, int outcome, int score,
                                     double seconds);
    /// The replay row's account line from a replay's tallies ("12 kills · 40% hit · 1 capture
    /// · took 640"), or "" for a replay that keeps none (one recorded before they were kept).
    static std::string ReplayAccountText(const std::vector<Replay::Tally>& tallies);

    // --- settings, each stored and saved at once ----------------------------------------------------
    void OnSensitivityChange();
    void OnUnitCapChange();
    void OnDifficultyChange();
    void OnExplosionChange();
    void OnShotHitChange();
    void OnExplosionQualityChange();
    void OnTrailShowChange();
    void OnVolumeChange();
    void OnHudScaleChange();
    void OnCameraShakeChange();
    void OnKeysSensitivityChange();
    void DropDownChanged();
    void CheckBoxChanged();

    // --- battles and exit ----------------------------------------------------------------------------
    void SpaceMenuButtonClick();
    void GameMenuButtonClick();
    /// Exit: asks first (the question's own panel); Quit there quits, Cancel goes back.
    void ExitButtonClick();
    void ExitConfirmClick();
    void ExitCancelClick();

    // --- cheats --------------------------------------------------------------------------------------
    void EnableCheatMenu();
    /// Hides the cheat strip and empties its field and message (opening any panel does).
    void CloseCheatMenu();
    /// Switches on the flag of the typed phrase, saves the settings at once and says what it did.
    void EnterCheat();
    /// Switches every flag off, saves and says so.
    void ClearCheats();

    /// True only while the creation step loads the controls.
    bool SettingUp() const { return slidersSettingup; }
    bool Windowed() const { return windowed; }

  private:
    void StartBattle(std::string_view scene);
    void ApplyResolution(int row);
    void ShowDisplayMode();

    bool slidersSettingup = false;
    bool windowed = false;
    std::vector<std::pair<std::string, std::string>> cheatCodes;  // phrase to stored flag, in order
    std::vector<std::string> replayPaths_;                        // per row shown
    std::vector<std::string> replayProblems_;  // per row: why it cannot be played ("" when it can)
    std::string messageShown_;                 // the refusal last shown
};

}  // namespace qd
