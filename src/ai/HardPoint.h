// A destructible weapon emplacement on a capital ship: takes its carrier's team, picks a random enemy
// within 150 units, leads it, fires bursts, shows its health bar while the player aims at it, and
// is destroyed (with score for the player) when its health runs out.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "world/Damage.h"
#include "world/Match.h"
#include "world/StatusBar.h"

namespace qd {

class HardPoint final : public Component, public Vulnerable {
  public:
    // --- tuning, set on the carrier's template -------------------------------------------------------
    std::string hardPointName;             // shown in the player's target read-out
    TemplateRef shot = nullptr;            // shot template; its shotSpeed aims and launches
    ObjectRef firePoint;                   // where shots start; the aim is computed from here
    TemplateRef explosion = nullptr;       // effect when destroyed
    TemplateRef explosionFlash = nullptr;  // light effect when destroyed
    int health = 10;                       // current health
    int numBursts = 3;                     // a burst is numBursts + 1 attempts, 0.2 s apart
    float rotationSpeed = 5.0f;            // per-frame turn fraction = frame time x rotationSpeed
    int myTeam = 0;                        // team number, set by Setup
    Ref<Match> match;                      // the battle's match; handed over by the carrier

    HardPoint();
    ~HardPoint() override;

    /// Before the first frame: builds the health bar and schedules the first burst at 2 s.
    void Start() override;
    /// Every frame: turns toward the aim point and times the health bar. Allocates nothing.
    void Update() override;
    /// GUI pass: draws the health bar while it is shown (it sleeps otherwise). Changes nothing.
    void OnGui() override;
    /// Trigger entry, after the physics step: the contact costs what the damage rule says for a hard
    /// point (shots of other teams and explosions hurt; every shot shows its hit effect). Destroys
    /// at most the shot and the hard point itself.
    void OnTriggerEnter(GameObject& other) override;
    /// Solid contact: the same as a trigger entry.
    void OnCollisionEnter(GameObject& other) override;

    /// Called by the carrier 0.5 s after its creation: takes its team and starts searching and aiming.
    void Setup(ObjectRef inParent, int inTeam);
    /// Loses `damage` health through TakeBlow; at 0 or below the hard point is destroyed (once),
    /// crediting `inParent` if it is the player's ship.
    void TakeDamage(ObjectRef inParent, int damage);
    /// Lands one blow: the bar follows the health, and the blow that empties it destroys the hard
    /// point (once) and reports the kill. True when this blow destroyed it.
    bool TakeBlow(const Blow& blow) override;
    /// The player's aim rests on the hard point this frame: show the bar, and perhaps turn on the player.
    void ShowHealth(ObjectRef inPlayer);
    void ClearHealth();

    /// Targets are chosen and fired at only closer than this.
    static constexpr float kRange = 150.0f;

    // --- read-only views of the private state -------------------------------------------------------
    ObjectRef Target() const { return target; }
    ObjectRef Parent() const { return parent; }
    Vec3 TargetPoint() const { return targetPoint; }
    float StartHealth() const { return startHealth; }
    bool ShowingHealth() const { return showingHealth; }
    const StatusBar* HealthBar() const { return healthBar.get(); }
    StatusBar* HealthBar() { return healthBar.get(); }
    int BurstNumber() const { return burstNumber; }
    bool Dead() const { return dead_; }

  private:
    friend struct HardPointTestAccess;

    void FireShot();
    void FindTarget();
    void ComputeInterceptPoint();
    Vec3 AimOrigin() const;
    /// The number its shots carry to name it (Shooters), taken at its first shot.
    uint16_t ShooterId();

    std::unique_ptr<StatusBar> healthBar;       // made at creation
    float startHealth = 0.0f;                   // health at creation
    bool showingHealth = false;                 // the bar is drawn while set
    float stopHealthTime = 0.0f;                // game time when the bar stops showing
    int burstNumber = 0;                        // position within the current burst
    Vec3 direction{0.0f};                       // last aim direction, or zero
    Quat lookRotation{1.0f, 0.0f, 0.0f, 0.0f};  // last wanted orientation
    ObjectRef target;                           // current target
    ObjectRef parent;                           // the carrying unit
    Vec3 targetPoint{0.0f};                     // last aim point
    bool dead_ = false;                         // destroyed: further damage does nothing
    uint16_t shooterId_ = 0;                    // its name as its shots carry it, once it has fired
};

}  // namespace qd
