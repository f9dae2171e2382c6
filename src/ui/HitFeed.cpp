/*
 * Shows the player's hits, kills and the newest feed lines on the HUD. Start empties the shared
 * Feed and makes one hidden label per row; Update then matches each label to the feed line of the
 * same index, and OnGui draws the marker that Marker picks from the times of the last kill and
 * hit. Ages are measured on the world's clock.
 */
#include "ui/HitFeed.h"

#include <algorithm>

#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/gui/Gui.h"
#include "ui/HudBoxes.h"
#include "ui/HudPalette.h"
#include "ui/HudShapes.h"

namespace qd {
namespace {

constexpr Vec4 kHitColor{1.0f, 1.0f, 1.0f, 0.95f};
constexpr Vec4 kKillColor{1.0f, 0.3f, 0.25f, 1.0f};
using HudShapes::Bar;
using HudShapes::kOutline;

}  // namespace

void HitFeed::Start() {
    Feed::Clear();
    for (size_t i = 0; i < labels_.size(); ++i) {
        // Hung from the top right corner: the first row is 112 down, the next 142. A step of 30
        // leaves 2 between labels 28 tall.
        GameObject* node = UiNode("FeedLine", &Object(), {1.0f, 1.0f}, {1.0f, 1.0f},
                                  {-24.0f, -112.0f - 30.0f * static_cast<float>(i)}, {560, 28});
        auto& label = node->AddComponent<UiLabel>();
        label.fontSize = 22.0f;
        label.align = UiLabel::Align::Right;
        HudPalette::Rim(label);
        labels_[i] = &label;
        node->SetActive(false);
    }
}

void HitFeed::Update() {
    const double now = World::Get().TimeExact();
    for (size_t i = 0; i < labels_.size(); ++i) {
        UiLabel* label = labels_[i].Get();
        if (!label) continue;
        // The count is tested first, so that At(i) is read only for a line that exists.
        const bool has = i < Feed::Count() && now - Feed::At(i).time < kLineShown;
        if (label->Object().ActiveSelf() != has) label->Object().SetActive(has);
        if (!has) {
            // Blank, so that the HUD's layout pass, which may hide a line for want of room and show
            // it again, never brings back one that has run out.
            if (!label->text.empty()) label->text.clear();
            continue;
        }
        // For the fade below: at age 5.4 of 6 seconds alpha is 0.6, and up to age 5 the clamp
        // holds it at 1.
        const Feed::Line& line = Feed::At(i);
        if (label->Text() != line.text) label->SetText(line.text);  // a new line reached this row
        // The last second fades out.
        label->color.a = static_cast<float>(std::clamp(kLineShown - (now - line.time), 0.0, 1.0));
    }
}

float HitFeed::Reach() {
    const float s = Screen::UiScale();
    // Repeats the kill marker's figures from OnGui, and must change with them: the outlined tip at
    // 31.5 along the diagonal, plus half the outlined width of 7, each times 0.7072, gives about
    // 24.75 at scale 1.
    return (30.0f + 1.5f) * 0.7072f * s + (4.0f + 3.0f) * 0.5f * 0.7072f * s;
}

int HitFeed::Marker() const {
    const double now = World::Get().TimeExact();
    // The kill is tested first, so a newer plain hit does not replace its marker while it lasts.
    if (now - Feed::LastKillTime() < kKillShown) return 2;
    if (now - Feed::LastHitTime() < kHitShown) return 1;
    return 0;
}

void HitFeed::OnGui() {
    const int marker = Marker();
    const UiRect* rect = crosshair.Get();
    if (!marker || !rect || !rect->Object().ActiveInHierarchy()) return;
    const UiRect::Box box = rect->ScreenBox();
    // ScreenBox counts y from the bottom and the drawing from the top: on a screen 1080 high, a
    // box at y 700 and 80 tall has its centre at 340.
    const Vec2 centre(box.x + box.width * 0.5f,
                      static_cast<float>(Screen::Height()) - (box.y + box.height * 0.5f));
    const float s = Screen::UiScale();
    const bool kill = marker == 2;
    const float inner = (kill ? 14.0f : 11.0f) * s, outer = (kill ? 30.0f : 21.0f) * s;
    const float width = (kill ? 4.0f : 3.0f) * s;
    // The marker is the crosshair's own: it claims its four bars for the HUD's layout, drawn always.
    if (HudBoxes* boxes = Object().GetComponent<HudBoxes>()) {
        for (const Vec2 d : {Vec2(1, 1), Vec2(-1, 1), Vec2(1, -1), Vec2(-1, -1)}) {
            const Vec2 a = centre + glm::normalize(d) * (inner - 1.5f * s);
            const Vec2 b = centre + glm::normalize(d) * (outer + 1.5f * s);
            const float w = (width + 3.0f * s) * 0.5f * 0.7072f;  // the bar's side, on a diagonal
            // Min and max sort the corners, as a and b swap order with the bar's direction. One
            // box per bar leaves the middle of the crosshair unclaimed.
            boxes->Mark("HitMarker", HudBoxes::Box{glm::min(a, b) - Vec2(w), glm::max(a, b) + Vec2(w)});
        }
    }
    for (const Vec2 d : {Vec2(1, 1), Vec2(-1, 1), Vec2(1, -1), Vec2(-1, -1)}) {
        const Vec2 u = glm::normalize(d);
        // The outline goes first, 1.5 longer at each end and 3 wider, so the coloured bar on top
        // keeps an even rim.
        Bar(centre + u * (inner - 1.5f * s), centre + u * (outer + 1.5f * s), width + 3.0f * s, kOutline);
        Bar(centre + u * inner, centre + u * outer, width, kill ? kKillColor : kHitColor);
    }
}

}  // namespace qd
