/*
 * Update compares the ship's distance from the centre with the radius and keeps the result in
 * outside_, which OnGui reads to decide on the arrow. The label is switched only when that flag
 * changes, so Start has to hide it to match the initial false.
 */
#include "ui/BattleArea.h"

#include "platform/core/Screen.h"
#include "platform/render/Render.h"
#include "ui/EdgeArrow.h"
#include "ui/HudBoxes.h"

namespace qd {
namespace {
constexpr float kMargin = 40.0f;  // reference pixels, as the other edge arrows
constexpr float kSize = 40.0f;
constexpr Vec4 kHomeColor{1.0f, 0.85f, 0.25f, 1.0f};
}  // namespace

void BattleArea::Start() {
    if (UiLabel* l = warning.Get()) {
        l->SetText(kWarning);
        l->Object().SetActive(false);
    }
}

void BattleArea::Update() {
    const GameObject* s = ship.Get();
    // A missing or inactive ship counts as inside, which takes the warning down when the ship is
    // lost.
    const bool outside = s && s->ActiveInHierarchy() && glm::length(s->Position() - centre) > radius;
    if (outside == outside_) return;
    outside_ = outside;
    if (UiLabel* l = warning.Get()) l->Object().SetActive(outside);
}

void BattleArea::OnGui() {
    if (!outside_) return;
    const Camera* camera = Camera::Main();
    if (!camera) return;
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    const float margin = kMargin * Screen::UiScale();
    const EdgeArrow::Seen seen = EdgeArrow::Look(*camera, centre, width, height, margin);
    if (seen.inView) return;
    const EdgeArrow::Placed p = EdgeArrow::Place(seen.point, width, height, margin);
    const float size = kSize * Screen::UiScale();
    Vec2 at = p.at;
    if (HudBoxes* boxes = Object().GetComponent<HudBoxes>()) {
        const float half = EdgeArrow::Reach(size);
        at = boxes->ShortOf(Vec2(width, height) * 0.5f, at, half);
        // When the claim for its square is refused, the arrow is left out for this pass.
        if (!boxes->Claim("HomeArrow", HudBoxes::Box{at - Vec2(half), at + Vec2(half)})) return;
    }
    EdgeArrow::Draw(at, p.direction, size, kHomeColor);
}

}  // namespace qd
