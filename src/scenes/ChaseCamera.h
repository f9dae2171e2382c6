// The battle camera: it rides behind and above the player's ship and looks a little ahead of it,
// so the player sees where the ship is going. It follows smoothly (no hard snaps when the ship
// turns) and stands still while the game is paused.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace qd {

class ChaseCamera : public Component {
  public:
    ObjectRef target;         // the ship to follow
    float distance = 16.0f;   // behind the ship
    float height = 4.5f;      // above it, along the ship's up
    float lookAhead = 40.0f;  // the camera aims this far in front of the ship
    float followRate = 7.0f;  // how quickly the position catches up (per second)
    float turnRate = 9.0f;    // how quickly the view turns (per second)

    /// Runs once before the first frame: jumps to the chase position at once.
    void Start() override;
    /// Runs every frame after the ship has moved and turned; moves only the camera's own object.
    void Update() override;
    /// Shakes the view for a moment (a heavy hit), `strength` 0..1; a stronger shake replaces a
    /// weaker one. The shake is a fixed wobble, so seeded runs stay the same.
    void Shake(float strength);

  private:
    void Place(float positionFraction, float turnFraction);
    float shake_ = 0.0f;      // what is left of the shake, 0..1
    Vec3 shakeOffset_{0.0f};  // added to the chase position last frame
    double shakeStart_ = 0.0;
};

}  // namespace qd
