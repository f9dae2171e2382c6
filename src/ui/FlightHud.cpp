#include "ui/FlightHud.h"
#include "ui/HudPalette.h"

#include <cmath>
#include <cstdio>

#include "platform/core/World.h"
#include "platform/render/Render.h"

namespace qd {
namespace {

constexpr float kEdge = 28.0f;  // as the HUD's own edge
constexpr Vec2 kBlock{200.0f, 58.0f};
constexpr float kBlockX = -(184.0f + 24.0f + 100.0f);  // left of the health bar's 368-pixel frame
constexpr float kMarkSize = 58.0f;
const Vec4 kSpeedColor{0.80f, 0.92f, 1.0f, 1.0f};
const Vec4 kBoostColor{0.35f, 0.75f, 1.0f, 0.85f};
const Vec4 kBoostingColor{0.65f, 0.95f, 1.0f, 1.0f};
const Vec4 kAssistColor{0.55f, 1.0f, 0.65f, 0.2f};  // faint: the crosshair shows through

}  // namespace

void FlightHud::OnGui() {
    if (!read) return;
    read(&last_);
    const int speed = static_cast<int>(std::lround(last_.speed));
    if (UiLabel* l = speedText.Get(); l && speed != shownSpeed_) {
        shownSpeed_ = speed;
        char buf[24];
        std::snprintf(buf, sizeof buf, "%d m/s", speed);
        l->text.assign(buf);
    }
    if (UiRect* fill = boostFill.Get()) fill->scale.x = std::clamp(last_.boost, 0.0f, 1.0f);
    if (UiImage* image = boostImage.Get()) image->color = last_.boosting ? kBoostingColor : kBoostColor;

    GameObject* mark = assistMark.Get();
    if (!mark) return;
    const Camera* camera = Camera::Main();
    Vec3 p(0.0f);
    if (camera) p = camera->WorldToScreenPoint(last_.assistPoint);
    // Not over the pause or end panel: the assist acts only while the battle runs.
    const bool shown = last_.assisting && camera && p.z > 0.0f && World::Get().TimeScale() > 0.0f;
    if (mark->ActiveSelf() != shown) mark->SetActive(shown);
    if (UiRect* rect = mark->GetComponent<UiRect>(); shown && rect) rect->SetScreenPosition(Vec2(p.x, p.y));
}

FlightHud& BuildFlightHud(GameObject* hud) {
    auto& flight = hud->AddComponent<FlightHud>();
    GameObject* block = UiNode("FlightReadout", hud, {0.5f, 0}, {0.5f, 0}, {kBlockX, kEdge - 4.0f}, kBlock);
    auto& speed =
        UiNode("SpeedText", block, {0.5f, 1}, {0.5f, 1}, {0, 0}, {kBlock.x, 30})->AddComponent<UiLabel>();
    speed.fontSize = 24.0f;
    speed.align = UiLabel::Align::Center;
    speed.color = kSpeedColor;
    HudPalette::Rim(speed);
    speed.text = "0 m/s";
    flight.speedText = &speed;

    // The gauge: a dark frame, the fill scaled from its left edge, and its caption.
    GameObject* frame = UiNode("BoostGauge", block, {0, 0}, {0, 0}, {60, 4}, {136, 14});
    auto& back = frame->AddComponent<UiImage>();
    back.color = Vec4(0.05f, 0.08f, 0.12f, 0.7f);
    back.rounding = 4.0f;
    GameObject* fill = UiNode("BoostFill", frame, {0, 0.5f}, {0, 0.5f}, {2, 0}, {132, 10});
    auto& fillImage = fill->AddComponent<UiImage>();
    fillImage.color = kBoostColor;
    fillImage.rounding = 3.0f;
    flight.boostFill = fill->GetComponent<UiRect>();
    flight.boostImage = &fillImage;
    auto& caption = UiNode("BoostText", block, {0, 0}, {0, 0}, {0, 0}, {56, 22})->AddComponent<UiLabel>();
    caption.fontSize = 18.0f;
    caption.align = UiLabel::Align::Left;
    caption.color = kSpeedColor;
    HudPalette::Rim(caption);
    caption.text = "BOOST";

    // The assist's mark: a soft disc with its word beside it, over the point it pulls toward.
    GameObject* mark = UiNode("AssistMark", hud, {0, 0}, {0.5f, 0.5f}, {0, 0}, {kMarkSize, kMarkSize});
    auto& disc = mark->AddComponent<UiImage>();
    disc.color = kAssistColor;
    disc.round = true;
    // Its word above the disc: the target's own label sits below.
    auto& word = UiNode("AssistText", mark, {0.5f, 1}, {0.5f, 0}, {0, 2}, {120, 22})->AddComponent<UiLabel>();
    word.fontSize = 18.0f;
    word.align = UiLabel::Align::Center;
    word.color = Vec4(0.6f, 1.0f, 0.7f, 0.95f);
    HudPalette::Rim(word);
    word.text = "ASSIST";
    mark->SetActive(false);
    flight.assistMark = mark;
    return flight;
}

}  // namespace qd
