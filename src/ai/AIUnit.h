// Computer-controlled fighting craft: drones launched by drone builders and larger ships that carry
// hard points. A unit picks a random enemy-tagged object, keeps a lead point on it, flies in straight
// legs refreshed five times a second, fires bursts from its own muzzle and its turrets in turn,
// launches one-shot weapons now and then, and dies when its health runs out.
//
// Turret and LimitedWeaponPoint are plain data the unit fires through.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/Render.h"
#include "world/Damage.h"
#include "world/Match.h"
#include "world/StatusBar.h"
#include "world/Vocabulary.h"

namespace qd {

class RigidBody;

/// A turret's muzzles, used in turn.
class Turret : public Component {
  public:
    std::vector<ObjectRef> firePoints;  // where this turret's shots start; at least one
    int firePointIndex = 0;             // the muzzle of the next shot
};

/// A one-shot launcher: loaded while its weapon model exists; the launch destroys the model.
class LimitedWeaponPoint : public Component {
  public:
    ObjectRef weaponModel;                     // the visible weapon; none once spent
    TemplateRef actualWeaponPrefab = nullptr;  // the shot that the launch clones
};

class AIUnit final : public Component, public Combatant {
    // What the per-frame step reads comes first, right after the component's header: in a big
    // battle every unit's step is a few cache misses, and the frame's walk asks for a component's
    // first lines ahead of its step.
  public:
    bool inactive = false;                 // set at death: the per-frame step does nothing more
    float rotationSpeed = 2.0f;            // per-frame turn fraction = frame time x rotationSpeed
    std::vector<ObjectRef> turretObjects;  // turret models turned toward the aim point each frame

  private:
    ObjectRef target;                           // current target; a destroyed one counts as none
    Vec3 targetPoint{0.0f};                     // aim point: intercept point or the target's position
    Vec3 direction{0.0f};                       // last unit vector toward the aim point, or zero
    Quat lookRotation{1.0f, 0.0f, 0.0f, 0.0f};  // last wanted hull orientation
    mutable RigidBody* body_ = nullptr;         // the object's body, once Body() has found it
    float stopHealthTime = 0.0f;                // game time when the bar stops showing
    bool showingHealth = false;                 // the bar is drawn while set

  public:
    // --- tuning, set on the template or the scene object ---------------------------------------------
    std::string unitName;                    // shown in the player's target read-out
    int health = 10;                         // current health; its value at creation is a kill's score
    float speed = 10.0f;                     // flight speed, also added to regular shots' launch speed
    float firingRange = 200.0f;              // regular fire only at targets closer than this
    float burstRate = 0.2f;                  // seconds between attempts within a burst
    float shotRate = 2.0f;                   // pause after a burst
    int numBursts = 3;                       // a burst is numBursts + 1 attempts
    TemplateRef explosion = nullptr;         // death effect
    TemplateRef explosionFlash = nullptr;    // light death effect
    std::vector<Ref<Turret>> turrets;        // turrets whose muzzles alternate with firePoint
    std::vector<TemplateRef> possibleShots;  // shot template per team number
    std::vector<MaterialPtr> teamMaterials;  // material per team number
    std::vector<Ref<LimitedWeaponPoint>> limitedPoints;  // one-shot launchers
    std::vector<TemplateRef> droppables;                 // pickups that may drop at death
    std::vector<ObjectRef> teamMeshes;                   // objects whose renderer shows the team material
    std::vector<ObjectRef> hardPoints;  // objects carrying a HardPoint, handed the team at 0.5 s
    ObjectRef firePoint;                // own muzzle: origin of regular shots and of the aim
    ObjectRef parent;                   // the drone builder that launched the unit, or none
    Ref<Match> match;                   // the battle's match, credited with kills by the player

    // --- state read by others ------------------------------------------------------------------------
    int myTeam = 1;  // team number; from the tag at creation, changed by SwitchTeams

    AIUnit();
    ~AIUnit() override;

    /// Before the first frame (after a builder has set the team and parent): takes the team from the
    /// tag, builds the health bar, sets off along the nose and registers the schedule.
    void Start() override;
    /// Every frame: turns turret models and hull toward the aim point, stops while there is no
    /// target, times the health bar. Sets no velocity while there is a target; allocates nothing.
    void Update() override;
    /// GUI pass: draws the health bar while it is shown (it sleeps otherwise). Changes nothing.
    void OnGui() override;
    /// Trigger entry, after the physics step: the contact costs what the damage rule says for a
    /// unit (shots of other teams and explosions hurt; every shot shows its hit effect). Destroys at
    /// most the shot and the unit itself.
    void OnTriggerEnter(GameObject& other) override;
    /// Solid contact: the same as a trigger entry.
    void OnCollisionEnter(GameObject& other) override;

    /// The player's aim rests on the unit this frame: show the bar, and perhaps turn on the player.
    void ShowHealth(ObjectRef inPlayer);
    /// Takes the team `newTeam` unless a team change happened less than 2 s ago.
    void SwitchTeams(int newTeam);
    /// Loses `damage` health through TakeBlow; at 0 or below the unit dies (once), crediting
    /// `inParent` if it is the player's ship.
    void TakeDamage(ObjectRef inParent, int damage);
    /// Lands one blow: the bar follows the health, and the blow that empties it runs the death
    /// steps (once) and reports the kill. True when this blow killed it.
    bool TakeBlow(const Blow& blow) override;
    /// The team it fights for: myTeam.
    int CombatTeam() const override { return myTeam; }

    // --- read-only views of the private state -------------------------------------------------------
    ObjectRef Target() const { return target; }
    Vec3 TargetPoint() const { return targetPoint; }
    float StartHealth() const { return startHealth; }
    bool ShowingHealth() const { return showingHealth; }
    const StatusBar* HealthBar() const { return healthBar.get(); }
    StatusBar* HealthBar() { return healthBar.get(); }
    int BurstNumber() const { return burstNumber; }
    float DamageImmune() const { return damageImmune; }

  private:
    friend struct AIUnitTestAccess;

    void SetupLate();
    void SetCurrentTeam();
    void FindTarget();
    void ComputeInterceptPoint();
    void FireShot();
    void LaunchLimitedWeapon();
    void SetTeamMeshes(int team);
    RigidBody* Body() const;
    /// The number its shots carry to name it (Shooters), taken at its first shot.
    uint16_t ShooterId();

    float damageImmune = 0.0f;             // team switches are ignored until this game time
    int burstNumber = 0;                   // attempts made in the current burst
    std::unique_ptr<StatusBar> healthBar;  // made at creation
    float startHealth = 0.0f;              // health at creation
    int turretIndex = 0;                   // next turret to fire
    bool alternateTurret = false;          // the next regular shot comes from a turret
    TeamAssociation teamAssociation;       // tag to team number
    uint16_t shooterId_ = 0;               // its name as its shots carry it, once it has fired
};

}  // namespace qd
