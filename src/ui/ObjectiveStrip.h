// The objective under the score lines: how many factories each side holds, each count in its side's
// colour under a caption ("Factories held", then "Blue 2  Orange 1  Teal 1  Purple 0"), redrawn on
// every capture.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/gui/Ui.h"
#include "world/Vocabulary.h"

namespace qd {

class ObjectiveStrip : public Component {
  public:
    static constexpr float kHeight = 46.0f;  // reference pixels, under the score lines

    std::array<Vec4, kTeamCount> teamColors{};  // set by the builder, the sides' colours

    /// Makes the strip's labels under `hud` at `topLeft` (reference pixels from the screen's top
    /// left) and a strip for them. Called once by the ship's builder, which knows the sides' colours.
    static ObjectiveStrip& Build(GameObject* hud, Vec2 topLeft, const std::array<Vec4, kTeamCount>& colors);

    /// Before the first frame: nothing (the factories add themselves in their own creation steps).
    void Start() override {}
    /// Every frame: redraws the counts when a factory was added or changed hands since the last
    /// frame; otherwise reads one counter. Allocates only when a count's text changes.
    void Update() override;

    /// The counts shown now, team 0 first.
    const std::array<int, kTeamCount>& Shown() const { return shown_; }
    const UiLabel* CountLabel(int team) const { return counts_[static_cast<size_t>(team)].Get(); }
    /// The strip's rectangle on screen, for the HUD's layout (pixels from the bottom left).
    UiRect::Box Bounds() const;

  private:
    Ref<UiRect> rect_;
    std::array<Ref<UiLabel>, kTeamCount> counts_;
    std::array<int, kTeamCount> shown_{};
    uint64_t seen_ = ~uint64_t{0};
};

}  // namespace qd
