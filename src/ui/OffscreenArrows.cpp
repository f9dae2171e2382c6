// An object is out of view when it is behind the camera or projects outside the screen less a margin.
// Its arrow points from the screen's centre toward where it projects (for an object behind, toward
// the mirror image of that point, the way the ship must turn), and sits where that line meets the
// margin's rectangle.
#include "ui/OffscreenArrows.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/gui/Gui.h"
#include "platform/render/Render.h"
#include "ui/EdgeArrow.h"
#include "ui/HudBoxes.h"
#include "world/BattleRules.h"

namespace qd {
namespace {

constexpr float kMargin = 40.0f;      // reference pixels from the screen's edge
constexpr float kTargetSize = 34.0f;  // the target's arrow, reference pixels
constexpr float kEnemySize = 24.0f;

}  // namespace

void OffscreenArrows::RefreshTeam(size_t team, const EdgeArrow::Projector& look, Vec3 from) {
    // The nearest few of one side out of view, nearest first.
    std::array<Candidate, kEnemyArrows>& best = candidates_[team];
    best = {};
    size_t found = 0;
    if (BattleRules::SameSideTags(kTeamTags[team], ownTag)) return;  // own side, allies too
    const std::span<GameObject* const> side = World::Get().FindAllWithTag(kTeamTags[team]);
    for (size_t k = 0; k < side.size(); ++k) {
        World::PrefetchAhead(side, k);
        GameObject* o = side[k];
        if (!o->ActiveInHierarchy()) continue;
        const Vec3 p = o->Position();
        if (look.Look(p).inView) continue;
        const float d = glm::length(p - from);
        if (found == kEnemyArrows && d >= best[found - 1].distance) continue;
        size_t i = std::min(found, kEnemyArrows - 1);
        while (i > 0 && best[i - 1].distance > d) {
            best[i] = best[i - 1];
            --i;
        }
        best[i] = Candidate{ObjectRef(o), d};
        found = std::min(found + 1, kEnemyArrows);
    }
}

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
    const EdgeArrow::Projector look(*camera, width, height, margin);

    // One side's list is walked again per pass, a few candidates kept from each; every pass places
    // the arrows of those candidates from the view of this frame, so they follow the turning ship.
    if (!started_) {
        for (size_t team = 0; team < kTeamTags.size(); ++team)
            RefreshTeam(team, look, from);
        started_ = true;
    } else {
        RefreshTeam(passes_++ % kTeamTags.size(), look, from);
    }

    GameObject* target = currentTarget ? currentTarget() : nullptr;
    if (target && (!target->ActiveInHierarchy() || target->Tag() == ownTag || !TeamOfTag(target->Tag())))
        target = nullptr;
    auto place = [&](const EdgeArrow::Seen& seen, Arrow* arrow) {
        const EdgeArrow::Placed p = EdgeArrow::Place(seen.point, width, height, margin);
        arrow->at = p.at;
        arrow->direction = p.direction;
    };

    // The nearest enemies out of view now among the candidates, nearest first (the target apart).
    std::array<Arrow, kEnemyArrows> nearest{};
    size_t found = 0;
    for (size_t team = 0; team < kTeamTags.size(); ++team) {
        for (const Candidate& c : candidates_[team]) {
            GameObject* o = c.object.Get();
            if (!o || o == target || !o->ActiveInHierarchy() || o->IsDestroying()) continue;
            const Vec3 p = o->Position();
            const EdgeArrow::Seen seen = look.Look(p);
            if (seen.inView) continue;
            Arrow a;
            a.distance = glm::length(p - from);
            a.color = teamColors[team];
            if (found == kEnemyArrows && a.distance >= nearest[found - 1].distance) continue;
            place(seen, &a);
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
    if (target) {
        const EdgeArrow::Seen seen = look.Look(target->Position());
        if (!seen.inView) {
            Arrow a;
            a.target = true;
            a.distance = glm::length(target->Position() - from);
            a.color = teamColors[static_cast<size_t>(*TeamOfTag(target->Tag()))];
            place(seen, &a);
            arrows_[count_++] = a;  // last, so it draws over the others
        }
    }
    // Short of the health bar, the scanner, the touch controls and the rest of the HUD, and never
    // over another arrow: the target's first, then the nearest.
    HudBoxes* boxes = Object().GetComponent<HudBoxes>();
    const Vec2 centre(width * 0.5f, height * 0.5f);
    size_t kept = 0;
    for (size_t n = 0; n < count_; ++n) {
        Arrow a = arrows_[count_ - 1 - n];
        const float size = (a.target ? kTargetSize : kEnemySize) * scale;
        if (boxes) {
            const float half = EdgeArrow::Reach(size);
            a.at = boxes->ShortOf(centre, a.at, half);
            if (!boxes->Claim("EdgeArrow", HudBoxes::Box{a.at - Vec2(half), a.at + Vec2(half)})) continue;
        }
        EdgeArrow::Draw(a.at, a.direction, size, a.color);
        drawn_[kept++] = a;
    }
    drawnCount_ = kept;
}

}  // namespace qd
