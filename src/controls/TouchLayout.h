// The on-screen controls of touch play in a battle: the floating joystick's knob (left half), and on
// the right half a vertical throttle slider with its label, a fire button, a weapon-switch button and
// a boost button, with the HUD's pause button at the top right. The centre of the screen, where the
// crosshair is, stays clear. The controls, the pause button among them, show only while no mouse is
// present, and never over a replay (its bar has the controls that work there).
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace qd {

/// Shows its object's touch controls while no mouse is present and no replay is on screen, and hides
/// them otherwise.
class TouchControls : public Component {
  public:
    std::vector<ObjectRef> controls;  // shown and hidden together

    /// Before the first frame: shows or hides the controls for the present input devices.
    void Start() override;
    /// Every frame, also at time scale 0: follows a mouse being connected or removed and a replay
    /// starting. No allocation.
    void Update() override;

  private:
    void Show(bool shown);
    int shown_ = -1;  // -1 until the first update
};

/// What the touch controls do to the ship and the match, handed in by the ship's builder. Each runs
/// when its control is pressed or moved, from the UI's input handling; none may destroy the controls.
struct TouchActions {
    std::function<void()> switchWeapon;      // the weapon-switch button
    std::function<void(float)> setThrottle;  // the throttle slider moved (no throttle axis bound)
    std::function<void()> pause;             // our own pause button, made when the HUD has none
    ObjectRef hudPauseButton;                // the HUD's pause button, shown and hidden with the controls
};

/// How far in from the right edge the touch controls reach (the throttle slider, the fire and weapon
/// buttons), reference pixels: marks at the screen's edge keep clear of them in touch play.
float TouchControlsReach();

/// Builds the touch controls for a battle scene around the player's ship (which carries
/// ConfiguredJoystick and InstantJoystick; an InstantJoystick is added if it is missing). The pause
/// button is the HUD's own when `actions` names one. Returns the root.
GameObject* BuildTouchControls(GameObject* ship, TouchActions actions);

}  // namespace qd
