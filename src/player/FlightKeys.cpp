/*
 * Answers each flight control from the input layer, adding the pad's bound control for boost and
 * camera; the pad may be null, which counts as not pressed.
 */
#include "player/FlightKeys.h"

#include "controls/ConfiguredJoystick.h"
#include "platform/input/Input.h"

namespace qd::FlightKeys {
namespace {

bool PadHeld(const ConfiguredJoystick* pad, const char* control) {
    return pad && pad->ButtonValid(control) && pad->GetButton(control);
}

bool PadDown(const ConfiguredJoystick* pad, const char* control) {
    return pad && pad->ButtonValid(control) && pad->GetButtonDown(control);
}

}  // namespace

bool BoostHeld(const ConfiguredJoystick* pad) {
    return Input::BoostKeyHeld() || Input::BoostButtonHeld() || PadHeld(pad, "Boost");
}

bool CameraPressed(const ConfiguredJoystick* pad) {
    return Input::CameraKeyDown() || PadDown(pad, "Camera");
}

bool ThrottleUpHeld() {
    // Past half deflection counts as held, which turns the axis into a plain key for
    // CruiseThrottle::Step.
    return Input::GetAxis("Vertical") > 0.5f;
}

bool ThrottleDownHeld() {
    return Input::GetAxis("Vertical") < -0.5f;
}

bool ThrottleStopPressed() {
    return Input::ThrottleStopDown();
}

}  // namespace qd::FlightKeys
