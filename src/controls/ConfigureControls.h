// The gamepad panel of the main menu: the player selects one of the ten controls with its toggle,
// then presses a controller button or flicks a controller axis, which is captured and bound. Axis
// controls have invert toggles; "Pitch", "Yaw" and "Roll" have scaler sliders shown as percentages.
// Leaving the panel writes the controller's bindings file, which the battle's controller input reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/Bindings.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd {

class ConfigureControls : public Component {
  public:
    // --- set by the scene ------------------------------------------------------------------------
    std::vector<Ref<UiLabel>> selectTexts;     // one per control, in buttonAxisNames order
    std::vector<Ref<UiToggle>> selectToggles;  // one per control; toggle i calls ToggleSelected(i)
    std::vector<Ref<UiToggle>> invertToggles;  // "Pitch", "Yaw", "Roll", "Throttle"
    std::vector<Ref<UiSlider>> axisSliders;    // scalers of "Pitch", "Yaw", "Roll"
    std::vector<Ref<UiLabel>> axisTextValues;  // percentage labels of the sliders
    Ref<UiLabel> controllerText;               // the controller's name, or "No Controller Found"
    Ref<UiLabel> saveErrorText;                // empty; says so when the bindings could not be saved

    // --- state -------------------------------------------------------------------------------------
    bool menuActive() const { return menuActive_; }
    int32_t selectedIndex = 0;                   // control being bound
    std::vector<std::string> joystickSetupAxis;  // the eight watched axes
    std::vector<float> lastJoystickValues;       // last seen value of each watched axis
    std::vector<std::string> buttonAxisNames;    // the control names in screen order
    std::string attachedJoystick;                // the controller name; empty for none
    std::string joystickFilename;                // the bindings file
    ControlsMap controls;                        // the bindings being edited

    ConfigureControls();

    /// When the menu is built: snapshots the axes, finds the controller, loads its bindings. Must not
    /// rely on other objects' creation steps.
    void Load() override;
    /// Before the first frame: the same again, now that the scene's controls are wired.
    void Start() override;
    /// Every frame: while active with a controller, captures a pressed button or a falling axis for
    /// the selected control. Must not hold pointers across frames.
    void Update() override;

    void SetMenuActive(bool activeState);
    /// Snapshots the watched axes, works out the controller name and loads its bindings file.
    void InitializeControls();
    /// Reads the bindings file and refreshes the rows, toggles and sliders.
    void LoadControls();
    /// With a controller: writes the bindings file and leaves the active state. Otherwise nothing.
    /// When the file cannot be written, `saveErrorText` tells the player, the screen stays active and
    /// false comes back (the panel stays open); asked again with that message showing, it gives up
    /// on the file and returns true, so the player can always leave.
    bool SaveSettings();
    /// Selects the control of select toggle `toggleIndex` (only while active with a controller and
    /// with that toggle on), switching the others off.
    void ToggleSelected(int toggleIndex);

    void PitchInvertSelect();
    void YawInvertSelect();
    void RollInvertSelect();
    void ThrottleInvertSelect();
    void OnPitchScalerChange();
    void OnYawScalerChange();
    void OnRollScalerChange();

    static constexpr const char* kNoController = "No Controller Found";
    static constexpr const char* kSaveFailed =
        "The bindings could not be saved. Save & Back again leaves without saving them.";

  private:
    void ClearRowsShowing(const std::string& text);
    void InvertSelect(int index);
    void ScalerChange(int index);
    /// A panel control was operated: a button capture made earlier in the same frame was the
    /// press that operated it (a gamepad's confirm button), so it is taken back.
    void UndoCaptureOfThisFrame();
    void ShowSaveFailure(bool shown);

    bool menuActive_ = false;
    bool saveFailedShown_ = false;  // saveErrorText is showing kSaveFailed
    std::string keyText_;           // reused text of a captured key code
    // The frame count that the GUI pass sees after a frame with a button capture (0: none), and the
    // bindings and row texts from before that capture.
    uint64_t captureFrame_ = 0;
    ControlsMap controlsBeforeCapture_;
    std::vector<std::string> textsBeforeCapture_;
};

/// A tag for a scene's controller rows: the game input a row stands for. Read by no game code.
class JoystickInputName : public Component {
  public:
    std::string inputName;
};

}  // namespace qd
