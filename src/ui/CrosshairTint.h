// The crosshair in the colour of what it rests on: the side's colour over a unit, a hard point or a
// factory, its own colour over nothing; over the player's own side it also shows the "friendly" mark
// under it, so an ally is never mistaken for a target.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"
#include "world/Vocabulary.h"

namespace qd {

class CrosshairTint : public Component {
  public:
    static constexpr const char* kFriendly = "friendly";

    Ref<UiRect> crosshair;                      // its parts not named "...Shadow" take the tint
    std::array<Vec4, kTeamCount> teamColors{};  // by team number
    int ownTeam = 0;                            // the player's side
    std::function<int()> restingOn;             // the side of what the crosshair rests on now, or -1

    /// Before the first frame: finds the crosshair's parts and makes the "friendly" mark.
    void Start() override;
    /// Every frame, also while paused: tints the parts and shows the mark; a change of side only
    /// touches the colours. No allocation.
    void Update() override;

    /// The side the crosshair last showed, or -1.
    int Shown() const { return shown_; }
    const UiLabel* FriendlyMark() const { return mark_.Get(); }

  private:
    void Tint(int team);
    std::vector<Ref<UiImage>> parts_;
    std::vector<Vec4> plain_;  // each part's own colour
    Ref<UiLabel> mark_;
    int shown_ = -2;  // before the first update
};

}  // namespace qd
