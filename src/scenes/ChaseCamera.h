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

  private:
    void Place(float positionFraction, float turnFraction);
};

}  // namespace qd
