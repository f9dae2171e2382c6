/*
 * Flies the player's ship by writing the virtual input state that a mouse and keyboard would fill.
 * Frame runs once before each live world step: it looks the ship up after a scene change, releases
 * the controls, then sets those it wants for this frame. In a battle it goes for a near pickup
 * first and otherwise for an enemy, aiming ahead of it; in a training scene FollowTraining does
 * what the coach's current step asks. Both paths share the target, its estimated velocity and the
 * timer for clicks.
 */
#include "app/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/storage/Storage.h"
#include "player/Pickup.h"
#include "player/Player3D.h"
#include "player/Weapon.h"
#include "scenes/TrainingCoach.h"
#include "world/BattleRules.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr float kRadToDeg = 57.29577951308232f;

bool DefaultIsShip(const GameObject& o) {
    return o.GetComponent<Player3D>() != nullptr;
}
bool DefaultIsPickup(const GameObject& o) {
    return o.GetComponent<Pickup>() != nullptr;
}

// Accepts null, so the result of a reference lookup can be passed straight in.
bool Usable(const GameObject* o) {
    return o && o->ActiveInHierarchy() && !o->IsDestroying();
}

}  // namespace

Autopilot::Autopilot() : Autopilot(DefaultIsShip, DefaultIsPickup) {}

Autopilot::Autopilot(Recogniser isShip, Recogniser isPickup)
    : isShip_(std::move(isShip)), isPickup_(std::move(isPickup)) {}

// An xorshift generator with a state of its own, so its draws do not disturb the game's random
// sequence. The top 24 bits are divided by 2^24, which a float holds exactly, giving 0 up to but
// not including 1. The state must not be 0, as it would stay 0.
float Autopilot::NextRandom() {
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    return static_cast<float>((rng_ * 0x2545F4914F6CDD1Dull) >> 40) / static_cast<float>(1u << 24);
}

// Frame calls this before deciding anything, so a trigger or axis from the last frame does not
// stay held unless it is set again.
void Autopilot::LetGo() {
    Input::State& in = Input::Virtual();
    in.horizontal = in.vertical = 0.0f;
    in.mouseX = in.mouseY = 0.0f;
    in.fire1 = false;
    in.fireBtn = false;
    in.rightMouseDown = false;
    in.escape = in.escapeDown = false;
}

void Autopilot::FindShip() {
    // The ship carries no tag, so it is looked for once per scene by a walk over the objects.
    ship_.Reset();
    // Prototypes are skipped because they can carry the same components as a ship in play. If
    // nothing matches, ship_ stays empty until the next scene load and Frame presses nothing.
    for (GameObject* o : World::Get().LiveObjects()) {
        if (!o->IsPrototype() && isShip_(*o)) {
            ship_ = o;
            return;
        }
    }
}

// The search starts with pickupRange as the distance to beat, so a pickup at that range or beyond
// is ignored. Returns null when none is nearer.
GameObject* Autopilot::NearestPickup(Vec3 from) {
    GameObject* best = nullptr;
    float bestDistance = pickupRange;
    // Pickups are few, and the tag index holds them.
    for (GameObject* p : World::Get().FindAllWithTag(Tags::Pickup)) {
        if (!Usable(p) || !isPickup_(*p)) continue;
        const float d = glm::length(p->Position() - from);
        if (d < bestDistance) {
            bestDistance = d;
            best = p;
        }
    }
    return best;
}

void Autopilot::ChooseTarget(const GameObject& ship) {
    // The nearest enemy, counting what lies ahead as nearer than what lies behind: a player turns
    // to the ship in front of them rather than the one on their tail.
    const Vec3 position = ship.Position();
    const Vec3 forward = ship.Forward();
    GameObject* best = nullptr;
    float bestScore = 0.0f;
    for (size_t team = 1; team < kTeamTags.size(); ++team) {
        if (BattleRules::OnPlayerSide(static_cast<int>(team))) continue;  // a skirmish's allies
        for (GameObject* enemy : World::Get().FindAllWithTag(kTeamTags[team])) {
            if (enemy->IsDestroying()) continue;
            const Vec3 to = enemy->Position() - position;
            const float distance = glm::length(to);
            // The cosine of the angle off the nose: 1 dead ahead, -1 right behind. An enemy at
            // practically the same spot counts as ahead, which avoids dividing by zero.
            const float ahead = distance > 0.001f ? glm::dot(to, forward) / distance : 1.0f;
            // The distance is multiplied by 1 ahead, 1.5 abeam and 2 behind, so an enemy 150 units
            // ahead (150) is chosen over one 100 units behind (200).
            const float score = distance * (1.5f - 0.5f * ahead);
            if (!best || score < bestScore) {
                best = enemy;
                bestScore = score;
            }
        }
    }
    // The motion record is dropped only on a change of target. The time -1 says there is no
    // earlier position, so no speed is worked out between two different ships.
    if (ObjectRef(best) != target_) {
        target_ = best;
        targetSeenAt_ = -1.0;
        targetVelocity_ = Vec3(0.0f);
    }
}

void Autopilot::Frame() {
    World& world = World::Get();
    Input::State& in = Input::Virtual();
    in.mousePresent = true;  // it plays with a mouse and keyboard

    if (world.SceneLoadCount() != sceneLoads_) {
        sceneLoads_ = world.SceneLoadCount();
        FindShip();
        coach_.Reset();
        for (GameObject* o : World::Get().LiveObjects()) {
            if (!o->IsPrototype() && o->GetComponent<TrainingCoach>()) coach_ = o;
        }
        target_.Reset();
        nextRetarget_ = 0.0;
        // The next weapon switch falls between 0.5 and 1.5 periods from now.
        nextSwitch_ = world.TimeExact() + switchPeriod * (0.5f + NextRandom());
        if (coach_) nextSwitch_ = 0.0;  // the training's steps ask for clicks at once
    }
    GameObject* ship = ship_.Get();
    if (!ship || !ship->ActiveInHierarchy() || world.TimeScale() == 0.0f) {
        LetGo();  // menus, pause and end screens: it presses nothing
        return;
    }
    LetGo();
    if (const GameObject* c = coach_.Get()) {
        FollowTraining(*c->GetComponent<TrainingCoach>(), *ship);
        return;
    }
    const double now = world.TimeExact();
    const Vec3 shipPosition = ship->Position();

    // A target is kept for a whole period to avoid wavering between two enemies, but one that is
    // gone is replaced at once.
    if (now >= nextRetarget_ || !Usable(target_.Get())) {
        ChooseTarget(*ship);
        nextRetarget_ = now + retargetPeriod;
    }

    // The target's motion as seen from frame to frame, for leading it.
    GameObject* target = target_.Get();
    if (target) {
        const Vec3 p = target->Position();
        // Needs an earlier sighting and time that has moved on, or the division below would be by
        // zero.
        if (targetSeenAt_ >= 0.0 && now > targetSeenAt_) {
            const Vec3 v = (p - targetLastPosition_) / static_cast<float>(now - targetSeenAt_);
            // Takes 30 % of each new reading to smooth out jumps: from rest, readings of 10 give
            // 3, then 5.1, then 6.57.
            targetVelocity_ = glm::mix(targetVelocity_, v, 0.3f);
        }
        targetLastPosition_ = p;
        targetSeenAt_ = now;
    }

    Vec3 goal = shipPosition + ship->Forward() * 100.0f;
    bool attacking = false;
    float distance = 0.0f;
    GameObject* pickup = NearestPickup(shipPosition);
    // A pickup comes before the enemy; `attacking` stays false on the way, so the ship neither
    // fires nor weaves.
    if (pickup) {
        goal = pickup->Position();
        distance = glm::length(goal - shipPosition);
    } else if (target) {
        distance = glm::length(target->Position() - shipPosition);
        // Aims where the target will be after the shot's flight time. If shots were taken to fly
        // at 100 units a second, a target 200 away would be led by two seconds of its motion.
        goal = target->Position() + targetVelocity_ * (distance / assumedShotSpeed);
        attacking = true;
    }

    // Nose toward the goal: the angles to it in the ship's own frame, turned into mouse motion by
    // the look sensitivity the player has set (degrees per unit of mouse motion = 3 × sensitivity).
    const Vec3 local = glm::inverse(ship->Rotation()) * NormalizedOrZero(goal - shipPosition);
    const float yaw = std::atan2(local.x, local.z) * kRadToDeg;
    const float pitch = std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)) * kRadToDeg;
    // The whole angle between nose and goal, used for throttle and firing; the clamp keeps
    // rounding from pushing acos out of its domain.
    const float off = std::acos(std::clamp(local.z, -1.0f, 1.0f)) * kRadToDeg;
    // At a sensitivity of 0.5 one unit of mouse motion turns 1.5 degrees. The floor of 0.05 keeps
    // the divisions below from blowing up at a sensitivity of 0.
    const float degreesPerUnit = std::max(0.05f, 3.0f * Settings::GetFloat(Keys::Sensitivity, 0.5f));
    // Closes 60 % of the angle per frame, up to the cap, so the nose settles without swinging
    // past. An angle of 10 degrees asks for 6, or 4 mouse units at 1.5 degrees each, if the cap
    // allows it.
    auto step = [&](float angle) { return std::clamp(angle * 0.6f, -maxTurnPerFrame, maxTurnPerFrame); };
    // With nothing to chase, a slow turn of 0.3 degrees a frame looks around.
    in.mouseX = target || pickup ? step(yaw) / degreesPerUnit : 0.3f / degreesPerUnit;
    in.mouseY = target || pickup ? step(pitch) / degreesPerUnit : 0.0f;

    // Speed: full ahead toward a far goal, slower while turning hard, backing off when too close.
    if (!target && !pickup) {
        in.vertical = 0.5f;
    } else if (attacking && distance < closeRange) {
        in.vertical = -0.6f;
    } else if (off > 60.0f) {
        in.vertical = 0.3f;
    } else {
        // Between one and two times closeRange an attack slows to 0.4, so the ship does not rush
        // into the zone where it backs off.
        in.vertical = attacking && distance < 2.0f * closeRange ? 0.4f : 1.0f;
    }
    if (attacking) in.horizontal = 0.4f * std::sin(static_cast<float>(now) * 0.8f);  // a weave

    in.fire1 = attacking && off < fireCone && distance < fireRange;

    if (now >= nextSwitch_) {
        in.rightMouseDown = true;
        ++switches_;
        nextSwitch_ = now + switchPeriod * (0.5f + NextRandom());
    }
}

// Steers as Frame does, for a given goal, and returns the angle off the nose before this turn so
// that the caller can decide on firing.
float Autopilot::TurnToward(const GameObject& ship, Vec3 goal) {
    Input::State& in = Input::Virtual();
    const Vec3 local = glm::inverse(ship.Rotation()) * NormalizedOrZero(goal - ship.Position());
    const float yaw = std::atan2(local.x, local.z) * kRadToDeg;
    const float pitch = std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)) * kRadToDeg;
    const float degreesPerUnit = std::max(0.05f, 3.0f * Settings::GetFloat(Keys::Sensitivity, 0.5f));
    auto step = [&](float angle) { return std::clamp(angle * 0.6f, -maxTurnPerFrame, maxTurnPerFrame); };
    in.mouseX = step(yaw) / degreesPerUnit;
    in.mouseY = step(pitch) / degreesPerUnit;
    return std::acos(std::clamp(local.z, -1.0f, 1.0f)) * kRadToDeg;
}

// Expects the controls to be released already, since steps that return early leave the rest
// untouched.
void Autopilot::FollowTraining(const TrainingCoach& coach, const GameObject& ship) {
    Input::State& in = Input::Virtual();
    const double now = World::Get().TimeExact();
    const Player3D* player = ship.GetComponent<Player3D>();
    const float degreesPerUnit = std::max(0.05f, 3.0f * Settings::GetFloat(Keys::Sensitivity, 0.5f));
    // One timer serves weapon switches and target picks, so there is at most one press every 0.3 s
    // and the game can react before the next. A press that comes too soon is dropped and tried
    // again next frame.
    auto click = [&](bool* key) {
        if (now < nextSwitch_) return;
        *key = true;
        ++switches_;
        nextSwitch_ = now + 0.3;
    };
    // The weapon the step asks for, a right-click at a time.
    const int wanted = coach.WantedWeapon();
    // A negative number means the step asks for no particular weapon.
    const bool switching = wanted >= 0 && player && player->SelectedWeapon() != wanted;
    if (switching) click(&in.rightMouseDown);

    switch (coach.Step()) {
        case TrainingStep::Look:
            in.mouseX = 2.0f / degreesPerUnit;  // a steady turn
            return;
        case TrainingStep::Throttle:
            in.vertical = 1.0f;
            return;
        case TrainingStep::SwitchWeapon:
            click(&in.rightMouseDown);
            return;
        case TrainingStep::Done:
            return;
        default:
            break;
    }
    GameObject* goal = coach.Goal();
    if (!goal) return;
    // The same motion record as in Frame: a new goal starts without a speed.
    if (ObjectRef(goal) != target_) {
        target_ = goal;
        targetSeenAt_ = -1.0;
        targetVelocity_ = Vec3(0.0f);
    }
    const Vec3 p = goal->Position();
    if (targetSeenAt_ >= 0.0 && now > targetSeenAt_) {
        const Vec3 v = (p - targetLastPosition_) / static_cast<float>(now - targetSeenAt_);
        targetVelocity_ = glm::mix(targetVelocity_, v, 0.3f);
    }
    targetLastPosition_ = p;
    targetSeenAt_ = now;

    const Weapon* weapon = player ? player->SelectedWeaponComponent() : nullptr;
    // True once the selected weapon has this very goal as its target, which ends the pressing of T
    // and allows fire in the missile step.
    const bool targeted = weapon && weapon->SelectedTarget() == ObjectRef(goal);
    // Picking a target and locking on are done with T, as the lines say.
    if (coach.Step() == TrainingStep::PickTarget ||
        (coach.Step() == TrainingStep::MissileLock && !targeted)) {
        if (!targeted) click(&in.nextTargetDown);
    }
    const float distance = glm::length(p - ship.Position());
    const float off = TurnToward(ship, p + targetVelocity_ * (distance / assumedShotSpeed));
    // Close in, then hold off at a fighting distance.
    in.vertical = distance > 220.0f ? 1.0f : distance < 90.0f ? -0.5f : 0.2f;
    // Holds fire while a target is being picked or the wrong weapon is still selected.
    const bool firing = coach.Step() != TrainingStep::PickTarget && !switching;
    const float cone = coach.Step() == TrainingStep::MissileLock ? 25.0f : fireCone;
    // In the missile step a wider cone of 25 degrees is enough, but the weapon must have the goal
    // as its target first.
    in.fire1 = firing && off < cone && distance < fireRange &&
               (coach.Step() != TrainingStep::MissileLock || targeted);
}

}  // namespace qd
