/*
 * Runs the Flight panel, from building its controls to storing what the player picks.
 * BuildFlightPanel adds the component to the controller, lays out the rows and wires each control
 * to a handler; Start later loads the stored settings into them. From then on a changed control
 * runs its handler, which writes the setting, saves it and, for the two sliders, refreshes the
 * number beside them. Start and the handlers share filling_, which keeps loading a control from
 * counting as a change by the player. Open and Back swap this panel with the Settings panel.
 */
#include "ui/FlightSettings.h"

#include <algorithm>
#include <cstdio>

#include "platform/storage/Storage.h"
#include "sound/Sounds.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

const Vec4 kTitleColor{0.62f, 0.86f, 1.0f, 1.0f};
const Vec4 kBackColor{0.22f, 0.26f, 0.34f, 0.95f};
constexpr float kRow = 56.0f;

void Show(const ObjectRef& o, bool shown) {
    if (GameObject* g = o.Get()) g->SetActive(shown);
}

// One decimal, so 1.26 reads "1.3": the label is rounded while the stored setting keeps the
// slider's full value. snprintf bounds the text to the buffer.
void WriteValue(const Ref<UiLabel>& label, float value) {
    if (UiLabel* l = label.Get()) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(value));
        l->text = buf;
    }
}

// Binds a handler to a component through a Ref that is looked up on each call, so a control's
// callback does nothing once Get() gives null.
template <class T>
std::function<void()> Call(T* component, void (T::*handler)()) {
    Ref<T> ref(component);
    return [ref, handler] {
        if (T* c = ref.Get()) (c->*handler)();
    };
}

// Anchor and pivot are both the middle, so a position is the offset of the element's centre from
// its parent's centre, with y up.
GameObject* At(const char* name, GameObject* parent, Vec2 centre, Vec2 size) {
    return UiNode(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, centre, size);
}

UiLabel& Label(GameObject* o, const char* text, float size, UiLabel::Align align) {
    auto& l = o->AddComponent<UiLabel>();
    l.text = text;
    l.fontSize = size;
    l.align = align;
    return l;
}

}  // namespace

void FlightSettings::Start() {
    // Setting a control may run its change handler. While this is true the handlers return at
    // once, so loading neither writes nor saves anything.
    filling_ = true;
    if (UiSlider* s = touchSensitivity.Get()) s->SetValue(StoredFloat(Keys::TouchSensitivity));
    WriteValue(touchSensitivityText, StoredFloat(Keys::TouchSensitivity));
    if (UiSlider* s = touchCurve.Get()) s->SetValue(StoredFloat(Keys::TouchCurve));
    WriteValue(touchCurveText, StoredFloat(Keys::TouchCurve));
    // The clamp keeps the choice within the three names: a stored 7 shows as the last one, 2. The
    // stored number itself stays as it was until the player picks again.
    if (UiDropdown* d = aimAssist.Get()) d->SetValue(std::clamp(StoredInt(Keys::AimAssist), 0, 2));
    if (UiDropdown* d = cameraView.Get()) d->SetValue(std::clamp(StoredInt(Keys::CameraView), 0, 2));
    // Only a stored 1 counts as on, matching the 1 or 0 the toggle handlers write.
    if (UiToggle* t = cruiseThrottle.Get()) t->SetIsOn(StoredInt(Keys::CruiseThrottle) == 1);
    if (UiToggle* t = vibration.Get()) t->SetIsOn(StoredInt(Keys::Vibration) == 1);
    filling_ = false;
    // The component sits on the controller and not on this panel, so hiding the panel leaves the
    // component itself active.
    Show(panel, false);
}

void FlightSettings::OnTouchSensitivityChange() {
    // Besides the loading guard, a missing slider ends the call before its value is read.
    if (filling_ || !touchSensitivity) return;
    Settings::SetFloat(Keys::TouchSensitivity, touchSensitivity->Value());
    Settings::Save();
    WriteValue(touchSensitivityText, touchSensitivity->Value());
}

void FlightSettings::OnTouchCurveChange() {
    if (filling_ || !touchCurve) return;
    Settings::SetFloat(Keys::TouchCurve, touchCurve->Value());
    Settings::Save();
    WriteValue(touchCurveText, touchCurve->Value());
}

void FlightSettings::OnAimAssistChange() {
    if (filling_ || !aimAssist) return;
    // The stored number is the option's index, so the order of kAimAssistNames is part of the
    // saved format: reordering the names would change what an existing setting means.
    Settings::SetInt(Keys::AimAssist, aimAssist->Value());
    Settings::Save();
}

void FlightSettings::OnCameraViewChange() {
    if (filling_ || !cameraView) return;
    // Stored by index as well, so kCameraViewNames must keep its order.
    Settings::SetInt(Keys::CameraView, cameraView->Value());
    Settings::Save();
}

void FlightSettings::OnCruiseThrottleChange() {
    if (filling_ || !cruiseThrottle) return;
    Settings::SetInt(Keys::CruiseThrottle, cruiseThrottle->IsOn() ? 1 : 0);
    Settings::Save();
}

void FlightSettings::OnVibrationChange() {
    if (filling_ || !vibration) return;
    Settings::SetInt(Keys::Vibration, vibration->IsOn() ? 1 : 0);
    Settings::Save();
}

void FlightSettings::Open() {
    // The old panel goes before the new one comes, so the two are not active together; Back does
    // the same in reverse.
    Show(settingsPanel, false);
    Show(panel, true);
}

void FlightSettings::Back() {
    Show(panel, false);
    Show(settingsPanel, true);
}

FlightSettings& BuildFlightPanel(GameObject* controller, GameObject* settingsPanel, Vec2 frameOffset,
                                 Vec2 frameSize) {
    auto& flight = controller->AddComponent<FlightSettings>();
    GameObject* p = UiNode("FlightPanel", controller, {0.5f, 0.5f}, {0.5f, 0.5f}, frameOffset, frameSize);
    p->AddComponent<UiPanel>();
    flight.panel = p;
    flight.settingsPanel = settingsPanel;
    Label(UiNode("Title", p, {0.5f, 1.0f}, {0.5f, 1.0f}, {0, -18}, {frameSize.x - 80.0f, 64}), "Flight",
          46.0f, UiLabel::Align::Center)
        .color = kTitleColor;

    // Column centres, measured from the panel's middle. Names span -450 to -150, controls -140 to
    // 280 and values 280 to 420, so a wider control would run into the number beside it.
    constexpr float kNameX = -300.0f, kControlX = 70.0f, kValueX = 350.0f, kWidth = 420.0f;
    auto rowName = [&](const char* name, float y) {
        Label(At(name, p, {kNameX, y}, {300, kRow}), name, 28.0f, UiLabel::Align::Left);
    };
    auto slider = [&](const char* name, float y, std::string_view key, void (FlightSettings::*handler)()) {
        const SettingKey* k = FindSettingKey(key);
        auto& s = At(name, p, {kControlX, y}, {kWidth, kRow - 8.0f})->AddComponent<UiSlider>();
        // The range comes from the setting's own entry, so the slider's limits follow that table
        // and are not repeated here.
        s.minValue = static_cast<float>(k->minValue);
        s.maxValue = static_cast<float>(k->maxValue);
        s.onValueChanged = Call(&flight, handler);
        return &s;
    };
    auto value = [&](float y) {
        // Starts empty; Start writes the first number.
        return &Label(At("Value", p, {kValueX, y}, {140, kRow}), "", 28.0f, UiLabel::Align::Center);
    };
    auto dropdown = [&](const char* name, float y, const char* const(&names)[3],
                        void (FlightSettings::*handler)()) {
        auto& d = At(name, p, {kControlX, y}, {kWidth, 60})->AddComponent<UiDropdown>();
        // Options are added in array order, which makes an option's index the number stored.
        for (const char* n : names)
            d.options.emplace_back(n);
        d.fontSize = 28.0f;
        d.onValueChanged = Call(&flight, handler);
        return &d;
    };

    // Rows step down by 62, from 150 to -36, which leaves 6 between rows of height kRow. A name,
    // its control and its value share a row by being given the same y.
    rowName("Touch sensitivity", 150);
    flight.touchSensitivity = slider("TouchSensitivitySlider", 150, Keys::TouchSensitivity,
                                     &FlightSettings::OnTouchSensitivityChange);
    flight.touchSensitivityText = value(150);
    rowName("Touch curve", 88);
    flight.touchCurve = slider("TouchCurveSlider", 88, Keys::TouchCurve, &FlightSettings::OnTouchCurveChange);
    flight.touchCurveText = value(88);
    rowName("Aim assist", 26);
    flight.aimAssist = dropdown("AimAssistDropDown", 26, kAimAssistNames, &FlightSettings::OnAimAssistChange);
    rowName("Camera view", -36);
    flight.cameraView =
        dropdown("CameraViewDropDown", -36, kCameraViewNames, &FlightSettings::OnCameraViewChange);

    auto toggle = [&](const char* name, const char* label, float x, void (FlightSettings::*handler)()) {
        // Both toggles share one line: 440 wide and centred at -250 and 250, they leave a gap of
        // 60 between them.
        auto& t = At(name, p, {x, -110}, {440, kRow})->AddComponent<UiToggle>();
        t.label = label;
        t.fontSize = 26.0f;
        t.onValueChanged = Call(&flight, handler);
        return &t;
    };
    flight.cruiseThrottle = toggle("CruiseThrottleToggle", "Cruise throttle (W/S, X stops)", -250,
                                   &FlightSettings::OnCruiseThrottleChange);
    flight.vibration = toggle("VibrationToggle", "Vibration", 250, &FlightSettings::OnVibrationChange);

    auto& back = At("BackButton", p, {0, -210}, {300, 68})->AddComponent<UiButton>();
    back.label = "Back";
    back.fontSize = 30.0f;
    back.color = kBackColor;
    back.onClick = [ref = Ref<FlightSettings>(&flight)] {
        Sounds::Play(Sounds::Sound::Click, 0.6f);
        if (FlightSettings* f = ref.Get()) f->Back();
    };
    // Hidden from the moment it is built, so it does not depend on Start having run.
    p->SetActive(false);
    return flight;
}

}  // namespace qd
