// The floating touch joystick of touch play. A thumb that lands anywhere on the left half of the
// screen becomes the centre; dragging away from it gives two axes in -1..1, full at `joystickRange`
// pixels. A knob image follows the thumb within that square and is hidden while no thumb is down.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd {

class InstantJoystick : public Component {
  public:
    float joystickRange = 80.0f;    // pixels from the centre to full deflection
    Ref<UiRect> leftJoystickImage;  // the knob

    /// Takes a tenth of the screen width (whole pixels) as the section size.
    InstantJoystick();

    float vertical_left() const { return verticalLeft_; }      // -1 down .. 1 up
    float horizontal_left() const { return horizontalLeft_; }  // -1 left .. 1 right

    /// Before the first frame: hides the knob.
    void Start() override;
    /// Every frame: follows the left-half touches; at time scale 0 (paused, the match over) and during
    /// a replay it only hides the knob, the axes keeping their values. Allocates nothing.
    void Update() override;

  private:
    float ScaleAxis(float inputDelta) const;
    void ShowKnob(bool shown);

    Vec3 leftJoystickPosition{0.0f};  // where the current touch landed
    bool lastLeftTouchState = false;  // a thumb drove the joystick last frame
    float verticalLeft_ = 0.0f;
    float horizontalLeft_ = 0.0f;
    float screenSectionSize;  // screen width / 10, whole pixels
};

}  // namespace qd
