/*
 * Flies the player's ship: each frame it casts the aiming ray, handles weapon and target
 * selection, sets the velocity and then turns the hull. The ray and the target keys both set the
 * selected weapon's target, while the aim assist picks an enemy of its own. Contacts arrive
 * through HandleHit and become either a blow, which lowers health and may end the match, or a
 * pickup. Health, the weapon list with its selected index and the read-out are shared by these
 * paths, and changes go out through ShipView, Events and Account.
 */
#include "player/Player3D.h"
#include <algorithm>
#include <array>

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/storage/Events.h"
#include "player/AimMarks.h"
#include "player/FlightKeys.h"
#include "projectiles/Shot.h"
#include "world/Account.h"
#include "world/BattleRules.h"
#include "world/EventNames.h"
#include "world/Shooters.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr float kLookStep = 3.0f;  // degrees per frame at full gamepad or mouse input, before sensitivity
constexpr float kTunedFrameRate = 60.0f;    // the frame rate at which the gamepad and touch steps were tuned
constexpr float kMessageTime = 2.0f;        // seconds a pickup message stays
constexpr double kAssistSearchEvery = 0.1;  // seconds between the aim assist's searches for an enemy

float Sensitivity() {
    return StoredFloat(Keys::Sensitivity);
}

}  // namespace

// maxHealth, the weapon list and the starting attitude must be in place before this runs, since
// health, the selection and targetRot are taken from them here.
void Player3D::Start() {
    health = maxHealth;
    gamePad = Object().GetComponent<ConfiguredJoystick>();
    touchJoystick = Object().GetComponent<InstantJoystick>();
    if (Input::MousePresent()) {
        Input::SetCursorLocked(true);
        Input::SetCursorVisible(false);
    }
    targetRot = Object().LocalRotation();

    for (const ObjectRef& w : weapons) {
        if (GameObject* o = w.Get()) o->SetActive(false);
    }
    selectedWeapon = 0;
    if (!weapons.empty()) {
        if (GameObject* first = weapons[0].Get()) {
            first->SetActive(true);
            if (Weapon* weapon = first->GetComponent<Weapon>()) weapon->SetSelected();
        }
    }
}

void Player3D::Update() {
    // At time scale zero no input is read here, so the pause controls below can start a pause but
    // not end one.
    if (World::Get().TimeScale() == 0.0f) return;

    // The ray goes first so that a target key pressed in the same frame overrides what the ray
    // selected; a ray still resting on another target selects that one again next frame.
    AimingRay();
    ConfiguredJoystick* pad = gamePad.Get();
    if (pad && pad->ButtonValid("SwitchWeapons") && pad->GetButtonDown("SwitchWeapons")) SwitchWeapon();
    if (Input::NextTargetDown() ||
        (pad && pad->ButtonValid("NextTarget") && pad->GetButtonDown("NextTarget")))
        CycleTarget();
    if (Input::LastAttackerDown() ||
        (pad && pad->ButtonValid("LastAttacker") && pad->GetButtonDown("LastAttacker")))
        TargetLastAttacker();
    if (pad && pad->ButtonValid("Pause") && pad->GetButtonDown("Pause")) {
        if (Match* m = match.Get()) m->PauseButtonClick();
    }
    // Velocity is set before the turn, so it follows the attitude the ship had when the frame
    // began.
    UpdateVelocity();
    PlayerLook();
    // On the press, not the held key: a tap between two frames still pauses, and a key still held
    // when the player resumes does not pause again.
    if (Input::GetKeyDown(KeyCode::Escape)) {
        if (Match* m = match.Get()) m->PauseButtonClick();
    }
}

// Builds the whole velocity afresh from this frame's controls, along the ship's own forward and
// right; nothing carries over from the last frame but a kept throttle.
void Player3D::UpdateVelocity() {
    ConfiguredJoystick* pad = gamePad.Get();
    const bool throttleAxis = pad && pad->AxisValid("Throttle");
    GameObject& ship = Object();
    const bool boosting = StepBoost(pad);
    Vec3 velocity(0.0f);
    if (Input::MousePresent()) {
        if (Input::RightMouseDown()) SwitchWeapon();
        float forward = Input::GetAxis("Vertical");
        float strafe = Input::GetAxis("Horizontal");
        if (throttleAxis) {
            forward = pad->GetAxis("Throttle");
            strafe = 0.0f;
        } else if (StoredInt(Keys::CruiseThrottle) == 1) {
            // Stepped during a boost too, so the kept throttle still answers the keys and takes
            // over when the boost ends.
            cruise_.Step(FlightKeys::ThrottleUpHeld(), FlightKeys::ThrottleDownHeld(),
                         FlightKeys::ThrottleStopPressed(), World::Get().DeltaTime());
            forward = cruise_.Value();
        }
        // The boost flies at twice full forward speed, whatever the throttle.
        if (boosting) forward = BoostTank::kSpeedFactor;
        velocity = ship.Forward() * (forward * ySensitivity) + ship.Right() * (strafe * xSensitivity);
    } else {
        // Without a pad axis throttleValue keeps its last setting, such as one from
        // AdjustThrottle, and a boost leaves it untouched.
        if (throttleAxis) throttleValue = -pad->GetAxis("Throttle");
        velocity = ship.Forward() * (boosting ? BoostTank::kSpeedFactor : throttleValue) * ySensitivity;
    }
    speed_ = glm::length(velocity);
    if (RigidBody* body = ship.GetComponent<RigidBody>()) body->SetVelocity(velocity);
}

bool Player3D::StepBoost(const ConfiguredJoystick* pad) {
    const bool was = boost_.Boosting();
    const bool now = boost_.Step(FlightKeys::BoostHeld(pad), World::Get().DeltaTime());
    // Emitted on a change alone, not on every boosting frame. What is left is given in seconds:
    // half a tank is reported as 1.5.
    if (now != was)
        Events::Emit(EventNames::Boost, {{"on", now}, {"left", boost_.Charge() * BoostTank::kSeconds}});
    return now;
}

void Player3D::PlayerLook() {
    ConfiguredJoystick* pad = gamePad.Get();
    float rollStep = 0.0f;
    bool touchLook = false, padLook = false;
    // The gamepad and touch steps were tuned per frame at 60 fps; scaling them by the frame time keeps
    // that turning rate at any frame rate. The mouse already reports this frame's motion.
    float stepScale = World::Get().DeltaTime() * kTunedFrameRate;
    if (pad && pad->AxisValid("Pitch") && pad->AxisValid("Yaw")) {
        yRot = pad->GetAxis("Yaw") * Sensitivity() * kLookStep;
        // The sign flips again when the angles are built: a pitch of 1 at sensitivity 1 gives xRot
        // -3 and a nose-down turn of 3 degrees per 60th of a second.
        xRot = pad->GetAxis("Pitch") * Sensitivity() * -kLookStep;
        if (pad->AxisValid("Roll")) roll = pad->GetAxis("Roll") * Sensitivity() * -kLookStep;
        rollStep = roll;
        padLook = true;
    } else if (Input::MousePresent()) {
        yRot = Input::GetAxis("Mouse X") * Sensitivity() * kLookStep;
        xRot = Input::GetAxis("Mouse Y") * Sensitivity() * kLookStep;
        stepScale = 1.0f;
    } else {
        if (!touchJoystick) touchJoystick = Object().GetComponent<InstantJoystick>();
        const InstantJoystick* touch = touchJoystick.Get();
        const float touchSensitivity = StoredTouchSensitivity(), curve = StoredTouchCurve();
        xRot = touch ? TouchLookStep(touch->vertical_left(), Sensitivity(), touchSensitivity, curve) : 0.0f;
        yRot = touch ? TouchLookStep(touch->horizontal_left(), Sensitivity(), touchSensitivity, curve) : 0.0f;
        touchLook = true;
    }
    Vec3 angles = Vec3(-xRot, yRot, rollStep) * stepScale;
    assistActing_ = false;
    if (AimAssistActsFor(touchLook, padLook)) {
        // Added after the scaling because Pull has already multiplied by the frame time.
        const Vec2 pull = AssistPull();
        angles.x += pull.x;
        angles.y += pull.y;
    }
    // The roll keys, whatever else steers, at the gamepad's full roll rate per 60th of a second.
    if (const float keys = Input::RollInput(); keys != 0.0f)
        angles.z -= keys * Sensitivity() * kLookStep * World::Get().DeltaTime() * kTunedFrameRate;
    // Applied about the ship's own current axes; the attitude has no limits.
    targetRot = glm::normalize(targetRot * EulerDegrees(angles));
    // The attitude is kept in targetRot and written over the object's own; normalizing it each
    // time stops rounding errors from building up in the product.
    Object().SetLocalRotation(targetRot);
}

// --- aim assist ---------------------------------------------------------------------------------

bool Player3D::AssistAim(const GameObject& target, Vec3* point) const {
    // Without a shot, or with a guided one, no lead is worked out and the target's position
    // serves. Otherwise the lead uses the same guns, shot speed and lifetime as the pip in
    // AimMarks, so the assist pulls toward the mark on screen. False means no shot can arrive in
    // time.
    const Weapon* weapon = SelectedWeaponComponent();
    const Shot* shot = weapon && weapon->shot ? weapon->shot->Get<Shot>() : nullptr;
    if (!shot || shot->isGuided) {
        *point = target.Position();
        return true;
    }
    const RigidBody* body = Object().GetComponent<RigidBody>();
    return LeadPoint(GunsCentre(weapon, Object()), body ? body->Velocity() : Vec3(0.0f), shot->shotSpeed,
                     shot->destroyTime, target, point);
}

// Tests the straight line to the point with the aiming ray's origin and layer mask. The ray ends
// at the point, so things behind it do not count.
bool Player3D::ClearLine(const GameObject& target, Vec3 point) const {
    const GameObject* origin = rayPoint.Get();
    const Vec3 from = origin ? origin->Position() : Object().Position();
    const Vec3 to = point - from;
    const float length = glm::length(to);
    if (!(length > 1e-3f)) return true;
    RaycastHit hit;
    if (!Physics::Raycast(from, to / length, length, &hit, rayLayerMask) || !hit.object) return true;
    // The target itself, or a part of it (a hard point's carrier, a unit's turret), may stand in the way.
    for (const GameObject* o = hit.object; o; o = o->Parent()) {
        if (o == &target) return true;
    }
    // The walk above accepts a hit on a child of the target; this one accepts a hit on the carrier
    // the target is mounted on.
    for (const GameObject* o = &target; o; o = o->Parent()) {
        if (o == hit.object) return true;
    }
    return false;
}

// Searches for an enemy now and then, but works out the aim, the clear line and the pull on every
// call, so the turn follows a moving target between searches.
Vec2 Player3D::AssistPull() {
    GameObject& ship = Object();
    const Vec3 guns = GunsCentre(SelectedWeaponComponent(), ship);
    const Vec3 forward = ship.Forward();
    const double now = World::Get().TimeExact();
    // A fresh choice a few times a second: the enemy nearest the nose within the cone and in the clear.
    if (now >= assistSearchAt_) {
        assistSearchAt_ = now + kAssistSearchEvery;
        assistTarget_ = ObjectRef();
        // Starting at the cone's half-angle, best is both the limit and the record. With clear
        // enemies met at 4, 2 and 5 degrees, the first is taken, the second replaces it and the
        // third is turned down.
        float best = AimAssist::kConeDegrees;
        const World& world = World::Get();
        for (std::string_view tag : kTeamTags) {
            if (tag == ship.Tag()) continue;
            for (GameObject* o : world.FindAllWithTag(tag)) {
                if (!o->ActiveInHierarchy() || o->IsDestroying() || (isTarget && !isTarget(*o))) continue;
                Vec3 aim(0.0f);
                if (!AssistAim(*o, &aim) || glm::length(aim - guns) > AimAssist::kRange) continue;
                const float off = AimAssist::OffNose(guns, forward, aim);
                // The angle is compared before the line is tested, so a ray is cast only for a
                // candidate that would win.
                if (off >= best || !ClearLine(*o, aim)) continue;
                best = off;
                assistTarget_ = ObjectRef(o);
            }
        }
    }
    GameObject* target = assistTarget_.Get();
    if (!target || target->IsDestroying()) return Vec2(0.0f);
    Vec3 aim(0.0f);
    // Something moving in between stops the pull at once, but the choice stands until the next
    // search and can pull again if the line clears.
    if (!AssistAim(*target, &aim) || !ClearLine(*target, aim)) return Vec2(0.0f);
    const Vec2 pull = AimAssist::Pull(guns, forward, ship.Right(), ship.Up(), aim, World::Get().DeltaTime());
    // A point outside the cone or range gives no turn, and the assist is then not marked as
    // acting.
    if (pull == Vec2(0.0f)) return pull;
    assistActing_ = true;
    assistPoint_ = aim;
    return pull;
}

void Player3D::AdjustThrottle(float newValue) {
    if (!Input::MousePresent()) throttleValue = newValue;
}

void Player3D::SetXSensitivity(float inXSensitivity) {
    xSensitivity = inXSensitivity;
}

void Player3D::SetYSensitivity(float inYSensitivity) {
    ySensitivity = inYSensitivity;
}

// --- aiming ray ---------------------------------------------------------------------------------

void Player3D::AimingRay() {
    const GameObject* origin = rayPoint.Get();
    if (!origin) return;
    RaycastHit hit;
    aimHit_ =
        Physics::Raycast(origin->Position(), origin->Forward(), kRayLength, &hit, rayLayerMask) && hit.object;
    // Whatever the ray strikes, a rock as much as a ship, is where the shots along the nose go.
    aimPoint_ = aimHit_ ? hit.point : origin->Position() + origin->Forward() * kRayLength;
    // A miss leaves the selected target, the read-out and lookedAt_ as they were; lookedAtTime_
    // tells how old the last look is.
    if (!aimHit_) return;
    GameObject& target = *hit.object;

    const AimedAt aimed = readAim ? readAim(target, Object(), readout_) : AimedAt::Nothing;
    if (aimed == AimedAt::Nothing) return;
    lookedAt_ = ObjectRef(&target);
    lookedAtTime_ = World::Get().TimeExact();
    if (aimed == AimedAt::Target) {
        if (Weapon* weapon = SelectedWeaponComponent())
            weapon->SetSelectedTarget(ObjectRef(&target), readout_);
    }
    if (ShipView* view = View()) view->ReadoutChanged(readout_);
}

// Goes through readAim as the ray does, so a target chosen by key must meet the same test and gets
// the same read-out. Without readAim nothing can be selected.
bool Player3D::SelectTarget(GameObject& target) {
    if (!readAim || readAim(target, Object(), readout_) != AimedAt::Target) return false;
    if (Weapon* weapon = SelectedWeaponComponent()) weapon->SetSelectedTarget(ObjectRef(&target), readout_);
    if (ShipView* view = View()) view->ReadoutChanged(readout_);
    return true;
}

bool Player3D::CycleTarget() {
    // Every side but the ship's own (and a skirmish's allies).
    std::array<std::string_view, kTeamCount> enemies{};
    size_t count = 0;
    for (std::string_view tag : kTeamTags) {
        if (!BattleRules::SameSideTags(tag, Object().Tag())) enemies[count++] = tag;
    }
    const Weapon* weapon = SelectedWeaponComponent();
    const GameObject* current = weapon ? weapon->SelectedTarget().Get() : nullptr;
    GameObject* next = NextTarget(Object().Position(), current, std::span(enemies.data(), count), isTarget);
    return next && SelectTarget(*next);
}

bool Player3D::TargetLastAttacker() {
    GameObject* attacker = lastAttacker_.Get();
    // An attacker that is inactive or being destroyed is refused, and the current target then
    // stays.
    if (!attacker || !attacker->ActiveInHierarchy() || attacker->IsDestroying()) return false;
    return SelectTarget(*attacker);
}

// --- health and pickups -------------------------------------------------------------------------

void Player3D::OnTriggerEnter(GameObject& other) {
    HandleHit(other);
}

void Player3D::OnCollisionEnter(GameObject& other) {
    HandleHit(other);
}

bool Player3D::TakeDamage(float in_damage) {
    // The qd:: is needed because the member TakeBlow hides the free function of that name.
    return qd::TakeBlow(in_damage, health);
}

void Player3D::HandleHit(GameObject& inObject) {
    if (inObject.IsDestroying()) return;  // already consumed this frame (a trigger and a collision)
    const Contact contact = ContactWith(Hurtable::Ship, 0, inObject);  // the ship compares no teams
    if (contact.blow) {
        // A shot came from where it was flying from; a planet's surface or a sun, which wrecks the
        // ship as it wrecks AI units and is not used up, from where it stands.
        if (const Shot* shot = inObject.GetComponent<Shot>(); shot && shot->shooterRef)
            lastAttacker_ = shot->shooterRef;
        const RigidBody* body = contact.usesUpShot ? inObject.GetComponent<RigidBody>() : nullptr;
        const Vec3 velocity = body ? body->Velocity() : Vec3(0.0f);
        // The reversed velocity points back along a shot's path: one flying at (0, 0, -50) came
        // from the direction (0, 0, 50). Nearly at rest it has no usable direction, so its
        // position relative to the ship is used.
        TakeBlow(*contact.blow,
                 glm::dot(velocity, velocity) > 1e-4f ? -velocity : inObject.Position() - Object().Position(),
                 inObject);
        // Whatever is not used up stays and can strike again on a later contact.
        if (contact.usesUpShot) World::Get().Destroy(&inObject);
        return;
    }
    if (const Pickup* pickup = inObject.GetComponent<Pickup>()) {
        Events::Emit(
            EventNames::PickupTaken,
            {{"pickup", pickup->weaponAmmo}, {"health", pickup->isHealth}, {"amount", pickup->weaponAmount}});
        if (pickup->isHealth) {
            AddHealth(static_cast<float>(pickup->weaponAmount));
        } else {
            AddAmmo(pickup->weaponAmmo, pickup->weaponAmount);
        }
        // The pickup goes even when health was already full or no weapon matched its name.
        World::Get().Destroy(&inObject);
    }
}

void Player3D::TakeBlow(const Blow& blow, Vec3 from, const GameObject& source) {
    const float before = health;
    TakeDamage(static_cast<float>(blow.amount));
    // Counts the health really lost: if a blow of 20 takes health from 5 to -15, 5 is recorded.
    Account::Took(static_cast<int>(before - std::max(health, 0.0f)));
    ShipView* view = View();
    // The share uses the full blow, not the health lost: 20 against a maxHealth of 100 is 0.2,
    // which FeelBlow plays at full strength.
    if (view && maxHealth > 0.0f) view->ShipHit(from, static_cast<float>(blow.amount) / maxHealth);
    if (maxHealth > 0.0f) FeelBlow(static_cast<float>(blow.amount) / maxHealth);
    const float left = health < 0.0f ? 0.0f : health;
    if (blow.team) {
        Events::Emit(
            EventNames::PlayerDamaged,
            {{"amount", blow.amount}, {"health", left}, {"max_health", maxHealth}, {"team", *blow.team}});
    } else {
        Events::Emit(
            EventNames::PlayerDamaged,
            {{"amount", blow.amount}, {"health", left}, {"max_health", maxHealth}, {"team", nullptr}});
    }
    // Below zero, not at zero: a ship left at exactly 0 keeps flying.
    if (health < 0.0f) {
        // Raised to zero before the view is told, so HealthChanged gets 0 and not a negative
        // share.
        health = 0.0f;
        ReportDestroyed(blow, source);
        if (Match* m = match.Get()) m->EndGame(false);
    }
    if (view) view->HealthChanged(health / maxHealth);
}

// Tells three cases apart: a shot whose shooter is found, a shot with a team but no shooter found,
// and a blow without a team. Only the last passes the source's name to Account; a kind of -1
// stands for no known shooter.
void Player3D::ReportDestroyed(const Blow& blow, const GameObject& source) {
    // A shot names who fired it; a planet's surface or a sun names nobody (the log's killer is null).
    const Shooters::Shooter* shooter = blow.team ? Shooters::Find(blow.shooter) : nullptr;
    const int team = blow.team.value_or(0);
    Account::Destroyed(Account::CauseText(blow.team.has_value(),
                                          shooter ? static_cast<int>(shooter->kind) : -1,
                                          shooter ? std::string_view(shooter->name) : std::string_view(),
                                          team, blow.team ? std::string_view() : source.Name()));
    if (shooter) {
        Events::Emit(EventNames::PlayerDestroyed, {{"killer_kind", Shooters::KindName(shooter->kind)},
                                                   {"killer_name", shooter->name},
                                                   {"killer_team", team}});
    } else if (blow.team) {
        Events::Emit(EventNames::PlayerDestroyed,
                     {{"killer_kind", nullptr}, {"killer_name", nullptr}, {"killer_team", team}});
    } else {
        Events::Emit(EventNames::PlayerDestroyed,
                     {{"killer_kind", nullptr}, {"killer_name", nullptr}, {"killer_team", nullptr}});
    }
}

void Player3D::AddHealth(float in_health) {
    health += in_health;
    // 75 plus 40 with a maxHealth of 100 ends at 100; the surplus is lost.
    if (health > maxHealth) health = maxHealth;
    if (ShipView* view = View()) view->HealthChanged(health / maxHealth);
}

void Player3D::AddAmmo(const std::string& weapon, int amount) {
    // The first weapon with exactly this name takes the ammunition and ends the search; without a
    // match there is neither ammunition nor a message.
    for (size_t i = 0; i < weapons.size(); ++i) {
        GameObject* o = weapons[i].Get();
        Weapon* w = o ? o->GetComponent<Weapon>() : nullptr;
        if (!w || w->weaponName != weapon) continue;
        w->ammoLevel += amount;
        if (ShipView* view = View()) view->MessageSent("Picked up " + weapon + " ammo", kMessageTime);
        if (static_cast<int>(i) == selectedWeapon) w->SetSelected();
        return;
    }
}

// --- weapons ------------------------------------------------------------------------------------

void Player3D::SwitchWeapon() {
    if (weapons.empty()) return;
    if (selectedWeapon < 0 || selectedWeapon >= static_cast<int>(weapons.size())) selectedWeapon = 0;
    if (GameObject* current = weapons[selectedWeapon].Get()) current->SetActive(false);
    // Goes round the list: with three weapons 0, 1, 2, then 0 again. A slot whose object is gone
    // is still selected, leaving no weapon active until the next switch.
    selectedWeapon = selectedWeapon + 1;
    if (selectedWeapon == static_cast<int>(weapons.size())) selectedWeapon = 0;
    if (GameObject* next = weapons[selectedWeapon].Get()) {
        next->SetActive(true);
        if (Weapon* weapon = next->GetComponent<Weapon>()) weapon->SetSelected();
    }
}

Weapon* Player3D::SelectedWeaponComponent() const {
    // Callers must expect null: the list may be empty, or the slot's object gone or without a
    // Weapon.
    if (selectedWeapon < 0 || selectedWeapon >= static_cast<int>(weapons.size())) return nullptr;
    GameObject* o = weapons[selectedWeapon].Get();
    return o ? o->GetComponent<Weapon>() : nullptr;
}

ShipView* Player3D::View() const {
    return ShipViewOn(userInterface);
}

}  // namespace qd
