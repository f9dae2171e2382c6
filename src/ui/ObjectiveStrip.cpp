#include "ui/ObjectiveStrip.h"

#include <string>

#include "world/Factories.h"
#include "world/Feed.h"

namespace qd {
namespace {

constexpr float kCaption = 104.0f;  // reference pixels of "Factories"
constexpr float kCount = 102.0f;    // and of each side's count

}  // namespace

ObjectiveStrip& ObjectiveStrip::Build(GameObject* hud, Vec2 topLeft,
                                      const std::array<Vec4, kTeamCount>& colors) {
    const Vec2 size(kCaption + kCount * kTeamCount, kHeight);
    GameObject* strip = UiNode("ObjectiveStrip", hud, {0, 1}, {0, 1}, {topLeft.x, -topLeft.y}, size);
    auto& caption = UiNode("FactoriesCaption", strip, {0, 0.5f}, {0, 0.5f}, {0, 0}, {kCaption, kHeight})
                        ->AddComponent<UiLabel>();
    caption.text = "Factories";
    caption.fontSize = 20.0f;
    caption.color = Vec4(0.75f, 0.82f, 0.9f, 1.0f);
    auto& self = hud->AddComponent<ObjectiveStrip>();
    self.teamColors = colors;
    self.rect_ = strip->GetComponent<UiRect>();
    for (int team = 0; team < kTeamCount; ++team) {
        const float x = kCaption + kCount * static_cast<float>(team);
        auto& label = UiNode("FactoryCount", strip, {0, 0.5f}, {0, 0.5f}, {x, 0}, {kCount, kHeight})
                          ->AddComponent<UiLabel>();
        label.fontSize = 20.0f;
        label.color = colors[static_cast<size_t>(team)];
        self.counts_[static_cast<size_t>(team)] = &label;
    }
    return self;
}

void ObjectiveStrip::Update() {
    const uint64_t changes = Factories::Changes();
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
    return rect ? rect->ScreenBox() : UiRect::Box{};
}

}  // namespace qd
