// The disc's frame is the ship's: right on the disc is the ship's right, up is its nose; a blip sits
// where its object lies in the ship's plane, and its stem gives the height above or below that plane.
// Distances scale linearly to the rim.
#include "ui/Radar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/gui/Ui.h"
#include "platform/input/Input.h"
#include "ui/HudBoxes.h"
#include "ui/HudShapes.h"

namespace qd {
namespace {

constexpr int kDiscPixels = 192;  // about the disc's size on a 1080p screen, so its rim stays smooth
constexpr float kBlip = 7.0f;     // reference pixels
constexpr Vec4 kOutline{0.0f, 0.0f, 0.0f, 0.75f};
constexpr Vec4 kTargetRing{1.0f, 1.0f, 1.0f, 0.95f};
constexpr Vec4 kPickupColor{0.45f, 1.0f, 0.55f, 1.0f};
constexpr Vec4 kMineColor{1.0f, 0.3f, 0.2f, 1.0f};
constexpr float kTapReach = 28.0f;  // reference pixels from a blip that a tap still takes it
constexpr float kStemMax = 16.0f;   // the longest height stem, reference pixels
constexpr float kStemLeast = 2.5f;  // shorter stems are left out: the object is level with the ship
constexpr float kRimLift = 4.0f;    // how far a blip on the rim sits above or below its place
constexpr Vec4 kRing{0.45f, 0.65f, 0.9f, 0.5f};
constexpr Vec4 kRingText{0.72f, 0.84f, 0.96f, 1.0f};
constexpr int kRingSegments = 40;
constexpr float kEase = 0.08f;  // the share of the way to the wanted range taken per pass

using HudShapes::Quad;

void Shape(Radar::Kind kind, Vec2 at, float size, Vec4 color) {
    switch (kind) {
        case Radar::Kind::Unit:
            Gui::DrawTriangle(at + Vec2(0, -size), at + Vec2(size * 0.9f, size * 0.7f),
                              at + Vec2(-size * 0.9f, size * 0.7f), color);
            break;
        case Radar::Kind::Builder:
            Quad(at + Vec2(-size, -size), at + Vec2(size, -size), at + Vec2(size, size),
                 at + Vec2(-size, size), color);
            break;
        case Radar::Kind::Structure:
            Quad(at + Vec2(0, -size * 1.2f), at + Vec2(size * 1.2f, 0), at + Vec2(0, size * 1.2f),
                 at + Vec2(-size * 1.2f, 0), color);
            break;
        case Radar::Kind::Pickup: {
            const float arm = size * 0.8f, half = size * 0.28f;
            HudShapes::Box(at - Vec2(arm, half), at + Vec2(arm, half), color);
            HudShapes::Box(at - Vec2(half, arm), at + Vec2(half, arm), color);
            break;
        }
        case Radar::Kind::Mine:
            HudShapes::Box(at - Vec2(size * 0.45f), at + Vec2(size * 0.45f), color);
            break;
    }
}

}  // namespace

void Radar::Start() {
    // A dark, see-through disc with a lighter rim and a cross through the centre.
    disc_ = std::make_unique<Texture2D>(kDiscPixels, kDiscPixels);
    const float r = kDiscPixels * 0.5f;
    for (int y = 0; y < kDiscPixels; ++y) {
        for (int x = 0; x < kDiscPixels; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
            const float d = std::sqrt(dx * dx + dy * dy);
            Vec4 c(0.0f);
            if (d < r) c = Vec4(0.03f, 0.06f, 0.12f, 0.55f);
            if (d < r && d > r - 3.0f) c = Vec4(0.45f, 0.65f, 0.9f, 0.8f);
            if (d < r - 3.0f && (std::abs(dx) < 1.0f || std::abs(dy) < 1.0f))
                c = Vec4(0.35f, 0.5f, 0.7f, 0.35f);
            disc_->SetPixel(x, y, c);
        }
    }
    disc_->Apply();
    RefreshAll();
    for (Ref<UiLabel>& ring : ringLabels_) {
        GameObject* node = UiNode("ScannerRing", &Object(), {0, 1}, {0.0f, 1.0f}, {0, 0}, {70, 18});
        auto& label = node->AddComponent<UiLabel>();
        label.fontSize = 14.0f;
        label.color = kRingText;
        label.outline = Vec4(0.0f, 0.0f, 0.0f, 1.0f);
        label.text.reserve(16);
        node->SetActive(false);
        ring = &label;
    }

    GameObject* tap =
        UiNode("RadarTapArea", &Object(), {0, 1}, {0, 1}, {topLeft.x, -topLeft.y}, Vec2(diameter));
    auto& button = tap->AddComponent<UiButton>();
    button.drawn = false;
    button.onClick = [this, ref = Ref<UiButton>(&button)] {
        if (const UiButton* b = ref.Get()) TapAt(b->clickPoint);
    };
    tapArea_ = tap;
}

bool Radar::TapAt(Vec2 point) {
    if (!pick) return false;
    const float reach = kTapReach * Screen::UiScale();
    // The few blips within reach, nearest first: a finger covers several on a crowded disc.
    struct Near {
        const Blip* blip;
        float distance;
    };
    std::array<Near, 8> near{};
    size_t count = 0;
    for (const Blip& b : blips_) {
        const float d = glm::length(b.at - point);
        if (d > reach || !b.object || (count == near.size() && d >= near[count - 1].distance)) continue;
        size_t at = count < near.size() ? count++ : near.size() - 1;
        while (at > 0 && near[at - 1].distance > d) {
            near[at] = near[at - 1];
            --at;
        }
        near[at] = Near{&b, d};
    }
    for (size_t i = 0; i < count; ++i) {
        if (GameObject* o = near[i].blip->object.Get(); o && pick(*o)) return true;
    }
    return false;
}

bool Radar::Shown() const {
    const GameObject* self = ship.Get();
    return self && self->ActiveInHierarchy() && disc_;
}

Vec2 Radar::Centre() const {
    const float s = Screen::UiScale();
    return topLeft * s + Vec2(diameter * s * 0.5f);
}

float Radar::Radius() const {
    return diameter * Screen::UiScale() * 0.5f;
}

void Radar::RefreshGroup(size_t group) {
    std::vector<Seen>& list = seen_[group];
    // What an object is does not change, and a tag list keeps its order from pass to pass but for
    // what came and went: the kind is taken from the last reading of the same object where the two
    // lists still agree, and asked for again only where they do not.
    previous_.swap(list);
    list.clear();
    size_t cursor = 0;
    auto lastKind = [&](const ObjectRef& ref, Kind* kind) {
        for (size_t k = cursor; k < previous_.size() && k < cursor + 2; ++k) {
            if (previous_[k].object == ref) {
                *kind = previous_[k].kind;
                cursor = k + 1;
                return true;
            }
        }
        return false;
    };
    const GameObject* self = ship.Get();
    const World& world = World::Get();
    auto read = [&](GameObject* o, Vec4 color, Kind kind, bool rim) {
        if (o == self || !o->ActiveInHierarchy()) return;
        list.push_back(Seen{ObjectRef(o), o->Position(), color, kind, rim});
    };
    if (group == kTeamCount) {
        // Pickups and mines show only inside the range, not pinned to the rim.
        for (GameObject* o : world.FindAllWithTag(Tags::Pickup))
            read(o, kPickupColor, Kind::Pickup, false);
        for (GameObject* o : world.FindAllWithTag(Tags::Mine))
            read(o, kMineColor, Kind::Mine, false);
        return;
    }
    const std::span<GameObject* const> side = world.FindAllWithTag(kTeamTags[group]);
    for (size_t k = 0; k < side.size(); ++k) {
        World::PrefetchAhead(side, k);
        GameObject* o = side[k];
        Kind kind = Kind::Unit;
        if (!lastKind(ObjectRef(o), &kind) && kindOf) kind = kindOf(*o);
        read(o, teamColors[group], kind, true);
    }
}

Radar::Rings Radar::RingsFor(float range) {
    // The smallest round step that leaves at most three rings inside the rim.
    static constexpr float kSteps[] = {50, 100, 200, 250, 500, 1000, 2000, 5000};
    Rings rings;
    float step = kSteps[std::size(kSteps) - 1];
    for (const float s : kSteps) {
        if (range * 0.999f / s < 4.0f) {
            step = s;
            break;
        }
    }
    for (float d = step; d < range * 0.999f && rings.count < rings.distance.size(); d += step)
        rings.distance[rings.count++] = d;
    return rings;
}

void Radar::RefreshAll() {
    for (size_t group = 0; group < kGroups; ++group)
        RefreshGroup(group);
}

void Radar::OnGui() {
    blips_.clear();
    const GameObject* self = ship.Get();
    if (!self || !self->ActiveInHierarchy() || !disc_) return;
    const float scale = Screen::UiScale();
    const Vec2 centre = Centre();
    // The disc takes taps in touch play only; with a mouse the pointer is locked in play.
    if (GameObject* tap = tapArea_.Get()) {
        if (UiRect* rect = tap->GetComponent<UiRect>())
            rect->size = Vec2(Input::MousePresent() ? 0.0f : diameter);
    }
    const float radius = Radius();
    // Under an open panel or the replay bar the scanner is not drawn.
    if (const HudBoxes* boxes = Object().GetComponent<HudBoxes>();
        boxes && boxes->UnderCover(HudBoxes::Box{centre - Vec2(radius), centre + Vec2(radius)})) {
        for (Ref<UiLabel>& ring : ringLabels_)
            if (UiLabel* l = ring.Get(); l && l->Object().ActiveSelf()) l->Object().SetActive(false);
        return;
    }
    Gui::DrawTexture(GuiRect{centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f}, *disc_);

    // One group of tag lists is read again per pass (a side, or the pickups and mines), so the whole
    // picture is renewed every few frames like a scanner's sweep, at a fifth of the cost; every pass
    // places what was read from where the ship is and how it points now, so the disc turns smoothly.
    RefreshGroup(passes_++ % kGroups);
    const Vec3 from = self->Position();
    const Vec3 right = self->Right(), forward = self->Forward(), up = self->Up();
    if (followFight) {
        // The nearest few enemies as last read; the range eases toward the one that fits them.
        std::array<float, kFitted> nearest{};
        nearest.fill(1e30f);
        size_t found = 0;
        for (size_t team = 0; team < kTeamCount; ++team) {
            if (static_cast<int>(team) == ownTeam) continue;
            for (const Seen& o : seen_[team]) {
                const float d = glm::length(o.position - from);
                size_t at = std::min(found, kFitted - 1);
                if (found == kFitted && d >= nearest[at]) continue;
                while (at > 0 && nearest[at - 1] > d) {
                    nearest[at] = nearest[at - 1];
                    --at;
                }
                nearest[at] = d;
                found = std::min(found + 1, kFitted);
            }
        }
        if (found > 0) wanted_ = std::clamp(nearest[found - 1] * 1.15f, minRange, maxRange);
        if (wanted_ > 0.0f) range += (wanted_ - range) * kEase;
    }
    const float inner = radius - 4.0f * scale;
    // The rings and their distances.
    const Rings rings = RingsFor(range);
    for (size_t i = 0; i < ringLabels_.size(); ++i) {
        UiLabel* label = ringLabels_[i].Get();
        const bool shown = i < rings.count;
        if (shown) {
            const float r = rings.distance[i] / range * inner;
            for (int k = 0; k < kRingSegments; ++k) {
                const float a0 = 6.2831853f * static_cast<float>(k) / kRingSegments;
                const float a1 = 6.2831853f * static_cast<float>(k + 1) / kRingSegments;
                HudShapes::Bar(centre + Vec2(std::cos(a0), std::sin(a0)) * r,
                               centre + Vec2(std::cos(a1), std::sin(a1)) * r, 1.2f * scale, kRing);
            }
            if (label) {
                char text[16];
                std::snprintf(text, sizeof text, "%.0f", static_cast<double>(rings.distance[i]));
                if (label->text != text) label->text.assign(text);
                // Beside the ring, on its upper right, just outside it.
                const Vec2 at = centre + Vec2(0.7071f, -0.7071f) * r + Vec2(2.0f, -2.0f) * scale;
                if (UiRect* rect = label->Object().GetComponent<UiRect>())
                    rect->SetScreenPosition(Vec2(at.x, static_cast<float>(Screen::Height()) - at.y));
            }
        }
        if (label && label->Object().ActiveSelf() != shown) label->Object().SetActive(shown);
    }
    const ObjectRef targetRef(currentTarget ? currentTarget() : nullptr);
    for (const std::vector<Seen>& group : seen_) {
        for (const Seen& o : group) {
            const Vec3 d = o.position - from;
            Vec2 p(glm::dot(d, right), -glm::dot(d, forward));  // screen y grows downward
            p *= inner / range;
            Blip b;
            const float length = glm::length(p);
            if (length > inner) {
                if (!o.rim) continue;
                p *= inner / length;
                b.onRim = true;
            }
            b.object = o.object;
            b.at = centre + p;
            b.color = o.color;
            b.kind = o.kind;
            b.target = o.object == targetRef;
            // Above the ship's plane the stem rises (up on the disc), below it hangs.
            if (o.rim) {
                const float stem =
                    std::clamp(-glm::dot(d, up) / range * inner, -kStemMax * scale, kStemMax * scale);
                b.stem = std::abs(stem) < kStemLeast * scale ? 0.0f : stem;
            }
            blips_.push_back(b);
        }
    }
    const float size = kBlip * scale;
    for (const Blip& b : blips_) {
        const float s = b.onRim ? size * 0.7f : size;
        // Inside the range a stem; on the rim (a crowd, in a large battle) the blip only sits a
        // little above or below its place, which costs no more triangles than the blip.
        const float lift = b.onRim ? std::clamp(b.stem, -kRimLift * scale, kRimLift * scale) : b.stem;
        if (b.stem != 0.0f && !b.onRim) {
            // The stem from the blip's place in the plane to the blip, with a foot on the plane.
            const Vec2 top = b.at + Vec2(0.0f, b.stem);
            HudShapes::Bar(b.at, top, 3.5f * scale, kOutline);
            HudShapes::Bar(b.at, top, 1.5f * scale, b.color);
            HudShapes::Box(b.at - Vec2(2.5f * scale, 1.0f * scale), b.at + Vec2(2.5f * scale, 1.0f * scale),
                           b.color);
        }
        const Vec2 at = b.at + Vec2(0.0f, lift);
        Shape(b.kind, at, s + 1.5f * scale, kOutline);
        Shape(b.kind, at, s, b.color);
        if (b.target) {
            // A ring of four corner marks round the target's blip.
            const float g = s * 1.9f, t = 1.5f * scale;
            for (const Vec2 corner : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
                const Vec2 c = at + corner * g;
                Quad(c, c + Vec2(-corner.x * g * 0.6f, 0), c + Vec2(-corner.x * g * 0.6f, -corner.y * t),
                     c + Vec2(0, -corner.y * t), kTargetRing);
                Quad(c, c + Vec2(0, -corner.y * g * 0.6f), c + Vec2(-corner.x * t, -corner.y * g * 0.6f),
                     c + Vec2(-corner.x * t, 0), kTargetRing);
            }
        }
    }
    // The ship itself, a small white arrowhead at the centre.
    Shape(Kind::Unit, centre, size * 0.8f, Vec4(1.0f));
}

}  // namespace qd
