// An object is out of view when it is behind the camera or projects outside the screen less a margin.
// Its arrow points from the screen's centre toward where it projects (for an object behind, toward
// the mirror image of that point, the way the ship must turn), and sits where that line meets the
// margin's rectangle.
#include "ui/OffscreenArrows.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/gui/Gui.h"
#include "platform/render/Render.h"
#include "platform/render/Screen.h"
#include "ui/EdgeArrow.h"

namespace qd {
namespace {

constexpr float kMargin = 40.0f;      // reference pixels from the screen's edge
constexpr float kTargetSize = 34.0f;  // the target's arrow, reference pixels
constexpr float kEnemySize = 24.0f;

}  // namespace

void OffscreenArrows::OnGui() {
    count_ = 0;
    const Camera* camera = Camera::Main();
    const GameObject* self = ship.Get();
    if (!camera || !self || !self->ActiveInHierarchy()) return;
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    const float scale = Screen::UiScale();
    const float margin = kMargin * scale;
    const Vec3 from = self->Position();

    GameObject* target = currentTarget ? currentTarget() : nullptr;
    if (target && (!target->ActiveInHierarchy() || target->Tag() == ownTag || !TeamOfTag(target->Tag())))
        target = nullptr;

    // The nearest enemies out of view, nearest first (the target is drawn apart).
    std::array<Arrow, kEnemyArrows> nearest{};
    size_t found = 0;
    Arrow targetArrow;
    bool targetOut = false;
    auto place = [&](Vec2 point, Arrow* arrow) {
        const EdgeArrow::Placed p = EdgeArrow::Place(point, width, height, margin);
        arrow->at = p.at;
        arrow->direction = p.direction;
    };
    const World& world = World::Get();
    for (size_t team = 0; team < kTeamTags.size(); ++team) {
        if (kTeamTags[team] == ownTag) continue;
        for (GameObject* o : world.FindAllWithTag(kTeamTags[team])) {
            if (!o->ActiveInHierarchy()) continue;
            const EdgeArrow::Seen seen = EdgeArrow::Look(*camera, o->Position(), width, height, margin);
            if (seen.inView) continue;
            Arrow a;
            a.distance = glm::length(o->Position() - from);
            a.color = teamColors[team];
            if (o == target) {
                a.target = true;
                place(seen.point, &a);
                targetArrow = a;
                targetOut = true;
                continue;
            }
            if (found == kEnemyArrows && a.distance >= nearest[found - 1].distance) continue;
            place(seen.point, &a);
            size_t i = std::min(found, kEnemyArrows - 1);
            while (i > 0 && nearest[i - 1].distance > a.distance) {
                nearest[i] = nearest[i - 1];
                --i;
            }
            nearest[i] = a;
            found = std::min(found + 1, kEnemyArrows);
        }
    }
    for (size_t i = 0; i < found; ++i)
        arrows_[count_++] = nearest[i];
    if (targetOut) arrows_[count_++] = targetArrow;  // last, so it draws over the others
    for (size_t i = 0; i < count_; ++i) {
        const Arrow& a = arrows_[i];
        EdgeArrow::Draw(a.at, a.direction, (a.target ? kTargetSize : kEnemySize) * scale, a.color);
    }
}

}  // namespace qd
