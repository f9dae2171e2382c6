/*
 * Binds controller buttons and axes to game controls from a menu panel, keeping the row labels and
 * the bindings map in step. InitializeControls finds the controller and hands over to
 * LoadControls, which fills map and widgets from the file. ToggleSelected then picks a row, Update
 * captures input into it and SaveSettings writes the map out. Update runs before the GUI pass, so
 * the panel handlers first call UndoCaptureOfThisFrame, in case the captured button was the press
 * that operated them.
 */
#include "controls/ConfigureControls.h"

#include <charconv>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/storage/Storage.h"

namespace qd {
namespace {

constexpr double kCaptureFall = 0.1;  // an axis falling faster than this per frame is captured

// The cast drops the fraction instead of rounding, so 0.758 shows as "75%".
std::string PercentText(float value) {
    return std::to_string(static_cast<int>(value * 100.0f)) + "%";
}

}  // namespace

ConfigureControls::ConfigureControls()
    : joystickSetupAxis{"JoystickX", "JoystickY", "3rdAxis", "4thAxis",
                        "5thAxis",   "6thAxis",   "7thAxis", "8thAxis"},
      buttonAxisNames(std::begin(kControlNames), std::end(kControlNames)) {
    keyText_.reserve(16);
}

void ConfigureControls::Load() {
    InitializeControls();
}

void ConfigureControls::Start() {
    InitializeControls();
}

void ConfigureControls::Update() {
    if (!menuActive_ || attachedJoystick.empty()) return;
    if (selectedIndex < 0 || selectedIndex >= static_cast<int32_t>(buttonAxisNames.size())) return;
    ButtonInfo* b = controls.Find(buttonAxisNames[selectedIndex]);
    if (!b) return;

    if (b->type() == ButtonAxis::Button || b->type() == ButtonAxis::Both) {
        // The loop goes on after a hit, so of two buttons pressed in one frame the higher key code
        // ends up bound.
        for (int k = KeyCode::JoystickButton0; k <= KeyCode::JoystickButtonLast; ++k) {
            if (!Input::GetKeyDown(k)) continue;
            // Kept until the GUI pass of this frame: if that press operated a panel control, the
            // capture is undone.
            const uint64_t guiFrame = World::Get().FrameCount() + 1;
            // The snapshot is taken once per frame. A second button in the same frame must not
            // replace it with a state that already holds the first capture.
            if (captureFrame_ != guiFrame) {
                captureFrame_ = guiFrame;
                controlsBeforeCapture_ = controls;
                textsBeforeCapture_.clear();
                // A missing label still adds an empty text, so that index i here matches index i
                // of selectTexts when the texts are put back.
                for (const Ref<UiLabel>& t : selectTexts)
                    textsBeforeCapture_.push_back(t ? t->Text() : std::string());
            }
            // A 32-bit key code needs at most 11 characters, so the conversion cannot run out of
            // room and its error is not looked at.
            char digits[16];
            const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), k);
            keyText_.assign(digits, end);
            // Other rows are cleared before this one is filled. The other way round, the call
            // would find the new text in the selected row and wipe it.
            ClearRowsShowing(keyText_);
            if (selectedIndex < static_cast<int32_t>(selectTexts.size()) && selectTexts[selectedIndex])
                selectTexts[selectedIndex]->SetText(keyText_);
            b->joystickAxis.clear();
            b->buttonKeyCode = k;
        }
    }

    if (b->type() == ButtonAxis::Axis || b->type() == ButtonAxis::Both) {
        // Update indexes this public vector by axis number, so it must be at least as long as the
        // axis list; added entries start at 0.
        if (lastJoystickValues.size() < joystickSetupAxis.size())
            lastJoystickValues.resize(joystickSetupAxis.size());
        for (size_t i = 0; i < joystickSetupAxis.size(); ++i) {
            const float v = Input::GetAxis(joystickSetupAxis[i]);
            // Only a quick fall is taken: a stick pushed toward its negative end binds at once, one
            // pushed toward its positive end binds when it springs back.
            if (selectedIndex >= 0 && static_cast<double>(lastJoystickValues[i] - v) > kCaptureFall) {
                // No snapshot is taken for an axis, so UndoCaptureOfThisFrame takes back button
                // captures only.
                ClearRowsShowing(joystickSetupAxis[i]);
                if (selectedIndex < static_cast<int32_t>(selectTexts.size()) && selectTexts[selectedIndex])
                    selectTexts[selectedIndex]->SetText(joystickSetupAxis[i]);
                b->joystickAxis = joystickSetupAxis[i];
                b->buttonKeyCode = -1;
            }
            // Stored on every pass, so the threshold measures one frame's change: 0, -0.06, -0.12
            // on successive frames never binds, while 0 to -0.25 in one frame does.
            lastJoystickValues[i] = v;
        }
    }
}

void ConfigureControls::SetMenuActive(bool activeState) {
    UndoCaptureOfThisFrame();
    if (activeState && !menuActive_) ShowSaveFailure(false);  // a new visit starts without the message
    menuActive_ = activeState;
}

void ConfigureControls::InitializeControls() {
    // Starting from the real positions keeps a resting axis from looking like a movement: one that
    // rests at -1 would show a fall of 1 against a stored 0.
    lastJoystickValues.assign(joystickSetupAxis.size(), 0.0f);
    for (size_t i = 0; i < joystickSetupAxis.size(); ++i)
        lastJoystickValues[i] = Input::GetAxis(joystickSetupAxis[i]);

    const std::vector<std::string>& names = Input::JoystickNames();
    if (std::optional<std::string> name = ControllerName(names)) attachedJoystick = std::move(*name);

    if (!attachedJoystick.empty()) {
        // The list can be empty here while attachedJoystick still holds a name from an earlier
        // call, and back() on an empty vector is undefined.
        if (controllerText) controllerText->SetText(names.empty() ? std::string() : names.back());
        joystickFilename = BindingsFilePath(attachedJoystick);
        LoadControls();
    } else if (controllerText) {
        controllerText->SetText(kNoController);
    }
}

void ConfigureControls::LoadControls() {
    // Without a file the rows, toggles and sliders are left as they are, not reset from the map.
    if (!DataFolder::Exists(joystickFilename)) return;
    ReadBindingsFile(joystickFilename, controls);

    for (size_t i = 0; i < buttonAxisNames.size(); ++i) {
        const ButtonInfo* b = controls.Find(buttonAxisNames[i]);
        if (!b) continue;
        // Rows may not be wired yet on the first of the two loads, so both a short list and an
        // empty reference are tolerated.
        UiLabel* row = i < selectTexts.size() ? selectTexts[i].Get() : nullptr;
        if (b->type() == ButtonAxis::Axis) {
            if (row) row->SetText(b->joystickAxis);
            // Setting a toggle or slider raises its change event, whose handler writes the value
            // back into the binding (the slider keeps it within its own range). The handlers are
            // also run when the value did not change: the menu loads twice, and a scaler the slider
            // had clamped the first time would otherwise stay unclamped in the binding.
            const bool invert = b->invertAxis;
            // Both values are copied before any widget is touched, because the handlers called
            // below write to this same binding.
            const float scaler = b->scaler;
            if (i < invertToggles.size() && invertToggles[i]) {
                invertToggles[i]->SetIsOn(invert);
                InvertSelect(static_cast<int>(i));
            }
            if (i < axisSliders.size() && axisSliders[i]) {
                axisSliders[i]->SetValue(scaler);
                ScalerChange(static_cast<int>(i));
            }
        } else if (b->type() == ButtonAxis::Button && b->buttonKeyCode != -1) {
            if (row) row->SetText(std::to_string(b->buttonKeyCode));
        }
    }
}

// The undo comes before the write, so the confirming press does not reach the file. On a failed
// write, saveFailedShown_ tells the first attempt, which returns false, from the repeat, which
// falls through and closes.
bool ConfigureControls::SaveSettings() {
    UndoCaptureOfThisFrame();  // "Save & Back" pressed with the pad's confirm button
    if (attachedJoystick.empty()) return true;
    if (!WriteBindingsFile(joystickFilename, controls)) {
        Log::Warning("could not write the bindings file '" + Log::Escaped(joystickFilename) + "'");
        if (!saveFailedShown_) {
            ShowSaveFailure(true);
            return false;
        }
    }
    ShowSaveFailure(false);
    menuActive_ = false;
    return true;
}

void ConfigureControls::ShowSaveFailure(bool shown) {
    // The flag is set even when there is no label, so a second failed save still lets the player
    // leave.
    saveFailedShown_ = shown;
    if (UiLabel* t = saveErrorText.Get()) t->SetText(shown ? kSaveFailed : "");
}

void ConfigureControls::ToggleSelected(int toggleIndex) {
    // Must precede the change of selection. If row 4 is selected and a pad button switches on
    // toggle 5, Update has already bound that button to row 4, and this restores row 4.
    UndoCaptureOfThisFrame();
    if (!menuActive_ || attachedJoystick.empty()) return;
    if (toggleIndex < 0 || toggleIndex >= static_cast<int>(selectToggles.size())) return;
    if (!selectToggles[toggleIndex] || !selectToggles[toggleIndex]->IsOn()) return;
    selectedIndex = toggleIndex;
    for (size_t i = 0; i < selectToggles.size(); ++i) {
        // Switching a toggle off calls back here for that toggle, which then does nothing.
        if (static_cast<int>(i) != toggleIndex && selectToggles[i]) selectToggles[i]->SetIsOn(false);
    }
}

void ConfigureControls::PitchInvertSelect() {
    InvertSelect(0);
}
void ConfigureControls::YawInvertSelect() {
    InvertSelect(1);
}
void ConfigureControls::RollInvertSelect() {
    InvertSelect(2);
}
void ConfigureControls::ThrottleInvertSelect() {
    InvertSelect(3);
}
void ConfigureControls::OnPitchScalerChange() {
    ScalerChange(0);
}
void ConfigureControls::OnYawScalerChange() {
    ScalerChange(1);
}
void ConfigureControls::OnRollScalerChange() {
    ScalerChange(2);
}

void ConfigureControls::InvertSelect(int index) {
    // Comes before the toggle is read into the map: a restore replaces the whole map and would
    // wipe a value written earlier.
    UndoCaptureOfThisFrame();
    if (index >= static_cast<int>(invertToggles.size()) || !invertToggles[index]) return;
    // Copies the toggle's state instead of flipping the field, so the repeated call from
    // LoadControls gives the same result.
    if (ButtonInfo* b = controls.Find(buttonAxisNames[index])) b->invertAxis = invertToggles[index]->IsOn();
}

void ConfigureControls::ScalerChange(int index) {
    UndoCaptureOfThisFrame();
    if (index >= static_cast<int>(axisSliders.size()) || !axisSliders[index]) return;
    // Read back from the slider, not taken from the caller, so label and binding both get the
    // value after the slider's own limits.
    const float value = axisSliders[index]->Value();
    if (index < static_cast<int>(axisTextValues.size()) && axisTextValues[index])
        axisTextValues[index]->SetText(PercentText(value));
    if (ButtonInfo* b = controls.Find(buttonAxisNames[index])) b->scaler = value;
}

// A capture at frame count 100 stores 101; a call at count 101 restores the map and texts, and a
// call at a later count only discards the mark. Clearing captureFrame_ first means a capture is
// restored at most once.
void ConfigureControls::UndoCaptureOfThisFrame() {
    if (captureFrame_ == 0) return;
    const bool sameFrame = captureFrame_ == World::Get().FrameCount();
    captureFrame_ = 0;
    if (!sameFrame) return;
    controls = controlsBeforeCapture_;
    for (size_t i = 0; i < selectTexts.size() && i < textsBeforeCapture_.size(); ++i) {
        if (UiLabel* t = selectTexts[i].Get()) t->SetText(textsBeforeCapture_[i]);
    }
}

// Frees a button or axis from the row that holds it, so that it drives one control at a time. Rows
// are matched by their label text, which therefore has to agree with the binding. The selected row
// may match too; Update fills it again right after.
void ConfigureControls::ClearRowsShowing(const std::string& text) {
    for (size_t i = 0; i < selectTexts.size(); ++i) {
        UiLabel* row = selectTexts[i].Get();
        if (!row || row->Text() != text) continue;
        row->SetText(std::string());
        if (i < buttonAxisNames.size()) {
            if (ButtonInfo* b = controls.Find(buttonAxisNames[i])) {
                b->joystickAxis.clear();
                b->buttonKeyCode = -1;
            }
        }
    }
}

}  // namespace qd
