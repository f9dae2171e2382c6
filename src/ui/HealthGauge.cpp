#include "ui/HealthGauge.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "sound/Sounds.h"
#include "ui/HudPalette.h"
#include "ui/HudShapes.h"

namespace qd {
namespace {

constexpr Vec4 kHealthy{0.30f, 0.90f, 0.45f, 0.95f};
constexpr Vec4 kAmber{1.0f, 0.70f, 0.15f, 0.95f};
constexpr Vec4 kRed{1.0f, 0.22f, 0.16f, 0.97f};
constexpr Vec4 kEdge{0.95f, 0.08f, 0.04f, 0.5f};
constexpr float kEdgeWidth = 26.0f;  // reference pixels of the edge's strongest band

}  // namespace

HealthGauge& HealthGauge::Build(GameObject* hud, GameObject* healthFrame, UiImage& fill) {
    // Right of the bar, on its line: the number reads with the bar at a glance.
    GameObject* node = UiNode("HealthNumber", healthFrame, {1, 0.5f}, {0, 0.5f}, {10, 0}, {86, 30});
    auto& label = node->AddComponent<UiLabel>();
    HudPalette::Rim(label);
    label.fontSize = 24.0f;
    label.align = UiLabel::Align::Left;
    label.color = kHealthy;
    auto& gauge = hud->AddComponent<HealthGauge>();
    gauge.fill = &fill;
    gauge.number = &label;
    return gauge;
}

void HealthGauge::Start() {
    const UiImage* image = fill.Get();
    const UiRect* rect = image ? image->Object().GetComponent<UiRect>() : nullptr;
    Show(rect ? rect->scale.x : 1.0f);
}

void HealthGauge::Show(float fraction) {
    const float f = std::isfinite(fraction) ? fraction : 0.0f;
    const Band band = f < kRedBelow ? Band::Red : f < kAmberBelow ? Band::Amber : Band::Healthy;
    // One tone per fall below a quarter: it sounds again only after the health has risen above.
    if (band == Band::Red && !warned_) {
        warned_ = true;
        Sounds::Play(Sounds::Sound::Warning, 0.8f);
    } else if (band != Band::Red) {
        warned_ = false;
    }
    band_ = band;
    const Vec4 color = band == Band::Red ? kRed : band == Band::Amber ? kAmber : kHealthy;
    if (UiImage* image = fill.Get()) image->color = color;
    UiLabel* label = number.Get();
    if (!label) return;
    label->color = color;
    // Whole percent, rounded up, so that a ship still flying never reads 0%.
    const int percent = std::clamp(static_cast<int>(std::ceil(f * 100.0f - 1e-3f)), 0, 100);
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    label->SetText(std::to_string(percent) + "%");
}

void HealthGauge::OnGui() {
    // Only in the fight: the pause and end screens stand still, and so does the warning.
    const World& world = World::Get();
    if (band_ != Band::Red || world.TimeScale() == 0.0f) return;
    // A soft red band round the screen's edge, pulsing on game time.
    const double phase = std::fmod(world.TimeExact(), kPulsePeriod) / kPulsePeriod;
    const float pulse = 0.55f + 0.45f * static_cast<float>(std::sin(phase * 6.283185307179586));
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    const float edge = kEdgeWidth * Screen::UiScale();
    for (int ring = 0; ring < 3; ++ring) {
        const float inset = edge * static_cast<float>(ring) / 3.0f;
        const float band = edge / 3.0f;
        Vec4 c = kEdge;
        c.a *= pulse * (1.0f - 0.3f * static_cast<float>(ring));
        HudShapes::Box(Vec2(inset, inset), Vec2(w - inset, inset + band), c);
        HudShapes::Box(Vec2(inset, h - inset - band), Vec2(w - inset, h - inset), c);
        HudShapes::Box(Vec2(inset, inset + band), Vec2(inset + band, h - inset - band), c);
        HudShapes::Box(Vec2(w - inset - band, inset + band), Vec2(w - inset, h - inset - band), c);
    }
}

UiRect::Box HealthGauge::Bounds() const {
    const UiLabel* label = number.Get();
    const UiRect* rect = label ? label->Object().GetComponent<UiRect>() : nullptr;
    return rect ? rect->ScreenBox() : UiRect::Box{};
}

}  // namespace qd
