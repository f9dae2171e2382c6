// The throttle slider of touch play: moving it sets the ship's throttle and shows the value as a
// percentage; with a gamepad whose throttle axis is bound, the slider follows that axis instead.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd {

class ThrottleSlider : public Component {
  public:
    Ref<UiSlider> throttleSlider;  // its onValueChanged is bound to OnSliderChange
    Ref<UiLabel> throttleText;     // "50%"
    ObjectRef player;              // the ship, whose ConfiguredJoystick may bind a throttle axis
    /// Hands the slider's value to the ship; set by the ship's builder. Runs from OnSliderChange; must
    /// not destroy the slider.
    std::function<void(float)> setThrottle;

    /// Before the first frame: shows the label for the slider's value.
    void Start() override;
    /// Every frame, also at time scale 0: follows a configured throttle axis. No allocation.
    void Update() override;
    /// The slider's value changed: passes it to setThrottle (unless a throttle axis is bound) and
    /// refreshes the label.
    void OnSliderChange();

    /// value × 100 rounded to a whole number, followed by "%".
    static std::string ThrottleLabel(float value);
};

}  // namespace qd
