#include "ui/HudPalette.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd::HudPalette {
namespace {

// The paint's hues (scenes/Palette) at a lightness of 60 to 75 L*: each is at least 8 : 1 on the rim.
constexpr std::array<Vec4, kTeamCount> kTeams = {{
    {0.40f, 0.70f, 1.00f, 1.0f},  // blue
    {1.00f, 0.70f, 0.20f, 1.0f},  // orange
    {0.25f, 0.88f, 0.68f, 1.0f},  // teal
    {0.95f, 0.62f, 0.88f, 1.0f},  // purple
}};

// Empty space is the darkest; the sun's disc (drawn past white), the lit station's hull and a lit
// rock's face the brightest. The battles' screenshots (docs/maingame.png, docs/orbitalplatform.png)
// reach pure white, and their brightest grey, the lit hull, is (230, 228, 241) of 255, rounded up
// here; the rock is its lit paint at full light. White alone already decides every ratio.
constexpr std::array<Background, 5> kBackgrounds = {{
    {"space", {0.0f, 0.0f, 0.0f}},
    {"the planet's night side", {0.02f, 0.04f, 0.08f}},
    {"the sun", {1.0f, 1.0f, 1.0f}},
    {"the station's lit hull", {0.95f, 0.96f, 1.0f}},
    {"a lit rock", {0.70f, 0.62f, 0.55f}},
}};

float Linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

const std::array<Vec4, kTeamCount>& TeamColors() {
    return kTeams;
}

Vec4 TeamColor(int team) {
    return team >= 0 && team < kTeamCount ? kTeams[static_cast<size_t>(team)] : kText;
}

std::span<const Background> Backgrounds() {
    return kBackgrounds;
}

float Luminance(Vec3 c) {
    return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}

float Contrast(Vec3 a, Vec3 b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Vec3 Over(Vec4 top, Vec3 under) {
    const float a = std::clamp(top.a, 0.0f, 1.0f);
    return Vec3(top) * a + under * (1.0f - a);
}

float WorstContrast(const UiLabel& label) {
    const Vec4 text(Vec3(label.color), 1.0f);
    // What lies right under the glyphs: the rim, else the nearest backing above the label.
    Vec4 backing(0.0f);
    if (label.outline.a > 0.0f) {
        backing = label.outline;
    } else {
        for (const GameObject* o = &label.Object(); o; o = o->Parent()) {
            if (const UiPanel* panel = o->GetComponent<UiPanel>()) {
                backing = panel->color;
                break;
            }
            if (const UiButton* button = o->GetComponent<UiButton>(); button && button->drawn) {
                backing = button->color;
                break;
            }
        }
    }
    float worst = 1e9f;
    for (const Background& b : kBackgrounds)
        worst = std::min(worst, Contrast(Vec3(text), Over(backing, b.color)));
    return worst;
}

void Rim(UiLabel& label) {
    label.outline = kRim;
}

}  // namespace qd::HudPalette
