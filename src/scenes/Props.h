// Small behaviours of the battle content: spinning pickups, drifting objects that come to rest,
// rocks that stop shots, and team dress (colours and weapons that follow an object's side).
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/Render.h"

namespace qd {

/// Turns its object about its own up axis (pickups, beacons).
class Spin : public Component {
  public:
    float degreesPerSecond = 90.0f;
    Vec3 axis{0.0f, 1.0f, 0.0f};  // in the object's own frame

    /// Runs every frame: turns by game time (still while paused); touches nothing else.
    void Update() override;
};

/// Slows its object's rigid body to rest (dropped pickups and mines stay where they were left).
class Damping : public Component {
  public:
    float rate = 1.2f;  // share of the speed lost per second, as an exponential rate

    /// Runs every frame: scales the body's velocity down by game time; touches nothing else.
    void Update() override;
};

/// Scenery that stops shots: a shot that touches it shows its impact and is removed.
class ShotAbsorber : public Component {
  public:
    /// Runs after the physics step when a trigger (a shot) enters: absorbs it if it is a shot.
    void OnTriggerEnter(GameObject& other) override;
    /// Runs after the physics step on a solid contact: the same; any other object is left alone.
    void OnCollisionEnter(GameObject& other) override;

  private:
    void Absorb(GameObject& other);
};

/// Keeps an object's dressing in step with its team tag: renderers take the team's material, a hard
/// point on the object fires the team's shot, and an AI unit's limited weapons load the team's
/// missile. A change of tag is applied by the next Update in the frame order (this frame's, if the
/// walk has not passed it yet); between changes the dress sleeps.
class TeamDress : public Component {
  public:
    std::vector<Ref<MeshRenderer>> renderers;  // shown in `materials`[team]
    std::vector<MaterialPtr> materials;        // per team number
    std::vector<TemplateRef> hardPointShots;   // per team number; empty: leave the hard point's shot
    std::vector<TemplateRef> limitedWeapons;   // per team number; empty: leave the launchers

    /// Runs once before the first frame: dresses for the starting side.
    void Start() override;
    /// Runs after a change of tag: dresses for the new side if it is still a different one; changes
    /// only this object's own renderers and weapon templates.
    void Update() override;
    /// Wakes the Update; nothing else.
    void OnTagChanged() override;

  private:
    void Apply();
    std::string lastTag_;
};

}  // namespace qd
