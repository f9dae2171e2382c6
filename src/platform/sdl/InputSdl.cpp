// SDL events into the game's input state (Input::Virtual()) and into the UI pointer.
//
// Keyboard and mouse: every key and mouse button is read through the bindings table
// (platform/input/KeyBindings.h), the one place that says which keys drive which action; the actions
// found are written into the input state: "Horizontal"/"Vertical" from the strafe and forward keys,
// "Fire1" from the fire inputs, the switch-weapon and next-target presses, the roll keys, the boost
// (held), the camera, cruise-stop and last-attacker presses, and the pause inputs as Escape's press. Escape
// (and a phone's back key) is held and went-down, always, and is a back key for the menus, as is the pad's B.
// The mouse's relative motion is "Mouse X"/"Mouse Y", 0.1 per pixel, y up (down when the table inverts it).
// Joysticks: every connected one is opened; the names are listed in device order, axes 0..7 read the stick
// with the largest deflection among them, buttons 0..19 are key codes 330..349. Touches are kept in the order
// they landed, in pixels from the bottom left.
//
// A press always counts for the frame it happened in: a key or button pressed and released between two
// frames (easily done at a low frame rate) reads as held for that one frame, as the joysticks' buttons do,
// so a quick tap of fire fires and a quick tap of Escape pauses.
//
// Touch routing: a touch that lands on a button (as drawn last frame) belongs to that button — it
// holds it, and clicks it when lifted inside — so several thumbs can press several buttons while a
// third flies. A touch that lands on another control (slider, toggle, field, drop-down) becomes
// ImGui's pointer; touches elsewhere only reach gameplay.
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/Screen.h"
#include "platform/gui/GuiBackend.h"
#include "platform/gui/Ui.h"
#include "platform/input/Input.h"
#include "platform/input/KeyBindings.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace qd::GuiBackend::SdlInput {
namespace {

#ifdef __EMSCRIPTEN__
// The page's vibration, where the browser has it and the page may use it (a phone, after a tap); a
// page without one, or one that may not, throws and is left alone; and only once the player has
// touched the page (before it the browser refuses, with a console warning). (No "!==" and no line
// comments inside EM_JS: the formatter would split the one, the macro joins the lines.)
EM_JS(void, VibratePage, (int milliseconds), {
    try {
        const active = !navigator.userActivation || navigator.userActivation.hasBeenActive;
        if (navigator.vibrate && active) navigator.vibrate(milliseconds);
    } catch (e) {
    }
});
#endif

constexpr float kMouseScale = 0.1f;        // "Mouse X"/"Mouse Y" per pixel of motion
constexpr SDL_FingerID kMouseFinger = -7;  // the mouse as a finger in touch mode

struct Finger {
    SDL_FingerID sdlId = 0;
    int id = 0;  // small number reported in Input's touches
    ImVec2 pos;  // pixels from the top left
    ObjectRef button;
    bool pointer = false;
};

struct Pointer {
    ImVec2 pos{-FLT_MAX, -FLT_MAX};
    bool down = false;
    bool latch = false;  // pressed this frame: shown to ImGui as down once even if already lifted
    bool visible = false;
    bool hideAfterUp = false;  // a finger pointer vanishes one frame after it lifts
    SDL_FingerID finger = 0;
    bool fromFinger = false;
};

namespace KB = KeyBindings;

// Keys and mouse buttons as the events left them: held, and went down during this frame. The mouse's
// left button is the pointer's too: a press that began over a UI control drives no action.
struct Keys {
    bool held[KB::kScancodes] = {};
    bool pressed[KB::kScancodes] = {};
    bool mouseHeld[KB::kMouseButtons + 1] = {};
    bool mousePressed[KB::kMouseButtons + 1] = {};
    bool escape = false;  // Escape or a phone's back key held
} keys;

struct PadBack {
    SDL_JoystickID id = 0;
    int button = 1;  // the pad's B: its layout's, or the second button
};
std::vector<PadBack> padBacks;

bool touchMode = false;
bool leftHeld = false, leftOverUi = false;
bool fireTouched = false;  // a touch landed on or lifted from the on-screen fire button this frame
bool fireTapped = false;   // a touch landed on the on-screen fire button this frame
std::vector<Finger> fingers;
std::vector<SDL_Joystick*> joysticks;
std::vector<ObjectRef> pendingClicks;
bool pressedThisFrame[20] = {};
Pointer pointer;

const HitRect* HitAt(ImVec2 p) {
    const auto& rects = HitRects();
    for (size_t i = rects.size(); i-- > 0;) {
        const HitRect& r = rects[i];
        if (p.x >= r.min.x && p.x <= r.max.x && p.y >= r.min.y && p.y <= r.max.y) return &r;
    }
    return nullptr;
}

const HitRect* HitFor(const ObjectRef& object) {
    for (const HitRect& r : HitRects()) {
        if (r.object == object) return &r;
    }
    return nullptr;
}

/// A UI button that holds the input state's on-screen fire button.
bool IsFireButton(const ObjectRef& object) {
    const GameObject* o = object.Get();
    const UiButton* b = o ? o->GetComponent<UiButton>() : nullptr;
    return b && b->holds == Input::VirtualButton::FireBtn;
}

// A touch still on the on-screen fire button (as drawn last frame), while that button is shown.
bool FireButtonTouched() {
    for (const HitRect& r : HitRects()) {
        const GameObject* o = r.object.Get();
        if (r.button && IsFireButton(r.object) && o->ActiveInHierarchy() && TouchHolds(r.min, r.max))
            return true;
    }
    return false;
}

// An open drop-down list or a field being edited takes any touch, so tapping outside closes it.
bool UiModal() {
    return ImGui::GetCurrentContext() &&
           (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) || ImGui::GetIO().WantTextInput);
}

int FreeTouchId() {
    for (int id = 0;; ++id) {
        if (std::none_of(fingers.begin(), fingers.end(), [id](const Finger& f) { return f.id == id; }))
            return id;
    }
}

void FingerDown(SDL_FingerID sdlId, ImVec2 pos) {
    Finger f;
    f.sdlId = sdlId;
    f.id = FreeTouchId();
    f.pos = pos;
    const HitRect* hit = HitAt(pos);
    if (hit && hit->button) {
        f.button = hit->object;
        if (IsFireButton(f.button)) fireTouched = fireTapped = true;
    } else if ((hit || UiModal()) && !(pointer.down && pointer.fromFinger)) {
        f.pointer = true;
        pointer = Pointer{pos, true, true, true, false, sdlId, true};
    }
    fingers.push_back(f);
}

void FingerMove(SDL_FingerID sdlId, ImVec2 pos) {
    for (Finger& f : fingers) {
        if (f.sdlId != sdlId) continue;
        f.pos = pos;
        if (f.pointer) pointer.pos = pos;
    }
}

void FingerUp(SDL_FingerID sdlId, ImVec2 pos) {
    for (size_t i = 0; i < fingers.size(); ++i) {
        Finger& f = fingers[i];
        if (f.sdlId != sdlId) continue;
        if (IsFireButton(f.button)) fireTouched = true;
        if (f.button) {
            const HitRect* r = HitFor(f.button);
            if (r && pos.x >= r->min.x && pos.x <= r->max.x && pos.y >= r->min.y && pos.y <= r->max.y) {
                if (UiButton* b = f.button->GetComponent<UiButton>()) b->clickPoint = Vec2(pos.x, pos.y);
                pendingClicks.push_back(f.button);
            }
        }
        if (f.pointer) {
            pointer.pos = pos;
            pointer.down = false;
            pointer.hideAfterUp = true;
        }
        fingers.erase(fingers.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void RebuildJoystickNames() {
    auto& names = Input::Virtual().joystickNames;
    const int n = std::max(0, SDL_NumJoysticks());
    names.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const char* name = SDL_JoystickNameForIndex(i);
        names[static_cast<size_t>(i)] = name ? name : "";
    }
}

// The pad's B as its layout names it; a pad SDL has no layout for takes its second button.
int PadBackButton(int deviceIndex) {
    int button = 1;
    if (!SDL_IsGameController(deviceIndex)) return button;
    if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) {
        const SDL_GameControllerButtonBind bind =
            SDL_GameControllerGetBindForButton(pad, SDL_CONTROLLER_BUTTON_B);
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON) button = bind.value.button;
        SDL_GameControllerClose(pad);
    }
    return button;
}

// Whether an input is held this frame (a press that came and went since the last frame counts).
bool InputHeld(int input, bool typing) {
    if (input > 0 && input < KB::kScancodes) return !typing && (keys.held[input] || keys.pressed[input]);
    const int b = input - KB::kMouse;
    if (b < 1 || b > KB::kMouseButtons || touchMode) return false;
    if (b == 1 && leftOverUi) return false;
    return keys.mouseHeld[b] || keys.mousePressed[b];
}

bool InputPressed(int input, bool typing) {
    if (input > 0 && input < KB::kScancodes) return !typing && keys.pressed[input];
    const int b = input - KB::kMouse;
    if (b < 1 || b > KB::kMouseButtons || touchMode) return false;
    return keys.mousePressed[b];
}

bool ActionHeld(KB::Action action, bool typing) {
    for (int input : KB::Current().inputs[static_cast<size_t>(action)]) {
        if (InputHeld(input, typing)) return true;
    }
    return false;
}

bool ActionPressed(KB::Action action, bool typing) {
    for (int input : KB::Current().inputs[static_cast<size_t>(action)]) {
        if (InputPressed(input, typing)) return true;
    }
    return false;
}

void MouseAsPointer(ImVec2 pos, bool press, bool release) {
    pointer.fromFinger = false;
    pointer.visible = true;
    pointer.hideAfterUp = false;
    pointer.pos = pos;
    if (press) pointer.down = pointer.latch = true;
    if (release) pointer.down = false;
}

// Input::Rumble's hook while the window is open: every open pad rumbles, and in a browser the page
// vibrates.
void RumbleDevices(float strength, uint32_t milliseconds) {
    const auto amount = static_cast<Uint16>(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
    for (SDL_Joystick* j : joysticks)
        SDL_JoystickRumble(j, amount, amount, milliseconds);
#ifdef __EMSCRIPTEN__
    VibratePage(static_cast<int>(milliseconds));
#endif
}

}  // namespace

void Open(bool inTouchMode) {
    touchMode = inTouchMode;
    ReleaseAll();
    Input::Virtual().mousePresent = !touchMode && !Screen::IsPhone();
    pointer = Pointer{};
    fingers.reserve(10);
    pendingClicks.reserve(8);
    Input::SetRumbleHook(&RumbleDevices);
    // Joysticks already plugged in arrive as device-added events on the first poll.
}

void Close() {
    Input::SetRumbleHook(nullptr);
    for (SDL_Joystick* j : joysticks)
        SDL_JoystickClose(j);
    joysticks.clear();
    padBacks.clear();
    fingers.clear();
    pendingClicks.clear();
    Input::Virtual().joystickNames.clear();
    Input::Virtual().touches.clear();
}

void ReleaseAll() {
    keys = Keys{};
    leftHeld = leftOverUi = false;
    fireTouched = fireTapped = false;
    fingers.clear();
    pointer.down = false;
    Input::State& s = Input::Virtual();
    s.fire1 = false;
    s.escape = false;
    s.boostKey = false;
    s.horizontal = s.vertical = 0.0f;
    s.rollLeft = s.rollRight = false;
    s.touches.clear();
}

void Reset() {
    ReleaseAll();
    std::fill(std::begin(pressedThisFrame), std::end(pressedThisFrame), false);
    pendingClicks.clear();
    pointer = Pointer{};
}

bool AtStart() {
    const Keys rest;
    return fingers.empty() && pendingClicks.empty() && !leftHeld && !leftOverUi && padBacks.empty() &&
           !fireTouched && !fireTapped && !pointer.down && !pointer.latch && !pointer.visible &&
           !pointer.fromFinger && std::memcmp(&keys, &rest, sizeof keys) == 0 &&
           std::none_of(std::begin(pressedThisFrame), std::end(pressedThisFrame), [](bool b) { return b; });
}

void HandleEvent(const SDL_Event& e, int width, int height) {
    Input::State& s = Input::Virtual();
    const bool relative = SDL_GetRelativeMouseMode() == SDL_TRUE;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = e.type == SDL_KEYDOWN;
            const int code = static_cast<int>(e.key.keysym.scancode);
            const bool back = code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_AC_BACK;
            if (back) keys.escape = down;
            if (down && !e.key.repeat && back) s.escapeDown = s.backKeyDown = true;
            if (code <= 0 || code >= KB::kScancodes) break;
            keys.held[code] = down;
            if (down && !e.key.repeat) {
                keys.pressed[code] = true;
                if (!s.pressedInput) s.pressedInput = code;
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (touchMode) {
                if (leftHeld)
                    FingerMove(kMouseFinger,
                               ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                break;
            }
            s.mouseX += static_cast<float>(e.motion.xrel) * kMouseScale;
            s.mouseY +=
                static_cast<float>(KB::Current().invertMouseY ? e.motion.yrel : -e.motion.yrel) * kMouseScale;
            if (!relative)
                MouseAsPointer(ImVec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), false,
                               false);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const ImVec2 pos(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            if (e.button.button == SDL_BUTTON_LEFT) {
                if (touchMode) {
                    leftHeld = down;
                    if (down)
                        FingerDown(kMouseFinger, pos);
                    else
                        FingerUp(kMouseFinger, pos);
                    break;
                }
                if (down) leftOverUi = !relative && (PointerOverUi() || HitAt(pos) || UiModal());
                leftHeld = down;
                if (!relative) MouseAsPointer(pos, down, !down);
            }
            if (touchMode) break;
            const int b = e.button.button;
            if (b < 1 || b > KB::kMouseButtons) break;
            keys.mouseHeld[b] = down;
            if (down) {
                if (b != 1 || !leftOverUi) keys.mousePressed[b] = true;
                if (!s.pressedInput) s.pressedInput = KB::kMouse + b;
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const ImVec2 pos(e.tfinger.x * static_cast<float>(width),
                             e.tfinger.y * static_cast<float>(height));
            if (e.type == SDL_FINGERDOWN) FingerDown(e.tfinger.fingerId, pos);
            if (e.type == SDL_FINGERMOTION) FingerMove(e.tfinger.fingerId, pos);
            if (e.type == SDL_FINGERUP) FingerUp(e.tfinger.fingerId, pos);
            break;
        }
        case SDL_JOYDEVICEADDED:
            if (SDL_Joystick* j = SDL_JoystickOpen(e.jdevice.which)) {
                if (std::find(joysticks.begin(), joysticks.end(), j) == joysticks.end()) {
                    joysticks.push_back(j);
                    padBacks.push_back(PadBack{SDL_JoystickInstanceID(j), PadBackButton(e.jdevice.which)});
                } else
                    SDL_JoystickClose(j);  // already open: drop the extra reference
            }
            RebuildJoystickNames();
            break;
        case SDL_JOYDEVICEREMOVED:
            for (size_t i = 0; i < joysticks.size(); ++i) {
                if (SDL_JoystickInstanceID(joysticks[i]) == e.jdevice.which) {
                    std::erase_if(padBacks, [&e](const PadBack& p) { return p.id == e.jdevice.which; });
                    SDL_JoystickClose(joysticks[i]);
                    joysticks.erase(joysticks.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
            RebuildJoystickNames();
            break;
        case SDL_JOYBUTTONDOWN:
            if (e.jbutton.button < 20) {
                s.joystickButtonsDown[e.jbutton.button] = true;
                pressedThisFrame[e.jbutton.button] = true;
            }
            for (const PadBack& p : padBacks) {
                if (p.id == e.jbutton.which && p.button == e.jbutton.button) s.padBackDown = true;
            }
            break;
        case SDL_WINDOWEVENT:
            // A hidden window (minimised; in a browser, the page's tab hidden) may never come back. A
            // window hidden as it is destroyed (the offscreen driver's first, replaced) is not ours.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                (e.window.event == SDL_WINDOWEVENT_HIDDEN && SDL_GetWindowFromID(e.window.windowID))) {
                s.focusLost = true;
                ReleaseAll();
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            s.focusLost = true;
            ReleaseAll();
            break;
        default:
            break;
    }
}

void FinishEvents() {
    Input::State& s = Input::Virtual();
    // Typing in a text field must not move the axes.
    const bool typing = ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput;
    using KB::Action;
    auto on = [typing](Action a) { return ActionHeld(a, typing); };
    auto went = [typing](Action a) { return ActionPressed(a, typing); };
    s.horizontal = static_cast<float>(on(Action::StrafeRight) - on(Action::StrafeLeft));
    s.vertical = static_cast<float>(on(Action::Forward) - on(Action::Back));
    s.rollLeft = on(Action::RollLeft);
    s.rollRight = on(Action::RollRight);
    s.fire1 = on(Action::Fire);
    if (went(Action::SwitchWeapon)) s.rightMouseDown = true;
    if (went(Action::NextTarget)) s.nextTargetDown = true;
    if (went(Action::Pause)) s.escapeDown = true;
    s.escape = keys.escape || s.escapeDown || on(Action::Pause);
    s.boostKey = on(Action::Boost);
    if (went(Action::Camera)) s.cameraDown = true;
    if (went(Action::ThrottleStop)) s.throttleStopDown = true;
    if (went(Action::LastAttacker)) s.lastAttackerDown = true;
    std::fill(std::begin(keys.pressed), std::end(keys.pressed), false);
    std::fill(std::begin(keys.mousePressed), std::end(keys.mousePressed), false);
    // The fire button follows its touches now, before the frame's weapons run: the draw pass only
    // sees them after, which let a released FIRE fire once more (a weapon switched to in the same
    // frame spent a round) and lost a tap that landed and lifted between two frames.
    if (fireTouched) WriteFireButton(fireTapped || FireButtonTouched());
    fireTouched = fireTapped = false;

    for (int i = 0; i < 8; ++i) {
        float best = 0.0f;
        for (SDL_Joystick* j : joysticks) {
            if (i >= SDL_JoystickNumAxes(j)) continue;
            const float v = std::clamp(static_cast<float>(SDL_JoystickGetAxis(j, i)) / 32767.0f, -1.0f, 1.0f);
            if (std::abs(v) > std::abs(best)) best = v;
        }
        s.joystickAxes[i] = best;
    }
    for (int b = 0; b < 20; ++b) {
        bool held = pressedThisFrame[b];
        for (SDL_Joystick* j : joysticks)
            held = held || (b < SDL_JoystickNumButtons(j) && SDL_JoystickGetButton(j, b));
        s.joystickButtons[b] = held;
        pressedThisFrame[b] = false;
    }

    s.touches.clear();
    for (const Finger& f : fingers) {
        s.touches.push_back(Touch{f.id, Vec2(f.pos.x, static_cast<float>(Screen::Height()) - f.pos.y)});
    }

    // Clicks from lifted touches run now, between frames, like any other UI event.
    for (size_t i = 0; i < pendingClicks.size(); ++i) {
        GameObject* obj = pendingClicks[i].Get();
        if (!obj || !obj->ActiveInHierarchy()) continue;
        UiButton* b = obj->GetComponent<UiButton>();
        UiOperation op;
        op.object = obj;
        if (b) op.point = b->clickPoint;
        if (b && UiOperationAllowed(op)) b->Click();
    }
    pendingClicks.clear();
}

void ApplyPointer() {
    ImGuiIO& io = ImGui::GetIO();
    const bool relative = SDL_GetRelativeMouseMode() == SDL_TRUE;
    if (relative || !pointer.visible) {
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        io.MouseDown[0] = false;
    } else {
        io.MousePos = pointer.pos;
        io.MouseDown[0] = pointer.down || pointer.latch;
    }
    io.MouseDown[1] = io.MouseDown[2] = false;
    pointer.latch = false;
    if (pointer.hideAfterUp && !pointer.down) {
        if (!io.MouseDown[0]) {
            pointer.visible = false;
            pointer.hideAfterUp = false;
        }
    }
}

bool TouchHolds(const ImVec2& min, const ImVec2& max) {
    for (const Finger& f : fingers) {
        if (f.pos.x >= min.x && f.pos.x <= max.x && f.pos.y >= min.y && f.pos.y <= max.y) return true;
    }
    return false;
}

}  // namespace qd::GuiBackend::SdlInput
