// What the player's ship, its weapons and its aim marks announce: a hit, the health, the target
// read-out, the weapon label, a message, where the aim marks go. The HUD implements it on its own
// object; the scene builder hands that object to the ship, its weapons and its aim marks (their
// `userInterface`), which tell it what happened and never reach into the HUD itself.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace qd {

/// Each call only shows what it is told; none may call back into the ship, its weapons or the match,
/// nor destroy anything. None allocates, beyond taking the strings it is handed.
class ShipView {
  public:
    virtual ~ShipView() = default;

    // --- the ship --------------------------------------------------------------------------------------
    /// The ship took a blow of `share` of its full health from the world direction `from` (toward
    /// where it came from; zero when it came from nowhere in particular). Before the match hears of it.
    virtual void ShipHit(Vec3 from, float share) = 0;
    /// The ship's health changed: its fraction of full health, unclamped.
    virtual void HealthChanged(float fraction) = 0;
    /// The aiming ray rests on something with a read-out (or a target was picked): its read-out, which
    /// stays up for a moment after the last call. Called every frame the ray rests on it.
    virtual void ReadoutChanged(std::string_view readout) = 0;
    /// A message for the player (a pickup taken), shown for `seconds` of game time.
    virtual void MessageSent(std::string message, float seconds) = 0;

    // --- its weapons -----------------------------------------------------------------------------------
    /// The selected weapon or its ammunition changed: "<name>: <ammo>".
    virtual void WeaponChanged(std::string label) = 0;

    // --- its aim marks: every frame once the camera has moved ------------------------------------------
    /// Where the selected weapon's shots go, as a screen point (pixels from the bottom left).
    virtual void CrosshairMoved(Vec2 screenPoint) = 0;
    /// Where to aim so that a shot meets the current target, or `shown` false for nowhere.
    virtual void LeadPipMoved(bool shown, Vec2 screenPoint) = 0;
    /// A guided weapon's lock: `guided` false for none; otherwise whether it holds a target, the
    /// target's name, and whether the target is on screen at `screenPoint`.
    virtual void LockChanged(bool guided, bool locked, std::string_view target, bool framed,
                             Vec2 screenPoint) = 0;
};

/// The ShipView on `object`, the one the ship was handed, or nullptr when it is gone or has none.
ShipView* ShipViewOn(const ObjectRef& object);

}  // namespace qd
