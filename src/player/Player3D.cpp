#include "player/Player3D.h"
#include <array>

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/storage/Events.h"
#include "projectiles/Shot.h"
#include "world/EventNames.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr float kLookStep = 3.0f;  // degrees per frame at full gamepad or mouse input, before sensitivity
constexpr float kTunedFrameRate = 60.0f;  // the frame rate at which the gamepad and touch steps were tuned
constexpr float kMessageTime = 2.0f;      // seconds a pickup message stays

float Sensitivity() {
    return StoredFloat(Keys::Sensitivity);
}

}  // namespace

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
    if (World::Get().TimeScale() == 0.0f) return;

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
    UpdateVelocity();
    PlayerLook();
    // On the press, not the held key: a tap between two frames still pauses, and a key still held
    // when the player resumes does not pause again.
    if (Input::GetKeyDown(KeyCode::Escape)) {
        if (Match* m = match.Get()) m->PauseButtonClick();
    }
}

void Player3D::UpdateVelocity() {
    ConfiguredJoystick* pad = gamePad.Get();
    const bool throttleAxis = pad && pad->AxisValid("Throttle");
    GameObject& ship = Object();
    Vec3 velocity(0.0f);
    if (Input::MousePresent()) {
        if (Input::RightMouseDown()) SwitchWeapon();
        float forward = Input::GetAxis("Vertical");
        float strafe = Input::GetAxis("Horizontal");
        if (throttleAxis) {
            forward = pad->GetAxis("Throttle");
            strafe = 0.0f;
        }
        velocity = ship.Forward() * (forward * ySensitivity) + ship.Right() * (strafe * xSensitivity);
    } else {
        if (throttleAxis) throttleValue = -pad->GetAxis("Throttle");
        velocity = ship.Forward() * throttleValue * ySensitivity;
    }
    if (RigidBody* body = ship.GetComponent<RigidBody>()) body->SetVelocity(velocity);
}

void Player3D::PlayerLook() {
    ConfiguredJoystick* pad = gamePad.Get();
    float rollStep = 0.0f;
    // The gamepad and touch steps were tuned per frame at 60 fps; scaling them by the frame time keeps
    // that turning rate at any frame rate. The mouse already reports this frame's motion.
    float stepScale = World::Get().DeltaTime() * kTunedFrameRate;
    if (pad && pad->AxisValid("Pitch") && pad->AxisValid("Yaw")) {
        yRot = pad->GetAxis("Yaw") * Sensitivity() * kLookStep;
        xRot = pad->GetAxis("Pitch") * Sensitivity() * -kLookStep;
        if (pad->AxisValid("Roll")) roll = pad->GetAxis("Roll") * Sensitivity() * -kLookStep;
        rollStep = roll;
    } else if (Input::MousePresent()) {
        yRot = Input::GetAxis("Mouse X") * Sensitivity() * kLookStep;
        xRot = Input::GetAxis("Mouse Y") * Sensitivity() * kLookStep;
        stepScale = 1.0f;
    } else {
        if (!touchJoystick) touchJoystick = Object().GetComponent<InstantJoystick>();
        const InstantJoystick* touch = touchJoystick.Get();
        xRot = touch ? touch->vertical_left() * Sensitivity() : 0.0f;
        yRot = touch ? touch->horizontal_left() * Sensitivity() : 0.0f;
    }
    // Applied about the ship's own current axes; the attitude has no limits.
    targetRot = glm::normalize(targetRot * EulerDegrees(Vec3(-xRot, yRot, rollStep) * stepScale));
    Object().SetLocalRotation(targetRot);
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

bool Player3D::SelectTarget(GameObject& target) {
    if (!readAim || readAim(target, Object(), readout_) != AimedAt::Target) return false;
    if (Weapon* weapon = SelectedWeaponComponent()) weapon->SetSelectedTarget(ObjectRef(&target), readout_);
    if (ShipView* view = View()) view->ReadoutChanged(readout_);
    return true;
}

bool Player3D::CycleTarget() {
    // Every side but the ship's own.
    std::array<std::string_view, kTeamCount> enemies{};
    size_t count = 0;
    for (std::string_view tag : kTeamTags) {
        if (tag != Object().Tag()) enemies[count++] = tag;
    }
    const Weapon* weapon = SelectedWeaponComponent();
    const GameObject* current = weapon ? weapon->SelectedTarget().Get() : nullptr;
    GameObject* next = NextTarget(Object().Position(), current, std::span(enemies.data(), count), isTarget);
    return next && SelectTarget(*next);
}

bool Player3D::TargetLastAttacker() {
    GameObject* attacker = lastAttacker_.Get();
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
    return qd::TakeBlow(in_damage, health);
}

void Player3D::HandleHit(GameObject& inObject) {
    if (inObject.IsDestroying()) return;  // already consumed this frame (a trigger and a collision)
    const Contact contact = ContactWith(Hurtable::Ship, 0, inObject);  // the ship compares no teams
    if (contact.blow) {
        // A shot came from where it was flying from; a planet's surface or a sun, which wrecks the
        // ship as it wrecks AI units and is not used up, from where it stands.
        if (const Shot* shot = inObject.GetComponent<Shot>(); shot && shot->shooter)
            lastAttacker_ = shot->shooter;
        const RigidBody* body = contact.usesUpShot ? inObject.GetComponent<RigidBody>() : nullptr;
        const Vec3 velocity = body ? body->Velocity() : Vec3(0.0f);
        TakeBlow(*contact.blow, glm::dot(velocity, velocity) > 1e-4f
                                    ? -velocity
                                    : inObject.Position() - Object().Position());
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
        World::Get().Destroy(&inObject);
    }
}

void Player3D::TakeBlow(const Blow& blow, Vec3 from) {
    TakeDamage(static_cast<float>(blow.amount));
    ShipView* view = View();
    if (view && maxHealth > 0.0f) view->ShipHit(from, static_cast<float>(blow.amount) / maxHealth);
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
        health = 0.0f;
        if (Match* m = match.Get()) m->EndGame(false);
    }
    if (view) view->HealthChanged(health / maxHealth);
}

void Player3D::AddHealth(float in_health) {
    health += in_health;
    if (health > maxHealth) health = maxHealth;
    if (ShipView* view = View()) view->HealthChanged(health / maxHealth);
}

void Player3D::AddAmmo(const std::string& weapon, int amount) {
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
    selectedWeapon = selectedWeapon + 1;
    if (selectedWeapon == static_cast<int>(weapons.size())) selectedWeapon = 0;
    if (GameObject* next = weapons[selectedWeapon].Get()) {
        next->SetActive(true);
        if (Weapon* weapon = next->GetComponent<Weapon>()) weapon->SetSelected();
    }
}

Weapon* Player3D::SelectedWeaponComponent() const {
    if (selectedWeapon < 0 || selectedWeapon >= static_cast<int>(weapons.size())) return nullptr;
    GameObject* o = weapons[selectedWeapon].Get();
    return o ? o->GetComponent<Weapon>() : nullptr;
}

ShipView* Player3D::View() const {
    return ShipViewOn(userInterface);
}

}  // namespace qd
