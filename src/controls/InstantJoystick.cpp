#include "controls/InstantJoystick.h"

#include <algorithm>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayControl.h"

namespace qd {

InstantJoystick::InstantJoystick() : screenSectionSize(static_cast<float>(Screen::Width() / 10)) {}

void InstantJoystick::Start() {
    ShowKnob(false);
}

void InstantJoystick::Update() {
    // Paused or the match over: the axes keep their values, but the knob goes (nothing steers now),
    // and a replay's touches steer no knob either. A thumb still down shows it again on resuming.
    if (World::Get().TimeScale() == 0.0f || ReplayControl::State().active) {
        ShowKnob(false);
        if (World::Get().TimeScale() == 0.0f) return;
    }

    bool leftTouchSeen = false;
    const std::span<const Touch> touches = Input::Touches();
    for (size_t i = 0; i < touches.size(); ++i) {
        const Vec2 p = touches[i].position;
        // Only the left half steers; the right half is for the buttons.
        if (p.x > 5.0f * screenSectionSize) continue;
        if (lastLeftTouchState) {
            verticalLeft_ = ScaleAxis(p.y - leftJoystickPosition.y);
            horizontalLeft_ = ScaleAxis(p.x - leftJoystickPosition.x);
        } else {
            // The thumb has just landed: this is the centre, and the axes wait for the next frame.
            leftJoystickPosition = Vec3(p.x, p.y, 0.0f);
        }
        if (UiRect* knob = leftJoystickImage.Get()) {
            const float x = std::clamp(p.x, leftJoystickPosition.x - joystickRange,
                                       leftJoystickPosition.x + joystickRange);
            const float y = std::clamp(p.y, leftJoystickPosition.y - joystickRange,
                                       leftJoystickPosition.y + joystickRange);
            knob->SetScreenPosition(Vec2(x, y));
        }
        if (!ReplayControl::State().active) ShowKnob(true);
        leftTouchSeen = true;
    }

    if (leftTouchSeen) {
        lastLeftTouchState = true;
        return;
    }
    if (lastLeftTouchState) {
        verticalLeft_ = 0.0f;
        horizontalLeft_ = 0.0f;
        ShowKnob(false);
    }
    lastLeftTouchState = false;
}

// With a range of 80, a delta of 40 gives 0.5, and 200 is clamped to 80 and gives 1. The range
// must be above zero, as it is both divisor and clamp bound.
float InstantJoystick::ScaleAxis(float inputDelta) const {
    return std::clamp(inputDelta, -joystickRange, joystickRange) / joystickRange;
}

void InstantJoystick::ShowKnob(bool shown) {
    if (UiRect* knob = leftJoystickImage.Get()) knob->Object().SetActive(shown);
}

}  // namespace qd
