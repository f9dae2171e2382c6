// The brackets' size follows the object's radius as the camera sees it, within bounds that keep a
// far target's brackets readable and a near one's inside the screen. The read-out under them is
// written with snprintf into a fixed buffer and handed to the label's own string, which keeps its
// storage from frame to frame.
#include "ui/TargetBrackets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/render/Render.h"
#include "ui/HudBoxes.h"
#include "ui/HudPalette.h"
#include "ui/HudShapes.h"
#include "world/Feed.h"

namespace qd {
namespace {

constexpr float kMinHalf = 34.0f;    // reference pixels: the corners clear the hit marker round the crosshair
constexpr float kAllyMarker = 6.0f;  // half an ally's diamond, reference pixels
constexpr float kCorner = 0.45f;     // a corner's arm, as a share of the half side
constexpr float kThickness = 2.5f;   // reference pixels
constexpr float kBarWidth = 64.0f;   // the health or capture bar under the brackets, reference pixels
constexpr float kBarHeight = 5.0f;
constexpr Vec4 kBarBack{0.0f, 0.0f, 0.0f, 0.6f};
constexpr Vec4 kHealthColor{0.35f, 0.95f, 0.45f, 1.0f};
constexpr Vec4 kCaptureColor{1.0f, 0.85f, 0.3f, 1.0f};

void Corners(Vec2 centre, float half, float thickness, Vec4 color) {
    const float arm = half * kCorner;
    for (const Vec2 c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
        const Vec2 corner = centre + c * half;
        // Along x from the corner inward, then along y.
        HudShapes::Box(glm::min(corner, corner + Vec2(-c.x * arm, -c.y * thickness)),
                       glm::max(corner, corner + Vec2(-c.x * arm, -c.y * thickness)), color);
        HudShapes::Box(glm::min(corner, corner + Vec2(-c.x * thickness, -c.y * arm)),
                       glm::max(corner, corner + Vec2(-c.x * thickness, -c.y * arm)), color);
    }
}

void Bar(Vec2 topCentre, float fraction, Vec4 color, float s) {
    const Vec2 min = topCentre - Vec2(kBarWidth * 0.5f * s, 0.0f);
    const Vec2 max = min + Vec2(kBarWidth * s, kBarHeight * s);
    HudShapes::Box(min - Vec2(1.0f * s), max + Vec2(1.0f * s), kBarBack);
    HudShapes::Box(min, Vec2(min.x + (max.x - min.x) * std::clamp(fraction, 0.0f, 1.0f), max.y), color);
}

}  // namespace

void TargetBrackets::Start() {
    for (size_t i = 0; i < labels_.size(); ++i) {
        GameObject* node = UiNode(i == 0 ? "TargetLabel" : "BuilderLabel", &Object(), {0, 0}, {0.5f, 1.0f},
                                  {0, 0}, {320, 26});
        auto& label = node->AddComponent<UiLabel>();
        label.fontSize = 20.0f;
        label.align = UiLabel::Align::Center;
        label.text.reserve(64);
        HudPalette::Rim(label);
        labels_[i] = &label;
        node->SetActive(false);
    }
    GameObject* tap = UiNode("TargetTapArea", &Object(), {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto& button = tap->AddComponent<UiButton>();
    button.drawn = false;
    button.onClick = [this] {
        if (onTap) onTap();
    };
    tapArea_ = tap;
}

void TargetBrackets::Place(size_t which, GameObject* object) {
    Frame& frame = frames_[which];
    frame.shown = false;
    UiLabel* label = labels_[which].Get();
    const Camera* camera = Camera::Main();
    const GameObject* self = ship.Get();
    Reading reading;
    if (!object || !camera || !self || !self->ActiveInHierarchy() || !object->ActiveInHierarchy() ||
        object->IsDestroying() || !read || !read(*object, &reading)) {
        if (label && label->Object().ActiveSelf()) label->Object().SetActive(false);
        return;
    }
    const float height = static_cast<float>(Screen::Height());
    const float width = static_cast<float>(Screen::Width());
    const float s = Screen::UiScale();
    const Vec3 centre = camera->WorldToScreenPoint(object->Position());
    const Vec3 edge = camera->WorldToScreenPoint(object->Position() + camera->Object().Up() * reading.radius);
    const bool onScreen =
        centre.z > 0.0f && centre.x >= 0.0f && centre.x <= width && centre.y >= 0.0f && centre.y <= height;
    if (!onScreen) {
        if (label && label->Object().ActiveSelf()) label->Object().SetActive(false);
        return;
    }
    frame.shown = true;
    frame.reading = reading;
    frame.centre = Vec2(centre.x, height - centre.y);
    const float projected = glm::length(Vec2(edge.x - centre.x, edge.y - centre.y)) * 1.15f;
    frame.ally = reading.team == ownTeam;
    frame.half = frame.ally ? kAllyMarker * s : std::clamp(projected, kMinHalf * s, height * 0.3f);

    const Vec4 color = reading.team >= 0 && reading.team < kTeamCount
                           ? teamColors[static_cast<size_t>(reading.team)]
                           : Vec4(1.0f);
    // The HUD's layout pass: the frame, its bar and its line each give way to what is there already
    // (the HUD's fixed elements, an open panel, the replay bar, the crosshair, the lead pip).
    HudBoxes* boxes = Object().GetComponent<HudBoxes>();
    const Vec2 c = frame.centre;
    std::array<HudBoxes::Box, 4> parts{};
    size_t partCount = 0;
    if (frame.ally) {
        const float o = frame.half + 2.0f * s;
        parts[partCount++] = HudBoxes::Box{c - Vec2(o), c + Vec2(o)};
    } else {
        const float outer = frame.half + 1.5f * s + 1.5f * s, arm = (frame.half + 1.5f * s) * kCorner;
        for (const Vec2 k : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)}) {
            const Vec2 corner = c + k * outer, inner = corner - k * (arm + 1.5f * s);
            parts[partCount++] = HudBoxes::Box{glm::min(corner, inner), glm::max(corner, inner)};
        }
    }
    frame.drawn = true;
    for (size_t i = 0; i < partCount; ++i)
        frame.drawn = frame.drawn && (!boxes || boxes->Free(parts[i]));
    if (frame.drawn) {
        for (size_t i = 0; i < partCount; ++i)
            if (boxes) boxes->Mark(frame.ally ? "AllyMarker" : "Brackets", parts[i]);
        if (frame.ally) {
            // A small diamond on the ally, over its outline: no brackets, no health bar.
            const float h = frame.half, o = h + 2.0f * s;
            HudShapes::Quad(c + Vec2(0, -o), c + Vec2(o, 0), c + Vec2(0, o), c + Vec2(-o, 0),
                            HudShapes::kOutline);
            HudShapes::Quad(c + Vec2(0, -h), c + Vec2(h, 0), c + Vec2(0, h), c + Vec2(-h, 0), color);
        } else {
            Corners(frame.centre, frame.half + 1.5f * s, (kThickness + 3.0f) * s, HudShapes::kOutline);
            Corners(frame.centre, frame.half, kThickness * s, color);
        }
    }

    // Under the brackets: the bar (health, or for a builder how near it is to falling), then the line.
    float below = frame.centre.y + frame.half + 6.0f * s;
    const float fill = reading.capture >= 0.0f ? reading.capture : reading.health;
    if (frame.drawn && (reading.capture >= 0.0f || (reading.health >= 0.0f && !frame.ally))) {
        const HudBoxes::Box bar{Vec2(c.x - (kBarWidth * 0.5f + 1.0f) * s, below - 1.0f * s),
                                Vec2(c.x + (kBarWidth * 0.5f + 1.0f) * s, below + (kBarHeight + 1.0f) * s)};
        if (!boxes || boxes->Claim("BracketsBar", bar))
            Bar(Vec2(c.x, below), fill, reading.capture >= 0.0f ? kCaptureColor : kHealthColor, s);
        below += (kBarHeight + 5.0f) * s;
    }
    if (!label) return;
    const float distance = glm::length(object->Position() - self->Position());
    const std::string_view team = reading.team >= 0 ? TeamName(reading.team) : std::string_view("?");
    char line[64];
    if (reading.capture >= 0.0f) {
        std::snprintf(line, sizeof line, "Held by %.*s  %.0f m  capture %d%%", static_cast<int>(team.size()),
                      team.data(), static_cast<double>(distance),
                      static_cast<int>(std::lround(reading.capture * 100.0f)));
    } else if (frame.ally) {
        std::snprintf(line, sizeof line, "%.*s", static_cast<int>(reading.name.size()), reading.name.data());
    } else {
        std::snprintf(line, sizeof line, "%.*s  %.0f m", static_cast<int>(team.size()), team.data(),
                      static_cast<double>(distance));
    }
    if (label->text != line) label->text.assign(line);
    label->color = color;
    if (UiRect* rect = label->Object().GetComponent<UiRect>())
        rect->SetScreenPosition(Vec2(frame.centre.x, height - below));
    const bool free = !boxes || boxes->Claim("BracketsLine", HudBoxes::TextBox(*label));
    if (label->Object().ActiveSelf() != free) label->Object().SetActive(free);
}

void TargetBrackets::OnGui() {
    GameObject* target = currentTarget ? currentTarget() : nullptr;
    Place(0, target);
    GameObject* builder = lookedAt ? lookedAt() : nullptr;
    Place(1, builder == target ? nullptr : builder);

    // A tap on the target's brackets in touch play; nothing to tap with a mouse, whose pointer is
    // locked in play.
    if (GameObject* tap = tapArea_.Get()) {
        if (UiRect* rect = tap->GetComponent<UiRect>()) {
            const Frame& f = frames_[0];
            const bool tappable = f.shown && !Input::MousePresent();
            // Never smaller than a thumb (84 UI units: 44 CSS px and more on a phone), however far the
            // target.
            constexpr float kThumb = 84.0f;
            const float side = tappable ? std::max(f.half * 2.0f / Screen::UiScale(), kThumb) : 0.0f;
            rect->size = Vec2(side);
            if (tappable)
                rect->SetScreenPosition(Vec2(f.centre.x, static_cast<float>(Screen::Height()) - f.centre.y));
        }
    }
}

}  // namespace qd
