// What the player is doing this frame. The platform fills it from SDL events once per frame; the
// autopilot and tests write the same state through Virtual(), so every reader sees one interface.
//
// Names: axes "Horizontal", "Vertical" (strafe and forward keys, A/D, W/S and arrows by default, -1..1),
// "Mouse X", "Mouse Y" (pointer motion this frame, scaled), controller axes "JoystickX", "JoystickY",
// "3rdAxis" .. "8thAxis" (joystick axes 0..7, -1..1); buttons "Fire1" (the fire inputs, the left mouse
// button or left Ctrl by default) and the on-screen "FireBtn"; key codes 330..349 for controller buttons
// 0..19. Which keys and mouse buttons drive which of these is the bindings table's
// (platform/input/KeyBindings.h).
//
// The window's mapping (platform/sdl/InputSdl.cpp): "Mouse X"/"Mouse Y" are 0.1 per pixel of motion, y
// up unless the table inverts it; every connected controller is read, each axis taking the largest deflection
// among them and each button held if any holds it; "Fire1" ignores a mouse press that began over a UI
// control. In touch mode (--touch, and on phones) no mouse is present and the desktop mouse plays one finger.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace qd {

namespace KeyCode {
inline constexpr int Escape = 27;
inline constexpr int JoystickButton0 = 330;  // buttons 0..19 are 330..349
inline constexpr int JoystickButtonLast = 349;
}  // namespace KeyCode

struct Touch {
    int id = 0;
    Vec2 position{0.0f};  // pixels from the bottom left
    bool operator==(const Touch&) const = default;
};

namespace Input {

/// The input state's on-screen buttons, which a UI button holds while it is held (UiButton::holds).
enum class VirtualButton : uint8_t {
    None,
    FireBtn,   // State::fireBtn, read as GetButton("FireBtn")
    BoostBtn,  // State::boostBtn, the touch boost button
};

float GetAxis(std::string_view name);
/// A named button held ("Fire1", "FireBtn").
bool GetButton(std::string_view name);
/// A key code held / went down during this frame (Escape, controller buttons 330..349).
bool GetKey(int keyCode);
bool GetKeyDown(int keyCode);
bool RightMouseDown();  // went down during this frame
/// The next-target key (T) went down during this frame.
bool NextTargetDown();
/// A back key went down during this frame: Escape or a phone's back key (BackKeyDown), or the pad's
/// B (or its second button when the pad has no known layout). The menus and the pause panel go back
/// one level on it; a battle in play pauses on Escape only.
bool BackDown();
bool BackKeyDown();
/// The roll keys: +1 while only roll right is held, -1 while only roll left is, else 0.
float RollInput();
/// The key or mouse button that went down first during this frame (KeyBindings' numbering), or 0;
/// for the bindings panel's capture. Not recorded in a replay.
int PressedInput();
/// The boost key (Left Shift) is held.
bool BoostKeyHeld();
/// The touch boost button is held.
bool BoostButtonHeld();
/// The camera key (C) went down during this frame.
bool CameraKeyDown();
/// The stop key (X) went down during this frame: cruise throttle to 0.
bool ThrottleStopDown();
/// The "Last attacker" key (R) went down during this frame: target whoever last hit the ship.
bool LastAttackerDown();
bool MousePresent();
/// The window lost focus or the app went to the background during this frame.
bool FocusLost();
std::span<const Touch> Touches();
/// SDL's joystick names in device order (an entry may be empty).
const std::vector<std::string>& JoystickNames();

/// Asks the device to shake: every connected pad rumbles, a phone's browser vibrates where the page
/// may. `strength` 0..1, for `milliseconds`. Does nothing without a window (headless runs, tests).
void Rumble(float strength, uint32_t milliseconds);
/// The window's way of shaking the device; the window sets it when it opens and clears it when it
/// closes. Runs on the game's thread from Rumble; must not block.
using RumbleHook = void (*)(float strength, uint32_t milliseconds);
void SetRumbleHook(RumbleHook hook);
/// How many rumbles have been asked for since the start (tests).
uint32_t RumblesAsked();

void SetCursorLocked(bool locked);
bool CursorLocked();
void SetCursorVisible(bool visible);
bool CursorVisible();
/// While a replay plays the window keeps the pointer free and shown for its controls, whatever the
/// battle asks of SetCursorLocked and SetCursorVisible.
void KeepPointerFree(bool keep);
bool PointerKeptFree();

/// The whole input state, written by the platform each frame and by virtual input.
struct State {
    float horizontal = 0, vertical = 0;
    float mouseX = 0, mouseY = 0;
    float joystickAxes[8] = {};
    bool joystickButtons[20] = {};
    bool joystickButtonsDown[20] = {};
    bool fire1 = false;
    bool fireBtn = false;
    bool escape = false, escapeDown = false;
    bool rightMouseDown = false;
    bool nextTargetDown = false;               // the T key went down this frame
    bool backKeyDown = false;                  // Escape or a phone's back key went down this frame
    bool padBackDown = false;                  // the pad's B went down this frame
    bool rollLeft = false, rollRight = false;  // the roll keys held
    int pressedInput = 0;                      // first key or mouse button down this frame
    bool boostKey = false;                     // the boost input held (Left Shift)
    bool boostBtn = false;                     // the touch boost button held
    bool cameraDown = false;                   // the camera input (C) went down this frame
    bool throttleStopDown = false;             // the cruise-stop input (X) went down this frame
    bool lastAttackerDown = false;             // the "Last attacker" input (R) went down this frame
    bool mousePresent = true;
    std::vector<Touch> touches;
    std::vector<std::string> joystickNames;
    bool cursorLocked = false, cursorVisible = true;
    bool focusLost = false;
    bool operator==(const State&) const = default;
};
/// The state to write to (platform backend, autopilot, tests).
State& Virtual();
/// Clears the per-frame edges and motion (start of each frame, before events are read).
void BeginFrame();
/// Sets every value back to rest, keeping mouse presence.
void ResetAll();
/// Start-of-process state: every value at rest, a mouse present, the pointer not kept free (tests,
/// between cases).
void Reset();
bool AtStart();

}  // namespace Input
}  // namespace qd
