// SDL events into the game's input state (Input::Virtual()) and into the UI pointer.
//
// Keyboard: A/D, W/S and the arrows give "Horizontal"/"Vertical"; left Ctrl and the left mouse button
// are "Fire1"; Escape (and a phone's back key) is held and went-down. The mouse's relative motion is "Mouse
// X"/"Mouse Y", 0.1 per pixel, y up. Joysticks: every connected one is opened; the names are listed in device
// order, axes 0..7 read the stick with the largest deflection among them, buttons 0..19 are key codes
// 330..349. Touches are kept in the order they landed, in pixels from the bottom left.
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

namespace qd::GuiBackend::SdlInput {
namespace {

constexpr float kMouseScale = 0.1f;        // "Mouse X"/"Mouse Y" per pixel of motion
constexpr SDL_FingerID kMouseFinger = -7;  // the mouse as a finger in touch mode
// The keyboard's "Last attacker" action: target whoever last hit the ship.
constexpr SDL_Scancode kLastAttackerKey = SDL_SCANCODE_R;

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

struct Keys {
    bool left = false, right = false, up = false, down = false;
    bool a = false, d = false, w = false, s = false;
    bool ctrl = false, escape = false;
} keys;

bool touchMode = false;
bool leftHeld = false, leftOverUi = false;
bool firePressed = false;  // "Fire1" went down during this frame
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

void SetKey(SDL_Scancode code, bool down) {
    switch (code) {
        case SDL_SCANCODE_A:
            keys.a = down;
            break;
        case SDL_SCANCODE_D:
            keys.d = down;
            break;
        case SDL_SCANCODE_W:
            keys.w = down;
            break;
        case SDL_SCANCODE_S:
            keys.s = down;
            break;
        case SDL_SCANCODE_LEFT:
            keys.left = down;
            break;
        case SDL_SCANCODE_RIGHT:
            keys.right = down;
            break;
        case SDL_SCANCODE_UP:
            keys.up = down;
            break;
        case SDL_SCANCODE_DOWN:
            keys.down = down;
            break;
        case SDL_SCANCODE_LCTRL:
            keys.ctrl = down;
            break;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK:  // a phone's back key pauses like Escape
            keys.escape = down;
            break;
        default:
            break;
    }
}

void MouseAsPointer(ImVec2 pos, bool press, bool release) {
    pointer.fromFinger = false;
    pointer.visible = true;
    pointer.hideAfterUp = false;
    pointer.pos = pos;
    if (press) pointer.down = pointer.latch = true;
    if (release) pointer.down = false;
}

}  // namespace

void Open(bool inTouchMode) {
    touchMode = inTouchMode;
    ReleaseAll();
    Input::Virtual().mousePresent = !touchMode && !Screen::IsPhone();
    pointer = Pointer{};
    fingers.reserve(10);
    pendingClicks.reserve(8);
    // Joysticks already plugged in arrive as device-added events on the first poll.
}

void Close() {
    for (SDL_Joystick* j : joysticks)
        SDL_JoystickClose(j);
    joysticks.clear();
    fingers.clear();
    pendingClicks.clear();
    Input::Virtual().joystickNames.clear();
    Input::Virtual().touches.clear();
}

void ReleaseAll() {
    keys = Keys{};
    leftHeld = leftOverUi = false;
    firePressed = fireTouched = fireTapped = false;
    fingers.clear();
    pointer.down = false;
    Input::State& s = Input::Virtual();
    s.fire1 = false;
    s.escape = false;
    s.horizontal = s.vertical = 0.0f;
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
    return fingers.empty() && pendingClicks.empty() && !leftHeld && !leftOverUi && !firePressed &&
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
            const SDL_Scancode code = e.key.keysym.scancode;
            if (down && !e.key.repeat && (code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_AC_BACK))
                s.escapeDown = true;
            if (down && !e.key.repeat && code == SDL_SCANCODE_LCTRL) firePressed = true;
            // Not while typing: a cheat phrase may hold a T or an R.
            if (down && !e.key.repeat && !(ImGui::GetCurrentContext() && ImGui::GetIO().WantTextInput)) {
                if (code == SDL_SCANCODE_T) s.nextTargetDown = true;
                if (code == kLastAttackerKey) s.lastAttackerDown = true;
            }
            SetKey(e.key.keysym.scancode, down);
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
            s.mouseY -= static_cast<float>(e.motion.yrel) * kMouseScale;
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
                if (down && !leftOverUi) firePressed = true;
                leftHeld = down;
                if (!relative) MouseAsPointer(pos, down, !down);
            } else if (e.button.button == SDL_BUTTON_RIGHT && down && !touchMode) {
                s.rightMouseDown = true;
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
                if (std::find(joysticks.begin(), joysticks.end(), j) == joysticks.end())
                    joysticks.push_back(j);
                else
                    SDL_JoystickClose(j);  // already open: drop the extra reference
            }
            RebuildJoystickNames();
            break;
        case SDL_JOYDEVICEREMOVED:
            for (size_t i = 0; i < joysticks.size(); ++i) {
                if (SDL_JoystickInstanceID(joysticks[i]) == e.jdevice.which) {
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
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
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
    s.horizontal = typing ? 0.0f : static_cast<float>((keys.d || keys.right) - (keys.a || keys.left));
    s.vertical = typing ? 0.0f : static_cast<float>((keys.w || keys.up) - (keys.s || keys.down));
    s.escape = keys.escape || s.escapeDown;
    s.fire1 = (leftHeld && !leftOverUi && !touchMode) || keys.ctrl || firePressed;
    firePressed = false;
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
