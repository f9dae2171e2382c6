// The marks that show where the player's shots go, drawn from the camera's own view so that they
// agree with what is on screen at every range: the crosshair sits where the selected weapon's shots
// cross the aiming ray's struck point (or, when the ray strikes nothing, the current target's lead
// distance, else the ray's far end); the lead pip where to put the crosshair so that a shot meets the
// current target; and for a guided weapon the lock on its target instead of the pip.
//
// It sits on the camera's object after the chase camera, so it runs once the ship has cast its ray
// and the camera has moved for the frame.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace qd {

class Player3D;
class Weapon;

/// Where a shot of `shotSpeed` from `guns`, fired by a shooter moving at `shooterVelocity`, must be
/// aimed to meet `target` (first-order intercept against the target's body velocity). False when no
/// shot can meet it within `shotLife` seconds.
bool LeadPoint(Vec3 guns, Vec3 shooterVelocity, float shotSpeed, float shotLife, const GameObject& target,
               Vec3* aimPoint);

/// The centre of a weapon's fire points, or the ship's position without any.
Vec3 GunsCentre(const Weapon* weapon, const GameObject& ship);

class AimMarks : public Component {
  public:
    Ref<Player3D> ship;       // whose ray, weapon and guns the marks follow
    ObjectRef userInterface;  // the object whose ShipView (the HUD's) draws them

    /// Every frame, after the ship's update and the chase camera's on this object: places the
    /// crosshair, the lead pip and the lock through the ShipView. Changes nothing else; allocates nothing.
    void Update() override;
};

}  // namespace qd
