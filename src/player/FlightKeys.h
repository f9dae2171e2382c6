// The keys and buttons the ship's flight extras read, each in one small function: boost (Left Shift,
// the touch BOOST button, the gamepad's "Boost"), the camera (C, the gamepad's "Camera") and the cruise
// throttle's steps (W/S or the arrows; X stops). The keys are the defaults of the keyboard's bindings
// table (platform/input/KeyBindings), through which the window's input reads them.
#pragma once

namespace qd {

class ConfiguredJoystick;

namespace FlightKeys {

/// Boost is held this frame: Left Shift, the touch BOOST button, or the pad's bound "Boost" button.
bool BoostHeld(const ConfiguredJoystick* pad);
/// The camera key went down this frame: C, or the pad's bound "Camera" button.
bool CameraPressed(const ConfiguredJoystick* pad);
/// The cruise throttle's keys held this frame: up (W, Up arrow), down (S, Down arrow).
bool ThrottleUpHeld();
bool ThrottleDownHeld();
/// The cruise stop key (X) went down this frame.
bool ThrottleStopPressed();

}  // namespace FlightKeys
}  // namespace qd
