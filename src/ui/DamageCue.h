// What the player feels of a hit on the ship: a red wedge at the screen's middle pointing the way
// the blow came from (turning with the view as the ship turns), flashing bright and larger for a
// moment on a blow of 2 % of full health or more; and on a heavy hit a red flash over the screen and,
// unless the player turned it off ("Camera shake"), a shake of the chase camera.
#pragma once

#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace qd {

class DamageCue : public Component {
  public:
    static constexpr double kShown = 1.2;            // seconds of game time a wedge fades over
    static constexpr double kFlashShown = 0.35;      // and the flash
    static constexpr float kHeavyShare = 0.06f;      // a blow of this share of full health or more is heavy
    static constexpr float kFlashShare = 0.02f;      // and of this share flashes the wedge
    static constexpr double kWedgeFlashShown = 0.3;  // seconds of game time the wedge's flash lasts

    std::function<void(float strength)> shake;  // the chase camera's shake, 0..1; set by the builder

    /// A blow of `share` of the ship's full health from the world direction `from` (toward where it
    /// came from; zero when it came from nowhere in particular, a planet's surface). Called by the
    /// ship when it is hurt; draws nothing itself.
    void Hit(Vec3 from, float share);

    /// Before the first frame: nothing.
    void Start() override {}
    /// In the GUI pass (also while paused): draws the fresh wedges and the flash; no allocation.
    void OnGui() override;

    /// The newest wedge's direction on screen (unit, y down), and whether one is showing.
    bool Showing() const;
    Vec2 ScreenDirection() const { return screenDirection_; }
    bool Flashing() const;
    /// The wedge is flashing (a blow of kFlashShare or more, moments ago).
    bool WedgeFlashing() const;

  private:
    Vec3 from_{0.0f};
    double hitTime_ = -100.0;
    double flashTime_ = -100.0;
    double wedgeFlashTime_ = -100.0;
    float share_ = 0.0f;
    Vec2 screenDirection_{0.0f};
};

}  // namespace qd
