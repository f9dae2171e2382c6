// A projectile cloned from a shot template by a launcher. It limits its own life, hides its trail when
// the player turned trails off, and a guided one finds a target among the other teams and steers onto
// its lead point at constant speed. It carries what a struck object needs (damage, team, shooter) but
// applies no damage itself: struck objects do that in their own contact handlers.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "world/Damage.h"

namespace qd {

class RigidBody;

class Shot final : public Component, public Striker {
  public:
    // --- tuning, set on the template (team, parent and isPlayerShot by the launcher) -----------------
    float destroyTime = 10.0f;            // life time from creation
    float shotSpeed = 20.0f;              // flight speed
    int damage = 5;                       // taken by struck units, hard points and the player
    TemplateRef shotExplosion = nullptr;  // full impact effect
    TemplateRef shotFlash = nullptr;      // light impact effect, may be none
    ObjectRef trailEffect;                // the trail child, may be none
    bool destroyOnWall = false;           // enables the wall rule
    bool explodeOnDestroy = false;        // show the impact effect when destroyed
    bool isGuided = false;                // seeks and steers (read by the creation step)
    bool isPlayerShot = false;            // player shots always use the full impact effect
    int team = 0;                         // the shooter's team number
    ObjectRef parent;                     // the shooter (only the player's weapon sets it)
    uint16_t shooter = 0;                 // who fired it, by name (Shooters); set by every launcher
    ObjectRef
        shooterRef;  // the unit or hard point that fired it, for the HUD's "last attacker"; no rule reads it

    Shot();

    /// Before the first frame (after the launcher has set its fields): schedules its end, starts the
    /// guidance schedule and hides the trail when trails are off.
    void Start() override;
    /// Every frame: a guided shot with a target turns toward its aim point and flies nose first at
    /// shotSpeed; an unguided one sleeps from its creation step on. Allocates nothing.
    void Update() override;
    /// Solid contact: the wall rule. Does no damage.
    void OnCollisionEnter(GameObject& other) override;
    /// Removal: shows the impact effect when explodeOnDestroy is set. Touches nothing else.
    void OnDestroy() override;

    /// Hands the shot a target (none allowed); launchers call it right after cloning.
    void SetTarget(ObjectRef inTarget);
    /// The blow this shot strikes: its damage, its team, and whether the player fired it.
    Blow StrikeBlow() const override { return Blow{damage, team, isPlayerShot, shooter}; }
    /// True the first time the shot strikes something.
    bool MarkStruck() override {
        const bool first = !struck_;
        struck_ = true;
        return first;
    }
    /// What a struck unit or hard point shows where the shot touched it: shotExplosion, whatever the
    /// "ShotHits" setting says.
    TemplateRef HitEffect() const override { return shotExplosion; }
    /// The impact effect by the "ShotHits" setting: full for player shots or when on, else the light
    /// one (which may be none).
    TemplateRef ImpactEffect() const;

    // --- read-only views of the private state -------------------------------------------------------
    ObjectRef Target() const { return target; }
    Vec3 TargetPoint() const { return targetPoint; }

  private:
    void FindTarget();
    void ComputeInterceptPoint();
    void ShowImpact();
    RigidBody* Body() const;

    ObjectRef target;                           // current target of a guided shot
    Vec3 direction{0.0f};                       // last steering direction, or zero
    Quat lookRotation{1.0f, 0.0f, 0.0f, 0.0f};  // last wanted orientation
    Vec3 targetPoint{0.0f};                     // last aim point
    bool struck_ = false;                       // it has struck something
};

}  // namespace qd
