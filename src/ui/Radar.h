// The scanner: a top-down disc under the score, centred on the player's ship with its nose up, on
// which every object of a side shows as a blip in its team's colour, shaped by kind (a triangle for a
// fighting unit, a square for a drone builder, a diamond for a capital ship or hard point), with
// pickups as small green crosses and mines as small red dots; blips beyond its range sit on its rim,
// and the current target is ringed. Each blip of a side stands on a stem that rises from the ship's
// plane when the object is above it and hangs below when it is under it; rings mark round distances,
// each with its distance beside it. With `followFight`, the range follows the fight: it eases to fit
// the nearest enemies, never under `minRange`, so in a close fight the blips spread out over the
// disc instead of piling up at its centre. In touch play a tap on a blip makes it the target.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/gui/Gui.h"
#include "platform/gui/Ui.h"
#include "world/Vocabulary.h"

namespace qd {

class Radar : public Component {
  public:
    enum class Kind { Unit, Builder, Structure, Pickup, Mine };
    struct Blip {
        ObjectRef object;
        Vec2 at{0.0f};  // GUI pixels from the top left
        Vec4 color{1.0f};
        Kind kind = Kind::Unit;
        bool target = false;
        bool onRim = false;  // beyond the range
        float stem = 0.0f;   // the height cue, GUI pixels: below 0 above the ship's plane (up on screen)
    };

    ObjectRef ship;                                 // the centre; its nose points up on the disc
    float range = 900.0f;                           // world units from the centre to the rim
    bool followFight = false;                       // the range fits the nearest enemies
    float minRange = 400.0f;                        // the least range that following gives
    float maxRange = 4000.0f;                       // and the most
    int ownTeam = 0;                                // whose blips are not enemies
    float diameter = 176.0f;                        // reference pixels
    Vec2 topLeft{24.0f, 112.0f};                    // reference pixels, under the score lines
    std::array<Vec4, kTeamCount> teamColors{};      // by team number
    std::function<Kind(const GameObject&)> kindOf;  // what an object of a side is (default: a unit)
    std::function<GameObject*()> currentTarget;     // ringed on the disc, or nullptr
    std::function<bool(GameObject&)> pick;          // a tapped blip's object: true when it was taken

    /// Before the first frame: draws the disc's texture once and makes the disc's tap area.
    void Start() override;
    /// In the GUI pass (also while paused): reads one group of tag lists again (a side's, or the
    /// pickups' and mines'), so each is renewed every fifth pass, and draws every blip from where the
    /// ship is now; no allocation once the lists have grown to the battle's size.
    void OnGui() override;
    /// A tap at a GUI point: hands `pick` the blips nearest the point, nearest first, until one is
    /// taken. False when none within a finger's reach was taken.
    bool TapAt(Vec2 point);

    /// The blips of the last GUI pass.
    std::span<const Blip> Blips() const { return blips_; }
    /// Whether the disc is drawn (the ship flies).
    bool Shown() const;
    /// The disc's centre and radius on screen, GUI pixels.
    Vec2 Centre() const;
    float Radius() const;

    /// Reads every group's tag lists at once (the next passes renew them one group at a time).
    void RefreshAll();

    /// How many enemies the following range fits.
    static constexpr size_t kFitted = 3;
    /// The distances of the rings for a range: round steps inside the rim, at most three.
    struct Rings {
        std::array<float, 3> distance{};
        size_t count = 0;
    };
    static Rings RingsFor(float range);
    /// The range that fits the nearest enemies as last read (the range eases toward it).
    float WantedRange() const { return wanted_; }
    /// The rings' distance labels and the range's.
    const UiLabel* RingLabel(size_t i) const { return ringLabels_[i].Get(); }

  private:
    // What a walk of the tag lists read: the object, where it was, how it shows.
    struct Seen {
        ObjectRef object;
        Vec3 position{0.0f};
        Vec4 color{1.0f};
        Kind kind = Kind::Unit;
        bool rim = true;  // pinned to the rim when beyond the range
    };
    static constexpr size_t kGroups = kTeamCount + 1;  // the four sides, then pickups and mines
    void RefreshGroup(size_t group);
    std::array<std::vector<Seen>, kGroups> seen_;
    std::vector<Seen> previous_;  // a group's last reading, while it is read again
    size_t passes_ = 0;
    std::unique_ptr<Texture2D> disc_;
    std::vector<Blip> blips_;
    ObjectRef tapArea_;
    float wanted_ = 0.0f;
    std::array<Ref<UiLabel>, 3> ringLabels_;
};

}  // namespace qd
