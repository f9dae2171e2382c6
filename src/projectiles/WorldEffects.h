// Small world components: the contact destroyer that wrecks AI units and swallows shots, the timed
// destroyer, and the slow decorative spinner.
#pragma once

#include "platform/core/Component.h"
#include "world/Damage.h"

namespace qd {

/// Wrecks every AI unit that touches it (the wreck's blow, any team) and swallows shots. The
/// player's ship takes the same blow in its own contact handler.
class DestroyOnCollision : public Component, public Wrecker {
  public:
    /// Before the first frame: nothing.
    void Start() override {}
    /// Trigger entry: the contact rule.
    void OnTriggerEnter(GameObject& other) override;
    /// Solid contact: the contact rule.
    void OnCollisionEnter(GameObject& other) override;

  private:
    void HandleHit(GameObject& other);
};

/// Removes its object `destroyTime` seconds of game time after its creation.
class DestroyByTime : public Component {
  public:
    float destroyTime = 1.0f;  // life time in seconds

    /// Before the first frame: schedules the removal.
    void Start() override;
};

/// Spins its object slowly about its own up axis (1 degree per second) or its left axis (5).
class SlowlyRotate : public Component {
  public:
    bool rotateUp = false;  // true: about up at 1 deg/s; false: about -x at 5 deg/s

    /// Every frame: turns by the rate times the frame's game time, so it stands still when paused.
    void Update() override;
};

}  // namespace qd
