#include "controls/TouchLayout.h"

#include <utility>

#include "controls/InstantJoystick.h"
#include "controls/ThrottleSlider.h"
#include "platform/core/World.h"
#include "platform/gui/Ui.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayControl.h"

namespace qd {
namespace {

// Reference pixels (scaled by the display's density). The left half belongs to the floating
// joystick, so everything the right thumb presses sits in the bottom-right corner; the centre,
// where the crosshair is, stays clear.
constexpr float kEdge = 28.0f;
constexpr float kFireSize = 156.0f;
constexpr Vec2 kSwitchSize{132.0f, 76.0f};
constexpr Vec2 kSliderSize{64.0f, 300.0f};
constexpr float kKnobSize = 84.0f;
constexpr Vec2 kBoostSize{132.0f, 80.0f};  // a thumb's height: 44 CSS px and more on a phone

UiButton& Button(GameObject* o, const char* label, float fontSize, Vec4 color, float rounding) {
    UiButton& b = o->AddComponent<UiButton>();
    b.label = label;
    b.fontSize = fontSize;
    b.color = color;
    b.rounding = rounding;
    return b;
}

}  // namespace

float TouchControlsReach() {
    return kEdge + kSliderSize.x + 24.0f + kFireSize + 12.0f;
}

namespace {
// Shown in touch play, and never over a replay: the replay's own bar has the controls that work there.
bool Wanted() {
    return !Input::MousePresent() && !ReplayControl::State().active;
}
}  // namespace

void TouchControls::Start() {
    Show(Wanted());
}

void TouchControls::Update() {
    const bool wanted = Wanted();
    if (shown_ != static_cast<int>(wanted)) Show(wanted);
}

void TouchControls::Show(bool shown) {
    shown_ = shown ? 1 : 0;
    for (const ObjectRef& c : controls) {
        if (GameObject* o = c.Get()) o->SetActive(shown);
    }
}

GameObject* BuildTouchControls(GameObject* ship, TouchActions actions) {
    World& world = World::Get();
    // The root carries no rect, so its controls are placed against the whole screen; it stays active
    // so that the slider follows a gamepad's throttle axis and the controls notice a mouse.
    GameObject* root = world.Create("TouchControls");
    TouchControls& touch = root->AddComponent<TouchControls>();

    // The knob of the floating joystick: placed and shown by the joystick itself while a thumb is down.
    GameObject* knob = UiNode("JoystickKnob", root, {0, 0}, {0.5f, 0.5f}, {0, 0}, {kKnobSize, kKnobSize});
    UiImage& knobImage = knob->AddComponent<UiImage>();
    knobImage.color = Vec4(0.55f, 0.85f, 1.0f, 0.55f);
    knobImage.round = true;
    knob->SetActive(false);
    if (ship) {
        InstantJoystick* stick = ship->GetComponent<InstantJoystick>();
        if (!stick) stick = &ship->AddComponent<InstantJoystick>();
        stick->leftJoystickImage = knob->GetComponent<UiRect>();
    }

    // Fire, bottom right under the right thumb: held, it holds the on-screen fire button "FireBtn".
    GameObject* fire = UiNode("FireBtn", root, {1, 0}, {1, 0}, {-(kEdge + kSliderSize.x + 24.0f), kEdge},
                              {kFireSize, kFireSize});
    Button(fire, "FIRE", 34.0f, Vec4(0.62f, 0.16f, 0.14f, 0.8f), kFireSize * 0.5f).holds =
        Input::VirtualButton::FireBtn;
    touch.controls.push_back(fire);

    // Weapon switch, just above the fire button.
    GameObject* weaponSwitch =
        UiNode("WeaponSwitchButton", root, {1, 0}, {1, 0},
               {-(kEdge + kSliderSize.x + 24.0f), kEdge + kFireSize + 20.0f}, kSwitchSize);
    UiButton& switchButton = Button(weaponSwitch, "WEAPON", 24.0f, Vec4(0.14f, 0.28f, 0.50f, 0.8f), 18.0f);
    switchButton.onClick = std::move(actions.switchWeapon);
    touch.controls.push_back(weaponSwitch);

    // Boost, above the weapon switch: held, it holds the on-screen boost button.
    GameObject* boost = UiNode(
        "BoostButton", root, {1, 0}, {1, 0},
        {-(kEdge + kSliderSize.x + 24.0f), kEdge + kFireSize + 20.0f + kSwitchSize.y + 16.0f}, kBoostSize);
    Button(boost, "BOOST", 24.0f, Vec4(0.10f, 0.32f, 0.42f, 0.8f), 18.0f).holds =
        Input::VirtualButton::BoostBtn;
    touch.controls.push_back(boost);

    // Throttle, a vertical slider along the right edge, its percentage above it.
    GameObject* throttle = UiNode("Throttle", root, {1, 0}, {1, 0}, {-kEdge, kEdge}, kSliderSize);
    UiSlider& slider = throttle->AddComponent<UiSlider>();
    slider.vertical = true;
    slider.minValue = 0.0f;
    slider.maxValue = 1.0f;
    GameObject* label =
        UiNode("ThrottleText", root, {1, 0}, {1, 0}, {-(kEdge - 16.0f), kEdge + kSliderSize.y + 8.0f},
               {kSliderSize.x + 32.0f, 36.0f});
    UiLabel& text = label->AddComponent<UiLabel>();
    text.fontSize = 24.0f;
    text.align = UiLabel::Align::Center;
    text.outline = Vec4(0.0f, 0.0f, 0.0f, 1.0f);  // a dark rim, so it reads over the sun and the station
    ThrottleSlider& throttleSlider = root->AddComponent<ThrottleSlider>();
    throttleSlider.throttleSlider = &slider;
    throttleSlider.throttleText = &text;
    throttleSlider.player = ship;
    throttleSlider.setThrottle = std::move(actions.setThrottle);
    Ref<ThrottleSlider> throttleRef(&throttleSlider);
    slider.onValueChanged = [throttleRef] {
        if (ThrottleSlider* t = throttleRef.Get()) t->OnSliderChange();
    };
    touch.controls.push_back(throttle);
    touch.controls.push_back(label);

    // Pause, top right: the HUD's own button when it has one, otherwise one of ours. Either shows
    // only with the touch controls: in mouse play the pointer is locked and could never click it, so
    // there Escape pauses.
    if (actions.hudPauseButton) {
        touch.controls.push_back(actions.hudPauseButton);
    } else {
        GameObject* pause = UiNode("TouchPauseButton", root, {1, 1}, {1, 1}, {-kEdge, -kEdge}, {80, 80});
        UiButton& pauseButton = Button(pause, "II", 32.0f, Vec4(0.14f, 0.22f, 0.36f, 0.75f), 16.0f);
        pauseButton.onClick = std::move(actions.pause);
        touch.controls.push_back(pause);
    }
    return root;
}

}  // namespace qd
