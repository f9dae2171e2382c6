/*
 * Lays out a caption and a row of per-team count labels, then keeps their text in step with the
 * factories. Build makes the nodes once and leaves the component references to the labels; after
 * that Update alone changes them, pulling the counts whenever the factories' change counter
 * differs from the one it last saw.
 */
#include "ui/ObjectiveStrip.h"
#include "ui/HudPalette.h"

#include <string>

#include "world/Factories.h"
#include "world/Feed.h"

namespace qd {
namespace {

// Two rows, narrow enough to stay left of the read-out at the top's middle: the caption, then each
// side's count, in cells as wide as the side's name needs.
constexpr float kCaptionHeight = 20.0f;
// Widths in team order, so the cells start at x = 0, 70, 168 and 236 and the strip is 328 wide.
constexpr std::array<float, kTeamCount> kCells = {70.0f, 98.0f, 68.0f, 92.0f};

}  // namespace

ObjectiveStrip& ObjectiveStrip::Build(GameObject* hud, Vec2 topLeft,
                                      const std::array<Vec4, kTeamCount>& colors) {
    float width = 0.0f;
    for (float cell : kCells)
        width += cell;
    // topLeft.y counts downward from the screen's top; it is negated because the node hangs from
    // its parent's top edge with y growing upward.
    GameObject* strip =
        UiNode("ObjectiveStrip", hud, {0, 1}, {0, 1}, {topLeft.x, -topLeft.y}, Vec2(width, kHeight));
    auto& caption = UiNode("FactoriesCaption", strip, {0, 1}, {0, 1}, {0, 0}, {width, kCaptionHeight})
                        ->AddComponent<UiLabel>();
    caption.text = "Factories held";
    caption.fontSize = 16.0f;
    caption.color = Vec4(0.75f, 0.82f, 0.9f, 1.0f);
    HudPalette::Rim(caption);
    auto& self = hud->AddComponent<ObjectiveStrip>();
    self.teamColors = colors;
    self.rect_ = strip->GetComponent<UiRect>();
    float x = 0.0f;
    for (int team = 0; team < kTeamCount; ++team) {
        const float cell = kCells[static_cast<size_t>(team)];
        // Anchored to the strip's bottom left, the counts take the 26 pixels (46 - 20) left under
        // the caption.
        auto& label = UiNode("FactoryCount", strip, {0, 0}, {0, 0}, {x, 0}, {cell, kHeight - kCaptionHeight})
                          ->AddComponent<UiLabel>();
        label.fontSize = 20.0f;
        label.color = colors[static_cast<size_t>(team)];
        HudPalette::Rim(label);
        self.counts_[static_cast<size_t>(team)] = &label;
        x += cell;
    }
    return self;
}

void ObjectiveStrip::Update() {
    const uint64_t changes = Factories::Changes();
    // seen_ starts with all bits set, so the first frame fills the labels even if the counter is
    // still 0.
    if (changes == seen_) return;
    seen_ = changes;
    shown_ = Factories::Held();
    for (int team = 0; team < kTeamCount; ++team) {
        UiLabel* label = counts_[static_cast<size_t>(team)].Get();
        if (!label) continue;
        std::string text(Feed::TeamName(team));
        text += ' ';
        text += std::to_string(shown_[static_cast<size_t>(team)]);
        if (label->Text() != text) label->SetText(std::move(text));
    }
}

UiRect::Box ObjectiveStrip::Bounds() const {
    const UiRect* rect = rect_.Get();
    // An empty box when the strip's rectangle is gone.
    return rect ? rect->ScreenBox() : UiRect::Box{};
}

}  // namespace qd
