// One of the player's weapons. Only the selected weapon's object is active; while fire is held it
// clones its shot (or mine) template at its fire points in turn, at its rate of fire, spends one
// round per shot unless its ammunition is infinite, and announces its name and count (ShipView).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace qd {

class ConfiguredJoystick;

class Weapon final : public Component {
  public:
    std::string weaponName = "Unknown";  // shown on the HUD, matched by ammunition pickups
    ObjectRef player;                    // the ship (with Player3D): the parent of every shot fired
    std::vector<ObjectRef> firePoints;   // where shots start, used in turn
    TemplateRef shot = nullptr;          // a shot or a mine template
    int32_t ammoLevel = 30;              // rounds left
    float rateOfFire = 0.3f;             // least seconds between two shots
    ObjectRef parent;                    // the ship whose velocity shots inherit and whose gamepad is read
    bool infiniteAmmo = false;           // never spends ammunition
    ObjectRef userInterface;             // the object whose ShipView (the HUD's) hears of the label

    /// Before the weapon's first active frame: finds the parent's controller input.
    void Start() override;
    /// Every frame while selected (not at time scale 0): fires while a fire input is held.
    /// At most one shot per frame; no allocation but the clone and its label.
    void Update() override;

    /// Announces the weapon label (WeaponChanged).
    void SetSelected();
    /// The target handed to guided shots, and what the HUD calls it (its read-out on one line).
    /// Renewed every frame the aiming ray rests on it: allocates nothing once the name has fitted.
    void SetSelectedTarget(ObjectRef inTarget, std::string_view name = {});

    /// "<name>: <ammo>", or "<name>: 9999" with infinite ammunition.
    std::string Label(bool infinite) const;

    // Read-only views for tests and tools.
    float NextFireTime() const { return nextFireTime; }
    int FirePointIndex() const { return firePointIndex; }
    ObjectRef SelectedTarget() const { return selectedTarget; }
    const std::string& SelectedTargetName() const { return selectedTargetName; }

  private:
    bool FireHeld() const;
    void WriteLabel(const std::string& label);

    float nextFireTime = 0.0f;       // game time of the earliest next shot
    int firePointIndex = 0;          // fire point of the next shot
    ObjectRef selectedTarget;        // set by the aiming ray, never cleared
    std::string selectedTargetName;  // its read-out, line breaks turned to spaces
    uint16_t shooterId_ = 0;         // its name as its shots carry it, once it has fired
    Ref<ConfiguredJoystick> gamePad;
};

}  // namespace qd
