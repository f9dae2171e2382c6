/*
 * Turns held fire input into clones of the shot or mine template, and hands each the state it
 * needs before it flies. Update passes its gates in turn (time scale, input, cooldown, ammunition,
 * setup), launches from the current fire point, then spends the round, moves to the next point and
 * renews the label. The target stored by SetSelectedTarget stays until replaced, and is passed to
 * guided shots at launch.
 */
#include "player/Weapon.h"

#include <charconv>

#include "controls/ConfiguredJoystick.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "projectiles/Mine.h"
#include "projectiles/Shot.h"
#include "world/Account.h"
#include "world/ShipView.h"
#include "world/Shooters.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

// Zero when the object is gone or has no RigidBody, so a launch then adds no inherited motion.
Vec3 VelocityOf(const ObjectRef& object) {
    const GameObject* o = object.Get();
    const RigidBody* body = o ? o->GetComponent<RigidBody>() : nullptr;
    return body ? body->Velocity() : Vec3(0.0f);
}

}  // namespace

void Weapon::Start() {
    if (GameObject* ship = parent.Get()) gamePad = ship->GetComponent<ConfiguredJoystick>();
}

void Weapon::Update() {
    World& world = World::Get();
    if (world.TimeScale() == 0.0f) return;
    if (!FireHeld()) return;
    // The comparison is strict: after a shot at time 10 with rateOfFire 0.3, the next needs a
    // frame later than 10.3. Infinite ammunition still needs ammoLevel to be at least 1.
    if (!(nextFireTime < world.Time()) || ammoLevel < 1) return;
    if (firePoints.empty() || !shot) return;
    // The list is public and may have shrunk since the last shot.
    if (firePointIndex >= static_cast<int>(firePoints.size())) firePointIndex = 0;

    const GameObject* point = firePoints[firePointIndex].Get();
    const Vec3 position = point ? point->Position() : Object().Position();
    const Quat rotation = point ? point->Rotation() : Object().Rotation();
    GameObject* clone = world.Instantiate(shot, position, rotation);
    if (clone) {
        if (Shot* s = clone->GetComponent<Shot>()) {
            s->parent = player;
            s->team = 0;
            s->isPlayerShot = true;
            // Zero means not yet looked up; the id is then kept for later shots.
            if (shooterId_ == 0) shooterId_ = Shooters::Id(Shooters::Kind::Player, weaponName);
            s->shooter = shooterId_;
            Account::ShotFired();
            // The "High Powered Weapons" cheat doubles what the player's shots do while it is on.
            if (StoredInt(Keys::HighPoweredWeapons) == 1) s->damage *= 2;
            if (RigidBody* body = clone->GetComponent<RigidBody>())
                body->SetVelocity(clone->Forward() * s->shotSpeed + VelocityOf(parent));
            // Set before the shot's Start, which computes its first aim point from this target.
            if (s->isGuided) s->SetTarget(selectedTarget);
        } else if (Mine* m = clone->GetComponent<Mine>()) {
            m->team = 0;
            if (RigidBody* body = clone->GetComponent<RigidBody>()) body->SetVelocity(VelocityOf(parent));
        }
    }

    const bool infinite = infiniteAmmo || StoredInt(Keys::InfiniteAmmo) == 1;
    if (!infinite) ammoLevel = ammoLevel - 1;
    firePointIndex = firePointIndex + 1;
    if (firePointIndex >= static_cast<int>(firePoints.size())) firePointIndex = 0;
    WriteLabel(Label(infinite));
    nextFireTime = world.Time() + rateOfFire;
}

bool Weapon::FireHeld() const {
    if (Input::GetButton("FireBtn")) return true;
    if (Input::MousePresent() && Input::GetButton("Fire1")) return true;
    const ConfiguredJoystick* pad = gamePad.Get();
    return pad && pad->ButtonValid("Fire") && pad->GetButton("Fire");
}

void Weapon::SetSelected() {
    WriteLabel(Label(infiniteAmmo));
}

void Weapon::SetSelectedTarget(ObjectRef inTarget, std::string_view name) {
    selectedTarget = inTarget;
    selectedTargetName.assign(name);
    for (char& c : selectedTargetName) {
        if (c == '\n') c = ' ';
    }
    // A read-out ending in a line break would otherwise leave trailing spaces: "Cruiser\n80\n"
    // becomes "Cruiser 80".
    while (!selectedTargetName.empty() && selectedTargetName.back() == ' ')
        selectedTargetName.pop_back();
}

std::string Weapon::Label(bool infinite) const {
    std::string label = weaponName;
    if (infinite) {
        label += ": 9999";
        return label;
    }
    // An int32_t needs at most 11 characters, sign included. to_chars writes no terminator, hence
    // the append up to end.
    char digits[16];
    const auto [end, error] = std::to_chars(digits, digits + sizeof(digits), ammoLevel);
    label += ": ";
    label.append(digits, end);
    return label;
}

void Weapon::WriteLabel(const std::string& label) {
    if (ShipView* view = ShipViewOn(userInterface)) view->WeaponChanged(label);
}

}  // namespace qd
