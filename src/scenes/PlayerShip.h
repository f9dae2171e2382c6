// The player's ship as both battles give it: flight, weapons, aiming ray, the chase camera, the HUD
// and the touch controls. The ship carries the blue side's tag, "Team1": enemies pick it as a
// target as they pick any blue object, and the win check counts it with the blue side.
#pragma once

#include <string>

#include "controls/TouchLayout.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "player/Player3D.h"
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

/// The scene's battle area round `centre`: leaving it shows a warning on the HUD and an arrow home.
void SetBattleArea(const PlayerRig& rig, Vec3 centre, float radius);

/// The aiming ray's reader: AI units and hard points ("Allied"/"Enemy", their name) show their health
/// bar and become the guided target; pickups (their ammunition) and builders are only read.
AimedAt ReadAim(GameObject& target, GameObject& ship, std::string& readout);

/// The touch controls' actions on `ship` (with Player3D) and on the match kept by `hud` (the object
/// with UserInterface, possibly without a pause button of its own).
TouchActions ShipTouchActions(GameObject* ship, GameObject* hud);

}  // namespace qd
