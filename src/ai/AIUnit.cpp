/*
 * Runs a computer-controlled ship: it picks an enemy, turns and flies toward it, fires bursts and
 * one-shot weapons, and takes damage until it is destroyed. Start reads the team and sets timers
 * going; from then on searching, aiming and firing run on the world's clock, while Update turns
 * hull and turrets every frame. They work together through `target` and `targetPoint`: the search
 * sets the first, the aiming step derives the second, and Update and the fire control read them.
 * The object's tag decides who is an enemy and `myTeam` which shot and material to use, so the two
 * must change together.
 */
#include "ai/AIUnit.h"

#include <algorithm>
#include <string>

#include "ai/Death.h"
#include "ai/DroneBuilder.h"
#include "ai/HardPoint.h"
#include "platform/core/Log.h"
#include "platform/core/ObjectRows.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "projectiles/Shot.h"
#include "world/BattleRules.h"
#include "world/EventNames.h"
#include "world/Intercept.h"
#include "world/Shooters.h"
#include "world/TeamSearch.h"

namespace qd {
namespace {

constexpr float kFindTargetFirst = 2.0f;   // the first search comes 2 s after creation
constexpr float kFindTargetPeriod = 1.0f;  // then one a second while there is no target
constexpr float kSetupLateDelay = 0.5f;    // hard points get the team half a second in
constexpr float kLimitedMinDelay = 10.0f;  // one-shot weapons come 10..20 s apart
constexpr float kLimitedMaxDelay = 20.0f;
constexpr float kInterceptPeriod = 0.2f;  // aim and velocity refresh, five times a second
constexpr float kFireShotFirst = 2.0f;    // the first burst starts 2 s after creation
constexpr float kStopDistance = 80.0f;    // units stop this close to their aim point
constexpr float kHealthShowTime = 0.2f;   // the bar outlives the player's last look by this
constexpr float kProtectionTime = 2.0f;   // no second team change within this
// Also the chance that a guided one-shot weapon is given the unit's target. Draws of 0 to 29 out
// of 0 to 99 pass.
constexpr int kRetargetChance = 30;       // percent: a look from the player draws the unit's fire
// The values 11 to 99 pass, so 89 of 100 destroyed units with something to drop leave a pickup.
constexpr int kDropThreshold = 11;        // a draw in 0..99 of this or more drops a pickup

const Vec4 kBarGreen{0.0f, 1.0f, 0.0f, 1.0f};
const Vec4 kBarRed{1.0f, 0.0f, 0.0f, 1.0f};

/// The rotation that an object turns toward to face `point`.
Quat TurnToward(Quat current, Vec3 from, Vec3 point, float fraction) {
    Vec3 w = NormalizedOrZero(point - from);
    return Slerp(current, LookRotation(w, kWorldUp), fraction);
}

// Does nothing for a null object or one without a rigid body, so callers can pass what they have
// without checking.
void SetBodyVelocity(GameObject* object, Vec3 velocity) {
    if (!object) return;
    if (RigidBody* body = object->GetComponent<RigidBody>()) body->SetVelocity(velocity);
}

/// Lists that break the scene's rules are skipped where they are used; say so once, at set-up.
void WarnAboutBrokenLists(const AIUnit& unit, const std::string& name) {
    const int team = unit.myTeam;
    // Tests for a negative team before the cast, which would otherwise turn it into a huge index.
    const auto hasEntry = [team](size_t count) { return team >= 0 && static_cast<size_t>(team) < count; };
    // An empty list is no mistake: such a unit simply has no shots. Only a filled list that lacks
    // a usable template for this team is reported.
    if (!unit.possibleShots.empty() && !(hasEntry(unit.possibleShots.size()) && unit.possibleShots[team] &&
                                         unit.possibleShots[team]->Get<Shot>())) {
        Log::Warning("AI unit " + name + " has no shot template for team " + std::to_string(team));
    }
    if (!unit.teamMeshes.empty() && !hasEntry(unit.teamMaterials.size())) {
        Log::Warning("AI unit " + name + " has no team material for team " + std::to_string(team));
    }
    // Stops at the first turret found, so a unit with several gives one warning. The limited
    // weapon points below are handled alike.
    for (const Ref<Turret>& turret : unit.turrets) {
        if (turret && turret->firePoints.empty()) {
            Log::Warning("AI unit " + name + " has a turret without fire points");
            break;
        }
    }
    for (const Ref<LimitedWeaponPoint>& point : unit.limitedPoints) {
        if (point && (!point->actualWeaponPrefab || !point->actualWeaponPrefab->Get<Shot>())) {
            Log::Warning("AI unit " + name + " has a limited weapon point without a shot");
            break;
        }
    }
}

}  // namespace

AIUnit::AIUnit() {
    SetDrawingGui(false);  // the health bar is drawn only while shown
}
AIUnit::~AIUnit() = default;

// Null for a unit without a rigid body, in which case the next call looks again. Callers must
// check the result.
RigidBody* AIUnit::Body() const {
    // A component lives as long as its object, so the body once found is kept: the look-up visits
    // every component of the object, and a unit without a target asks every frame.
    if (!body_) body_ = Object().GetComponent<RigidBody>();
    return body_;
}

// --- creation ------------------------------------------------------------------------------------

void AIUnit::Start() {
    // The team comes first because the warnings check the lists against it. Health is noted before
    // any blow is taken, so the bar and the kill credit can refer to the full value.
    World& world = World::Get();
    SetCurrentTeam();
    WarnAboutBrokenLists(*this, Object().Name());
    startHealth = static_cast<float>(health);
    healthBar = std::make_unique<StatusBar>(ObjectRef(&Object()), 0.0f, kBarGreen, kBarRed);
    if (RigidBody* body = Body()) body->SetVelocity(Object().Forward() * speed);

    // The search and the aim repeat at a fixed period. FireShot and LaunchLimitedWeapon are
    // started only once here, because each sets its own next call with a delay that varies.
    world.InvokeRepeating(this, &AIUnit::FindTarget, kFindTargetFirst, kFindTargetPeriod);
    world.Invoke(this, &AIUnit::SetupLate, kSetupLateDelay);
    world.Invoke(this, &AIUnit::LaunchLimitedWeapon, Random::Range(kLimitedMinDelay, kLimitedMaxDelay));
    world.InvokeRepeating(this, &AIUnit::ComputeInterceptPoint, kInterceptPeriod, kInterceptPeriod);
    world.Invoke(this, &AIUnit::FireShot, kFireShotFirst);
}

// Looks the team up from the object's tag. Without a match the unit keeps the `myTeam` it had and
// its meshes keep their materials.
void AIUnit::SetCurrentTeam() {
    std::optional<int> team = teamAssociation.Find(Object().Tag());
    if (!team) {
        Log::Warning("AI unit without a team tag: " + Object().Name());
        return;
    }
    SetTeamMeshes(*team);
    myTeam = *team;
}

void AIUnit::SetTeamMeshes(int team) {
    // A team without a material leaves the meshes as they are, so a short list costs the colour
    // but not the unit.
    if (team < 0 || static_cast<size_t>(team) >= teamMaterials.size()) return;
    for (const ObjectRef& mesh : teamMeshes) {
        GameObject* object = mesh.Get();
        if (!object) continue;
        if (MeshRenderer* renderer = object->GetComponent<MeshRenderer>()) {
            renderer->SetMaterial(teamMaterials[static_cast<size_t>(team)]);
        }
    }
}

// Passes on the team as it stands when the timer fires, not as it was at Start. Hard points
// already gone are skipped.
void AIUnit::SetupLate() {
    for (const ObjectRef& point : hardPoints) {
        GameObject* object = point.Get();
        if (!object) continue;
        if (HardPoint* hardPoint = object->GetComponent<HardPoint>()) {
            hardPoint->match = match;
            hardPoint->Setup(&Object(), myTeam);
        }
    }
}

// --- per frame -----------------------------------------------------------------------------------

void AIUnit::Update() {
    if (inactive) return;
    World& world = World::Get();
    GameObject& self = Object();
    // The target and each turret are objects of their own: ask for all their handles at once, so
    // that the waits on memory overlap, and turn the turrets by their rows without a visit to them.
    target.Prefetch();
    for (const ObjectRef& turretRef : turretObjects)
        turretRef.Prefetch();
    if (target) {
        // The share of the remaining angle turned this frame, so the turn slows as it nears the
        // aim. A rotationSpeed of 2 at 60 frames a second gives about 0.033; the limit of 1 keeps
        // a long frame from turning past the aim.
        const float fraction = std::min(world.DeltaTime() * rotationSpeed, 1.0f);
        // Follows the computed aim point, which is refreshed five times a second, and not the
        // target's present position.
        direction = NormalizedOrZero(targetPoint - self.Position());
        ObjectRows& rows = ObjectRows::Live();
        for (const ObjectRef& turretRef : turretObjects)
            rows.PrefetchRowIfAny(turretRef.Slot());
        for (const ObjectRef& turretRef : turretObjects) {
            // A turret may have been destroyed on its own. Its handle is checked before the slot
            // is turned into a row, since only a live object has a row to turn.
            if (!turretRef.Get()) continue;
            const uint32_t row = rows.RowOfSlot(turretRef.Slot());
            rows.SetRotation(row, TurnToward(rows.Rotation(row), rows.Position(row), targetPoint, fraction));
        }
        lookRotation = LookRotation(direction, kWorldUp);
        self.SetRotation(Slerp(self.Rotation(), lookRotation, fraction));
    } else if (RigidBody* body = Body()) {
        // Without a target the unit halts. ComputeInterceptPoint gives it speed again once one is
        // found.
        body->SetVelocity(Vec3(0.0f));
    }
    // ShowHealth pushes the stop time on with each call, so the bar goes away only when the calls
    // have ceased for longer than the show time.
    if (showingHealth && stopHealthTime < world.Time()) {
        showingHealth = false;
        SetDrawingGui(false);
    }
}

void AIUnit::OnGui() {
    if (showingHealth && healthBar) healthBar->Display();
}

// --- targeting and fire control ------------------------------------------------------------------

void AIUnit::FindTarget() {
    // A target is kept until its object is gone or FireShot finds it on the same side. There is no
    // switch to a nearer enemy.
    if (target) return;
    if (GameObject* picked = PickOtherTeamObject(Object().Tag())) {
        target = picked;
        // Aims at once, so that Update does not steer for the previous target's point until the
        // next refresh, up to 0.2 s later.
        ComputeInterceptPoint();
    }
}

void AIUnit::ComputeInterceptPoint() {
    GameObject* aim = target.Get();
    if (!aim) return;
    GameObject& self = Object();
    // The plain position stands when the target has no body or the team no shot, for then there is
    // no lead to compute.
    targetPoint = aim->Position();
    RigidBody* targetBody = aim->GetComponent<RigidBody>();
    const Shot* shotData = nullptr;
    if (myTeam >= 0 && static_cast<size_t>(myTeam) < possibleShots.size() && possibleShots[myTeam]) {
        shotData = possibleShots[myTeam]->Get<Shot>();
    }
    RigidBody* body = Body();
    if (targetBody && shotData) {
        GameObject* muzzle = firePoint.Get();
        Vec3 shooterPosition = muzzle ? muzzle->Position() : self.Position();
        Vec3 shooterVelocity = body ? body->Velocity() : Vec3(0.0f);
        // The shot's speed plus the unit's own has to match the launch speed in FireShot: with 100
        // and 10, both use 110. If only one of them changes, shots miss a moving target.
        targetPoint =
            Helper::FirstOrderIntercept(shooterPosition, shooterVelocity, shotData->shotSpeed + speed,
                                        aim->Position(), targetBody->Velocity());
    }
    // Measured to the aim point, so a unit may stop short of where its target will be. The
    // velocity follows the present heading, so a turn made in Update bends the course only at the
    // next refresh.
    const float distance = glm::length(targetPoint - self.Position());
    if (body) body->SetVelocity(distance < kStopDistance ? Vec3(0.0f) : self.Forward() * speed);
}

// One call is one turn to fire. It may pass without a shot, but the burst count and the next call
// go on regardless, so the rhythm does not depend on having a target.
void AIUnit::FireShot() {
    GameObject& self = Object();
    // Either side may have changed teams since the target was picked. FindTarget looks for another
    // within a second.
    if (target && BattleRules::SameSideTags(target->Tag(), self.Tag())) target.Reset();

    GameObject* aim = target.Get();
    const bool hasShot =
        myTeam >= 0 && static_cast<size_t>(myTeam) < possibleShots.size() && possibleShots[myTeam] != nullptr;
    // Range is taken to where the target is now, while the shot is aimed at the lead point.
    if (aim && glm::length(aim->Position() - self.Position()) < firingRange && hasShot) {
        TemplateRef shotTemplate = possibleShots[myTeam];
        // Muzzle: the own fire point and the turrets take turns, each turret cycling its fire points.
        Turret* turret = nullptr;
        GameObject* muzzle = nullptr;
        if (!turrets.empty() && alternateTurret) {
            // Brings an index outside the list back to the first turret before it is used.
            if (turretIndex < 0 || static_cast<size_t>(turretIndex) >= turrets.size()) turretIndex = 0;
            turret = turrets[turretIndex].Get();
            // A turret that is gone or has no fire points leaves the muzzle empty: no shot is
            // made, yet the turn still passes on below.
            if (turret && !turret->firePoints.empty()) {
                if (turret->firePointIndex < 0 ||
                    static_cast<size_t>(turret->firePointIndex) >= turret->firePoints.size()) {
                    turret->firePointIndex = 0;
                }
                muzzle = turret->firePoints[turret->firePointIndex].Get();
                // Moves on even if this fire point no longer exists, so a lost one costs one turn
                // and does not block the turret. Three points go 0, 1, 2, 0.
                ++turret->firePointIndex;
                if (static_cast<size_t>(turret->firePointIndex) == turret->firePoints.size()) {
                    turret->firePointIndex = 0;
                }
            }
        } else {
            muzzle = firePoint.Get();
        }
        if (muzzle) {
            const Shot* shotData = shotTemplate->Get<Shot>();
            const float launchSpeed = (shotData ? shotData->shotSpeed : 0.0f) + speed;
            GameObject* clone =
                World::Get().Instantiate(shotTemplate, muzzle->Position(), muzzle->Rotation());
            if (clone) {
                SetBodyVelocity(clone, clone->Forward() * launchSpeed);
                if (Shot* shot = clone->GetComponent<Shot>()) {
                    // Marks the new shot with its team and shooter, by id and by reference, before
                    // this call returns.
                    shot->team = myTeam;
                    shot->shooter = ShooterId();
                    shot->shooterRef = &self;
                }
            }
        }
        // Own gun and turrets alternate, and the turret index advances only on a turret's turn.
        // With turrets A and B the order is own, A, own, B, own, A. Without turrets the flag is
        // set but has no effect.
        if (!turrets.empty() && alternateTurret) {
            ++turretIndex;
            if (static_cast<size_t>(turretIndex) >= turrets.size()) turretIndex = 0;
            alternateTurret = false;
        } else {
            alternateTurret = true;
        }
    }

    float delay;
    // With numBursts at 3, the calls made at counts 0, 1 and 2 each wait burstRate and the call at
    // 3 waits shotRate, so a burst is four turns long.
    if (burstNumber < numBursts) {
        ++burstNumber;
        delay = burstRate;
    } else {
        burstNumber = 0;
        delay = shotRate;
    }
    World::Get().Invoke(this, &AIUnit::FireShot, delay);
}

// Launches at most one weapon per call, from the first point that still has its model. The next
// call is set even when there was no target or all points are spent.
void AIUnit::LaunchLimitedWeapon() {
    if (GameObject* aim = target.Get()) {
        for (const Ref<LimitedWeaponPoint>& pointRef : limitedPoints) {
            LimitedWeaponPoint* point = pointRef.Get();
            if (!point) continue;
            GameObject* model = point->weaponModel.Get();
            // The visible model doubles as the mark of a loaded point. One already being destroyed
            // counts as used, since its reference can still be valid then.
            if (!model || model->IsDestroying()) continue;
            GameObject& launcher = point->Object();
            GameObject* clone =
                World::Get().Instantiate(point->actualWeaponPrefab, launcher.Position(), launcher.Rotation());
            Shot* shot = clone ? clone->GetComponent<Shot>() : nullptr;
            if (shot) {
                // Unlike in FireShot, the unit's own speed is not added.
                SetBodyVelocity(clone, clone->Forward() * shot->shotSpeed);
                if (shot->isGuided && Random::Range(0, 100) < kRetargetChance) shot->SetTarget(aim);
            }
            // The model goes even if the new object carries no Shot, so the point is spent either
            // way and is not tried again.
            World::Get().Destroy(model);
            if (shot) {
                shot->team = myTeam;
                shot->shooter = ShooterId();
                shot->shooterRef = &Object();
            }
            break;
        }
    }
    World::Get().Invoke(this, &AIUnit::LaunchLimitedWeapon,
                        Random::Range(kLimitedMinDelay, kLimitedMaxDelay));
}

uint16_t AIUnit::ShooterId() {
    // Zero means the id has not been asked for yet. After that the unit keeps it, even if its name
    // changes.
    if (shooterId_ == 0) shooterId_ = Shooters::Id(Shooters::Kind::Unit, unitName);
    return shooterId_;
}

// --- contacts, damage and teams ------------------------------------------------------------------

void AIUnit::OnTriggerEnter(GameObject& other) {
    TakeBlowFrom(*this, Hurtable::Unit, myTeam, other);
}
void AIUnit::OnCollisionEnter(GameObject& other) {
    TakeBlowFrom(*this, Hurtable::Unit, myTeam, other);
}

// An entry for damage without a contact. It keeps only the amount and whether the source is the
// player's ship, then takes the same path as a hit.
void AIUnit::TakeDamage(ObjectRef inParent, int damage) {
    TakeBlow(Blow{damage, std::nullopt, IsPlayerShip(inParent.Get())});
}

bool AIUnit::TakeBlow(const Blow& blow) {
    // The `qd::` is needed: inside the class the plain name would find this method. False means
    // this blow did not destroy the unit, so nothing below may run.
    if (!qd::TakeBlow(blow, health, inactive, healthBar.get(), startHealth, myTeam)) return false;

    World& world = World::Get();
    GameObject& self = Object();
    // Credit, explosion, builder and pickup all read the unit's state or position, so they come
    // before the object is given up for destruction at the end.
    CreditKill(blow, {EventNames::UnitDestroyed, "unit", unitName, myTeam, static_cast<int>(startHealth)},
               match.Get());
    SpawnDeathEffect(explosion, explosionFlash, self);
    if (GameObject* builder = parent.Get()) {
        if (DroneBuilder* droneBuilder = builder->GetComponent<DroneBuilder>())
            droneBuilder->UnitDestroyed(&self);
    }
    if (!droppables.empty() && Random::Range(0, 100) >= kDropThreshold) {
        // The draw excludes its upper bound, so the index stays inside the list, which was checked
        // to be non-empty.
        TemplateRef drop =
            droppables[static_cast<size_t>(Random::Range(0, static_cast<int>(droppables.size())))];
        if (GameObject* pickup = world.Instantiate(drop, self.Position(), self.Rotation())) {
            RigidBody* body = Body();
            // The pickup drifts on with the unit's last velocity, or stays still if the unit has
            // no body.
            SetBodyVelocity(pickup, body ? body->Velocity() : Vec3(0.0f));
        }
    }
    world.Destroy(&self);
    return true;
}

// Ignored while the last change is still fresh: after one at 10 s, the next is taken from 12 s on.
// A target that is now on the same side is left for FireShot to drop.
void AIUnit::SwitchTeams(int newTeam) {
    World& world = World::Get();
    if (damageImmune > world.Time()) return;
    Object().SetTag(TeamTag(newTeam));
    myTeam = newTeam;
    SetTeamMeshes(newTeam);
    damageImmune = world.Time() + kProtectionTime;
}

void AIUnit::ShowHealth(ObjectRef inPlayer) {
    // The bar must still be hidden, so a steady look gets one chance to draw fire and not one per
    // call. That is why the test comes before the flag is set.
    if (Random::Range(0, 100) < kRetargetChance && !BattleRules::OnPlayerSide(myTeam) && !showingHealth)
        target = inPlayer;
    showingHealth = true;
    SetDrawingGui(true);
    stopHealthTime = World::Get().Time() + kHealthShowTime;
}

}  // namespace qd
