// The player's ship as both battles give it: flight, weapons, aiming ray, the chase camera, the HUD
// and the touch controls. The ship carries no team tag: the AI and the win check leave it out, and
// enemies turn on it only when the player draws their attention.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "scenes/Templates.h"

namespace qd {

struct PlayerRig {
    GameObject* ship = nullptr;
    GameObject* camera = nullptr;  // tagged "MainCamera"
    GameObject* hud = nullptr;     // tagged "UserInterface"
};

/// Builds the ship at a place in the scene, with its four weapons (Laser, Cannon, Missile, Mine),
/// the camera behind it, the HUD and the touch controls.
PlayerRig BuildPlayer(const Library& lib, Vec3 position, Quat rotation);

}  // namespace qd
