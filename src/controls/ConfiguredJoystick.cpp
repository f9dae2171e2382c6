/*
 * Answers gameplay's questions about controls by name, using a bindings map loaded when a
 * controller appears. CheckJoystick, run from Start and then on a timer, acts only on the change
 * between attached and not attached. The value getters go through Readable, which logs misuse,
 * while AxisValid and ButtonValid test silently.
 */
#include "controls/ConfiguredJoystick.h"

#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace qd {
namespace {

constexpr double kDeadZone = 0.01;    // scaled axis values below this read as centred
constexpr float kCheckPeriod = 5.0f;  // seconds between controller checks

bool Accepts(ButtonAxis kind, ButtonAxis wanted) {
    return kind == wanted || kind == ButtonAxis::Both;
}

void SetShown(const ObjectRef& object, bool shown) {
    if (GameObject* o = object.Get()) o->SetActive(shown);
}

}  // namespace

void ConfiguredJoystick::Start() {
    // Hidden first because CheckJoystick touches the icon only when the connection state changes;
    // with no controller at the start it would leave the icon as it was.
    SetShown(joystickIcon, false);
    CheckJoystick();
    World::Get().InvokeRepeating(this, &ConfiguredJoystick::CheckJoystick, kCheckPeriod, kCheckPeriod);
}

void ConfiguredJoystick::CheckJoystick() {
    std::optional<std::string> name = ControllerName(Input::JoystickNames());
    attachedJoystick = name ? std::move(*name) : std::string();
    // attachedJoystick follows every check, but joystickFilename is set only on connection, so
    // after a swap the two can belong to different controllers.
    if (!attachedJoystick.empty()) {
        // A controller swapped for another while connected keeps the bindings already loaded.
        if (joystickConnected_) return;
        joystickConnected_ = true;
        joystickFilename = BindingsFilePath(attachedJoystick);
        SetShown(joystickIcon, true);
        LoadControls();
    } else if (joystickConnected_) {
        // The loaded bindings stay: a controller plugged back in reads its file again.
        joystickConnected_ = false;
        SetShown(joystickIcon, false);
    }
}

void ConfiguredJoystick::LoadControls() {
    // The file is applied over the current map, so a control it does not mention keeps its earlier
    // binding.
    ReadBindingsFile(joystickFilename, controls);
}

bool ConfiguredJoystick::AxisValid(std::string_view input) const {
    const ButtonInfo* b = controls.Find(input);
    return b && Accepts(b->type(), ButtonAxis::Axis) && b->joystickAxis.size() > 2;
}

bool ConfiguredJoystick::ButtonValid(std::string_view input) const {
    const ButtonInfo* b = controls.Find(input);
    return b && Accepts(b->type(), ButtonAxis::Button) && b->buttonKeyCode != -1;
}

// Checks only name and kind: an unbound control passes, which is why callers ask AxisValid or
// ButtonValid first. The warning is logged on each call, so a wrong name read every frame logs
// every frame.
const ButtonInfo* ConfiguredJoystick::Readable(std::string_view input, ButtonAxis wanted,
                                               std::string_view wrongKind) const {
    const ButtonInfo* b = controls.Find(input);
    if (!b) {
        Log::Warning("Invalid Control: " + std::string(input));
        return nullptr;
    }
    if (!Accepts(b->type(), wanted)) {
        Log::Warning(std::string(wrongKind) + std::string(input));
        return nullptr;
    }
    return b;
}

float ConfiguredJoystick::GetAxis(std::string_view input) const {
    const ButtonInfo* b = Readable(input, ButtonAxis::Axis, "Control not axis: ");
    if (!b) return 0.0f;
    // The dead zone is applied after scaling, so a smaller scaler widens it on the stick: with
    // scaler 0.5, a raw 0.015 becomes 0.0075 and reads as 0, while an inverted raw 0.5 gives
    // -0.25.
    float v = Input::GetAxis(b->joystickAxis) * b->scaler;
    if (b->invertAxis) v = -v;
    // Compared in double precision: a value equal to the float nearest 0.01 is still centred.
    if (std::fabs(static_cast<double>(v)) < kDeadZone) return 0.0f;
    return v;
}

bool ConfiguredJoystick::GetButton(std::string_view input) const {
    const ButtonInfo* b = Readable(input, ButtonAxis::Button, "Control not button: ");
    return b && Input::GetKey(b->buttonKeyCode);
}

bool ConfiguredJoystick::GetButtonDown(std::string_view input) const {
    const ButtonInfo* b = Readable(input, ButtonAxis::Button, "Control not button: ");
    return b && Input::GetKeyDown(b->buttonKeyCode);
}

}  // namespace qd
