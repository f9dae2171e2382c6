// The player's ship: flight (velocity set outright from throttle, stick or keys; turning by a small
// rotation about its own axes from gamepad, mouse or touch, and rolling on the roll keys as well), health
// with damage and pickups, weapon selection, and the aiming ray that fills the HUD's target read-out and
// picks guided-shot targets. The ship's object also carries a RigidBody, a ConfiguredJoystick and an
// InstantJoystick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controls/ConfiguredJoystick.h"
#include "controls/InstantJoystick.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "player/Flight.h"
#include "player/Pickup.h"
#include "player/TargetChoice.h"
#include "player/Weapon.h"
#include "world/Damage.h"
#include "world/Match.h"
#include "world/ShipView.h"

namespace qd {

/// What the aiming ray made of the object it struck.
enum class AimedAt {
    Nothing,  // not a thing with a read-out: the read-out and the guided target stay as they were
    Readout,  // a read-out only
    Target,   // a read-out, and the target of guided shots
};

/// Writes the read-out for `target`, an object the aiming ray of `ship` struck, into `readout`
/// (reusing its storage), and shows its health bar to the ship when it has one. Runs in the ship's
/// update, each frame the ray strikes something; must not allocate once `readout` has grown, nor
/// destroy anything.
using AimReader = AimedAt (*)(GameObject& target, GameObject& ship, std::string& readout);

class Player3D final : public Component, public PlayerShipMark {
  public:
    float maxHealth = 1000.0f;
    std::vector<ObjectRef> weapons;  // weapon objects, each with a Weapon; only the selected is active
    ObjectRef rayPoint;              // origin and direction of the aiming ray
    float health = 0.0f;             // maxHealth from creation
    ObjectRef userInterface;         // the object whose ShipView (the HUD's) hears of hits, health, read-outs
    Ref<Match> match;                // the battle's match: pause, and the end when the ship is lost
    /// Layers the aiming ray can strike (the scene leaves out shots and effects, so the ship's own
    /// shots flying ahead never hide the target).
    uint32_t rayLayerMask = 0xFFFFFFFFu;
    AimReader readAim = nullptr;      // what the aiming ray's target is; set by the ship's builder
    TargetFilter isTarget = nullptr;  // what the next-target cycle may pick; set by the ship's builder

    static constexpr float kRayLength = 8000.0f;

    /// Before the first frame: full health, finds the controller input, locks and hides
    /// the pointer when a mouse is present, takes the attitude, selects the first weapon.
    void Start() override;
    /// Every frame (not at time scale 0): aiming ray, gamepad switch and pause, velocity, look, Escape
    /// (on its press).
    /// One ray cast; no allocation in a steady frame.
    void Update() override;
    /// After a physics step has moved the bodies (before the frame's updates), when something first
    /// enters the ship's trigger volume: takes a shot or pickup and destroys it, or takes a contact
    /// destroyer's (a planet's, a sun's) damage; must not touch any other object.
    void OnTriggerEnter(GameObject& other) override;
    /// After a physics step, when something first collides with the ship: as OnTriggerEnter.
    void OnCollisionEnter(GameObject& other) override;

    /// Turns the ship by this frame's look input.
    void PlayerLook();
    /// The throttle slider's value; ignored while a mouse is present.
    void AdjustThrottle(float newValue);
    void SetXSensitivity(float inXSensitivity);
    void SetYSensitivity(float inYSensitivity);
    /// Takes damage from the health unless the invulnerability flag is on (the damage rule's ship
    /// health). True when health is 0 or less afterwards.
    bool TakeDamage(float in_damage);
    /// Selects the next weapon, wrapping to the first.
    void SwitchWeapon();
    /// Makes `target` the selected weapon's target, with its read-out, as if the crosshair rested on
    /// it; false (and nothing changes) when the ship's reader does not take it as a target.
    bool SelectTarget(GameObject& target);
    /// Moves the target on to the next of the nearest enemies (the T key, the gamepad's
    /// "NextTarget" button, a tap on the target's brackets). False when there is no enemy to take.
    bool CycleTarget();
    /// Makes whoever last hit the ship with a shot the target (the "Last attacker" key R, the
    /// gamepad's "LastAttacker" button). False when there is none, or it is gone.
    bool TargetLastAttacker();

    // Read-only views for the autopilot, tools and tests.
    int SelectedWeapon() const { return selectedWeapon; }
    float ThrottleValue() const { return throttleValue; }
    /// Whether the aiming ray struck something on its last cast, and where: the struck point, or the
    /// ray's far end when it struck nothing.
    bool AimHit() const { return aimHit_; }
    Vec3 AimPoint() const { return aimPoint_; }
    /// The last thing the aiming ray gave a read-out of (a target, a builder, a pickup) and the game
    /// time it last did.
    ObjectRef LookedAt() const { return lookedAt_; }
    /// The unit or hard point whose shot last struck the ship, or none.
    ObjectRef LastAttacker() const { return lastAttacker_; }
    double LookedAtTime() const { return lookedAtTime_; }
    /// The selected weapon's component, or nullptr.
    Weapon* SelectedWeaponComponent() const;
    /// The ship's speed this frame, world units per second (what its velocity was set to).
    float Speed() const { return speed_; }
    /// The boost tank: charge and whether it is boosting.
    const BoostTank& Boost() const { return boost_; }
    /// The cruise throttle of keyboard play (0 .. 1), whether or not the setting is on.
    float CruiseValue() const { return cruise_.Value(); }
    /// Whether the aim assist pulled the nose this frame, and toward which point (the lead point of
    /// the enemy it pulls toward).
    bool AssistActing() const { return assistActing_; }
    Vec3 AssistPoint() const { return assistPoint_; }

  private:
    void AimingRay();
    void UpdateVelocity();
    /// The boost's frame: steps the tank with the boost keys and logs its start and end.
    bool StepBoost(const ConfiguredJoystick* pad);
    /// The aim assist's turn for this frame (pitch-down, yaw-right degrees), zero when it does not act.
    Vec2 AssistPull();
    /// Where the aim assist would aim at `target` (its lead point, or where it is), false when no
    /// shot of the selected weapon can meet it.
    bool AssistAim(const GameObject& target, Vec3* point) const;
    /// Whether the line from the aiming ray's origin to `point` is clear of everything but `target`.
    bool ClearLine(const GameObject& target, Vec3 point) const;
    void AddHealth(float in_health);
    void AddAmmo(const std::string& weapon, int amount);
    void HandleHit(GameObject& inObject);
    /// Takes a blow's damage through TakeDamage (unless invulnerable), logs it, shows where it came
    /// from (`from`, a world direction), and ends the match once health falls below zero.
    void TakeBlow(const Blow& blow, Vec3 from, const GameObject& source);
    /// The blow emptied the ship: notes in the match's account and the event log what did it (the
    /// shooter the blow names, or `source`, what the ship flew into).
    void ReportDestroyed(const Blow& blow, const GameObject& source);
    ShipView* View() const;

    float xSensitivity = 20.0f;  // strafe units per second at full input
    float ySensitivity = 50.0f;  // forward units per second at full input or throttle 1
    int selectedWeapon = 0;
    Ref<ConfiguredJoystick> gamePad;
    Ref<InstantJoystick> touchJoystick;
    float yRot = 0.0f;  // yaw step of the last look update, degrees
    float xRot = 0.0f;  // pitch input of the last look update; the pitch step is -xRot
    float roll = 0.0f;  // roll step; set only by the gamepad, kept between updates
    Quat targetRot{1.0f, 0.0f, 0.0f, 0.0f};
    float throttleValue = 0.0f;  // throttle for play without a mouse
    std::string readout_;        // reused target read-out text
    bool aimHit_ = false;        // the aiming ray's last cast struck something
    Vec3 aimPoint_{0.0f};        // where, or the ray's far end
    ObjectRef lookedAt_;         // the ray's last read-out's object
    double lookedAtTime_ = -1.0;
    float speed_ = 0.0f;
    BoostTank boost_;
    CruiseThrottle cruise_;
    bool assistActing_ = false;
    Vec3 assistPoint_{0.0f};
    ObjectRef assistTarget_;        // the enemy the assist last chose
    double assistSearchAt_ = -1.0;  // game time of the next search for one
    ObjectRef lastAttacker_;        // the shooter of the last shot that struck the ship
};

}  // namespace qd
