// Arrows at the edge of the screen toward what the player cannot see: the current target (the larger
// arrow), the nearest enemies out of view, and so, whenever no enemy is in view, the way to the
// fight. Each arrow has its team's colour and a dark outline, so it reads over the sun and the station.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "ui/EdgeArrow.h"
#include "world/Vocabulary.h"

namespace qd {

class OffscreenArrows : public Component {
  public:
    /// How many of the nearest enemies out of view get an arrow (the target aside).
    static constexpr size_t kEnemyArrows = 3;

    struct Arrow {
        Vec2 at{0.0f};         // the arrow's centre, GUI pixels from the top left
        Vec2 direction{0.0f};  // unit vector toward the object, on screen (y down)
        Vec4 color{1.0f};
        bool target = false;  // the current target's arrow
        float distance = 0.0f;
    };

    ObjectRef ship;                              // the player's ship: distances are measured from it
    std::string_view ownTag = kTeamTags[0];      // the player's side; its objects get no arrow
    std::array<Vec4, kTeamCount> teamColors{};   // by team number
    std::function<GameObject*()> currentTarget;  // what the crosshair last rested on, or nullptr

    /// Before the first frame: nothing.
    void Start() override {}
    /// In the GUI pass (also while paused): walks one other side's tag list again (each side every
    /// fourth pass) for its nearest objects out of view, then places and draws the arrows of the
    /// nearest of those and of the target from the main camera's view now; no allocation.
    void OnGui() override;

    /// The arrows of the last GUI pass, where they point from.
    std::span<const Arrow> Arrows() const { return {arrows_.data(), count_}; }
    /// The arrows drawn in the last GUI pass, where the HUD's layout let them sit (the target's first).
    std::span<const Arrow> Drawn() const { return {drawn_.data(), drawnCount_}; }

  private:
    struct Candidate {
        ObjectRef object;
        float distance = 0.0f;
    };
    void RefreshTeam(size_t team, const EdgeArrow::Projector& look, Vec3 from);
    std::array<std::array<Candidate, kEnemyArrows>, kTeamCount> candidates_{};
    size_t passes_ = 0;
    bool started_ = false;
    std::array<Arrow, kEnemyArrows + 1> arrows_{};
    size_t count_ = 0;
    std::array<Arrow, kEnemyArrows + 1> drawn_{};
    size_t drawnCount_ = 0;
};

}  // namespace qd
