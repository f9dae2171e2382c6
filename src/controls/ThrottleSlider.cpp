#include "controls/ThrottleSlider.h"

#include <cmath>
#include <cstdio>

#include "controls/ConfiguredJoystick.h"

namespace qd {
namespace {

ConfiguredJoystick* GamePadOf(const ObjectRef& player) {
    GameObject* ship = player.Get();
    return ship ? ship->GetComponent<ConfiguredJoystick>() : nullptr;
}

}  // namespace

std::string ThrottleSlider::ThrottleLabel(float value) {
    // Whole percent, halves rounded away from zero; "-0%" never shows.
    long percent = std::lround(static_cast<double>(value) * 100.0);
    char text[24];
    std::snprintf(text, sizeof(text), "%ld%%", percent);
    return text;
}

void ThrottleSlider::Start() {
    if (throttleText && throttleSlider) throttleText->SetText(ThrottleLabel(throttleSlider->Value()));
}

void ThrottleSlider::Update() {
    ConfiguredJoystick* pad = GamePadOf(player);
    if (!pad || !throttleSlider || !pad->AxisValid("Throttle")) return;
    // Setting the value raises the change event, so the label follows; the ship reads the axis itself.
    throttleSlider->SetValue(-pad->GetAxis("Throttle"));
}

void ThrottleSlider::OnSliderChange() {
    if (!throttleSlider) return;
    ConfiguredJoystick* pad = GamePadOf(player);
    if ((!pad || !pad->AxisValid("Throttle")) && setThrottle) setThrottle(throttleSlider->Value());
    if (throttleText) throttleText->SetText(ThrottleLabel(throttleSlider->Value()));
}

}  // namespace qd
