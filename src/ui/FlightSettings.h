// The menu's Flight panel, opened from Settings: the touch stick's sensitivity and curve, the aim
// assist, the camera view, the keyboard's cruise throttle and vibration. Each control writes its
// stored setting at once.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd {

class FlightSettings : public Component {
  public:
    ObjectRef panel;          // this panel
    ObjectRef settingsPanel;  // the panel it was opened from, shown again by Back
    Ref<UiSlider> touchSensitivity;
    Ref<UiLabel> touchSensitivityText;
    Ref<UiSlider> touchCurve;
    Ref<UiLabel> touchCurveText;
    Ref<UiDropdown> aimAssist;
    Ref<UiDropdown> cameraView;
    Ref<UiToggle> cruiseThrottle;
    Ref<UiToggle> vibration;

    /// Before the first frame: fills the controls from the stored settings and hides the panel.
    void Start() override;

    // The controls' handlers, run when they are used: each stores its setting and saves.
    void OnTouchSensitivityChange();
    void OnTouchCurveChange();
    void OnAimAssistChange();
    void OnCameraViewChange();
    void OnCruiseThrottleChange();
    void OnVibrationChange();
    /// The Settings panel's Flight button, and Back.
    void Open();
    void Back();

  private:
    bool filling_ = false;  // the controls are being set from the stored settings
};

/// The names the menu shows for the "Aim assist" and "Camera view" choices, in stored order.
inline constexpr const char* kAimAssistNames[3] = {"Off", "Touch and gamepad", "Every device"};
inline constexpr const char* kCameraViewNames[3] = {"Chase", "High chase", "Nose"};

/// Builds the Flight panel under the menu's root, with its FlightSettings on `controller`; Back
/// returns to `settingsPanel`. Returns the component.
FlightSettings& BuildFlightPanel(GameObject* controller, GameObject* settingsPanel, Vec2 frameOffset,
                                 Vec2 frameSize);

}  // namespace qd
