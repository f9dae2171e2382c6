// The gamepad input that gameplay reads during a battle. It sits on the player's ship, watches the
// connected controllers every 5 s, shows the HUD's gamepad icon while one is attached, loads that
// controller's bindings file on connection, and answers axis values and button states by control
// name. Callers ask AxisValid / ButtonValid before reading and fall back to touch, mouse or keyboard.
#pragma once

#include <string>
#include <string_view>

#include "controls/Bindings.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace qd {

class ConfiguredJoystick : public Component {
  public:
    ObjectRef joystickIcon;  // the HUD's gamepad icon, set by the ship's builder

    /// A controller is attached and its bindings have been loaded.
    bool joystickConnected() const { return joystickConnected_; }

    /// Before the first frame: hides the gamepad icon, checks for a controller at once and every 5 s
    /// from 5 s.
    void Start() override;

    /// The control can be read as an axis: a known control of kind Axis or Both with an axis name
    /// longer than 2 characters.
    bool AxisValid(std::string_view input) const;
    /// The control can be read as a button: a known control of kind Button or Both with a key code.
    bool ButtonValid(std::string_view input) const;
    /// The axis value × scaler, negated when inverted, 0 inside the dead zone (|v| < 0.01). A misspelt
    /// name or a button control logs a warning and gives 0.
    float GetAxis(std::string_view input) const;
    /// The button is held. A misspelt name or an axis control logs a warning and gives false.
    bool GetButton(std::string_view input) const;
    /// The button went down during this frame. Warnings as GetButton.
    bool GetButtonDown(std::string_view input) const;
    /// Reads the bindings file in use into the controls (a missing file changes nothing).
    void LoadControls();

    // Read-only views for the HUD, tools and tests.
    const ControlsMap& Controls() const { return controls; }
    const std::string& AttachedJoystick() const { return attachedJoystick; }
    const std::string& JoystickFilename() const { return joystickFilename; }

  private:
    /// Notices a controller being connected or removed.
    void CheckJoystick();
    /// The binding if `input` is a control of a kind that `wanted` accepts; else logs `wrongKind`.
    const ButtonInfo* Readable(std::string_view input, ButtonAxis wanted, std::string_view wrongKind) const;

    bool joystickConnected_ = false;
    std::string attachedJoystick;  // the controller name; empty for none
    std::string joystickFilename;  // bindings file in use
    ControlsMap controls;
};

}  // namespace qd
