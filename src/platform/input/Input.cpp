/*
 * Answers input queries from one shared state that the platform or virtual input writes through
 * Virtual(). A frame runs in order: BeginFrame drops the last frame's edges and motion, the writer
 * fills the state, then the getters read it without changing it. Held values carry over until the
 * writer changes them. The rumble hook, the rumble count and the pointer flag sit outside that
 * state, so the resets treat them separately.
 */
#include "platform/input/Input.h"

namespace qd::Input {
namespace {
State state;
bool pointerKeptFree = false;
RumbleHook rumbleHook = nullptr;
uint32_t rumblesAsked = 0;

// The position in kNames is also the index into State::joystickAxes, so the order matters:
// "3rdAxis" gives 2. Matching is exact and case-sensitive; -1 means no such axis.
int AxisIndex(std::string_view name) {
    static constexpr std::string_view kNames[8] = {"JoystickX", "JoystickY", "3rdAxis", "4thAxis",
                                                   "5thAxis",   "6thAxis",   "7thAxis", "8thAxis"};
    for (int i = 0; i < 8; ++i) {
        if (kNames[i] == name) return i;
    }
    return -1;
}
}  // namespace

float GetAxis(std::string_view name) {
    if (name == "Horizontal") return state.horizontal;
    if (name == "Vertical") return state.vertical;
    if (name == "Mouse X") return state.mouseX;
    if (name == "Mouse Y") return state.mouseY;
    const int i = AxisIndex(name);
    return i >= 0 ? state.joystickAxes[i] : 0.0f;  // an unknown axis reads as centred
}

bool GetButton(std::string_view name) {
    if (name == "Fire1") return state.fire1;
    if (name == "FireBtn") return state.fireBtn;
    return false;
}

bool GetKey(int code) {
    if (code == KeyCode::Escape) return state.escape;
    // The range check keeps the index within the 20-entry array: 330 reads entry 0, 349 reads
    // entry 19, and 350 falls through to false.
    if (code >= KeyCode::JoystickButton0 && code <= KeyCode::JoystickButtonLast)
        return state.joystickButtons[code - KeyCode::JoystickButton0];
    return false;
}

bool GetKeyDown(int code) {
    if (code == KeyCode::Escape) return state.escapeDown;
    if (code >= KeyCode::JoystickButton0 && code <= KeyCode::JoystickButtonLast)
        return state.joystickButtonsDown[code - KeyCode::JoystickButton0];
    return false;
}

bool RightMouseDown() {
    return state.rightMouseDown;
}
bool NextTargetDown() {
    return state.nextTargetDown;
}
bool BackDown() {
    return state.backKeyDown || state.padBackDown;
}
bool BackKeyDown() {
    return state.backKeyDown;
}
float RollInput() {
    // Both keys held cancel out: 1 - 1 = 0.
    return static_cast<float>(state.rollRight) - static_cast<float>(state.rollLeft);
}
int PressedInput() {
    return state.pressedInput;
}
bool BoostKeyHeld() {
    return state.boostKey;
}
bool BoostButtonHeld() {
    return state.boostBtn;
}
bool CameraKeyDown() {
    return state.cameraDown;
}
bool ThrottleStopDown() {
    return state.throttleStopDown;
}
bool LastAttackerDown() {
    return state.lastAttackerDown;
}
bool MousePresent() {
    return state.mousePresent;
}
bool FocusLost() {
    return state.focusLost;
}
// The span views the live vector, so adding or removing touches, or a reset, can leave it
// dangling; read it afresh each frame.
std::span<const Touch> Touches() {
    return state.touches;
}
const std::vector<std::string>& JoystickNames() {
    return state.joystickNames;
}
void Rumble(float strength, uint32_t milliseconds) {
    // Counted before the checks, so requests with no hook set or with zero strength still show in
    // RumblesAsked().
    ++rumblesAsked;
    // The hook only gets a strength above 0 and at most 1: 1.5 is passed on as 1.0.
    if (rumbleHook && strength > 0.0f && milliseconds > 0)
        rumbleHook(strength > 1.0f ? 1.0f : strength, milliseconds);
}
void SetRumbleHook(RumbleHook hook) {
    rumbleHook = hook;
}
uint32_t RumblesAsked() {
    return rumblesAsked;
}
void SetCursorLocked(bool locked) {
    state.cursorLocked = locked;
}
bool CursorLocked() {
    return state.cursorLocked;
}
void SetCursorVisible(bool visible) {
    state.cursorVisible = visible;
}
bool CursorVisible() {
    return state.cursorVisible;
}
void KeepPointerFree(bool keep) {
    pointerKeptFree = keep;
}
bool PointerKeptFree() {
    return pointerKeptFree;
}
State& Virtual() {
    return state;
}

// Every went-down flag must be cleared here, or one press would be seen again on each later frame.
// A new edge field in State needs a line here too.
void BeginFrame() {
    state.mouseX = state.mouseY = 0;
    for (bool& b : state.joystickButtonsDown)
        b = false;
    state.escapeDown = false;
    state.rightMouseDown = false;
    state.nextTargetDown = false;
    state.backKeyDown = state.padBackDown = false;
    state.pressedInput = 0;
    state.cameraDown = false;
    state.throttleStopDown = false;
    state.lastAttackerDown = false;
    state.focusLost = false;
}

// The rumble hook survives this, and AtStart does not check it.
void Reset() {
    state = State();
    pointerKeptFree = false;
    rumblesAsked = 0;
}

bool AtStart() {
    return state == State() && !pointerKeptFree && rumblesAsked == 0;
}

// Touches, joystick names and the cursor flags go back to their defaults too, while the kept-free
// flag and the rumble count stay, unlike in Reset.
void ResetAll() {
    const bool mouse = state.mousePresent;
    state = State();
    state.mousePresent = mouse;
}

}  // namespace qd::Input
