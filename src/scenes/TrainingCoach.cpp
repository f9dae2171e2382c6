/*
 * Runs the training as a state machine driven from Update. Begin enters a step: it clears the
 * progress counters, takes the ship's heading, position and weapon as the baseline, spawns what
 * the step needs and puts its line on the card. StepDone then measures progress once a frame, and
 * when it reports success Update holds the step in praise for praiseTime before calling Begin for
 * the next. Hits on the rock come in from the contact handlers through RockHit and wait in hits_
 * until StepDone reads them.
 */
#include "scenes/TrainingCoach.h"

#include <algorithm>
#include <cmath>

#include "ai/AIUnit.h"
#include "ai/DroneBuilder.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/storage/Events.h"
#include "platform/storage/Storage.h"
#include "player/Player3D.h"
#include "player/Weapon.h"
#include "projectiles/Shot.h"
#include "scenes/Hulls.h"
#include "scenes/Layers.h"
#include "scenes/MeshPart.h"
#include "scenes/Palette.h"
#include "scenes/Scenery.h"
#include "world/EventNames.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr float kRadToDeg = 57.29577951308232f;
constexpr int kLaser = 0, kMissile = 2;  // the ship's weapons, in the order its builder gives them

struct Lines {
    std::string_view keys, pad, touch;
};
// One line per step and input, in the order of TrainingStep.
constexpr Lines kLines[kTrainingSteps] = {
    {"Move the mouse to turn the ship and look around", "Turn the ship with the stick and look around",
     "Drag your thumb on the left of the screen to turn"},
    {"Hold W to fly forward (S slows down)", "Push the throttle to fly forward",
     "Slide the throttle at the right up to fly forward"},
    {"Shoot the drifting rock: hold the left mouse button", "Shoot the drifting rock: hold Fire",
     "Shoot the drifting rock: hold FIRE"},
    {"Right-click to switch weapons", "Press Switch Weapons to change weapons",
     "Tap the weapon button to switch weapons"},
    {"A drone! Press T to pick it as your target", "A drone! Press Next Target to pick it",
     "A drone! Tap it or its blip on the scanner to pick it"},
    {"Lead the moving drone: put the crosshair on the pip and fire",
     "Lead the moving drone: put the crosshair on the pip and fire",
     "Lead the moving drone: put the crosshair on the pip and hold FIRE"},
    {"Switch to Missile, keep the drone in the lock frame, then fire",
     "Switch to Missile, keep the drone in the lock frame, then fire",
     "Switch to Missile, keep the drone in the lock frame, then hold FIRE"},
    {"Wear down the enemy factory with fire until it is captured",
     "Wear down the enemy factory with fire until it is captured",
     "Wear down the enemy factory with FIRE until it is captured"},
};

// The steps' names in the event log, in the order of TrainingStep.
constexpr std::string_view kStepNames[kTrainingSteps] = {"look",          "throttle",    "fire_at_rock",
                                                         "switch_weapon", "pick_target", "lead_drone",
                                                         "missile_lock",  "capture"};

// Treats an object that is missing, on its way out or inactive alike, so a step can replace it or
// count it as shot down without waiting for the reference to go empty.
bool Gone(const GameObject* o) {
    return !o || o->IsDestroying() || !o->ActiveInHierarchy();
}

}  // namespace

// TrainingStep::Done has the value kTrainingSteps, one past the table, so the range check gives it
// the closing text.
std::string_view TrainingLine(TrainingStep step, InputMode mode) {
    const int i = static_cast<int>(step);
    if (i < 0 || i >= kTrainingSteps) return "Training complete";
    const Lines& l = kLines[i];
    return mode == InputMode::Touch ? l.touch : mode == InputMode::Pad ? l.pad : l.keys;
}

TrainingView* TrainingCoach::View() const {
    GameObject* o = card.Get();
    return o ? o->GetComponent<TrainingView>() : nullptr;
}

// The step stays current during its praise, so the goal changes only when Begin moves on. Null
// also when the object itself has gone.
GameObject* TrainingCoach::Goal() const {
    switch (step_) {
        case TrainingStep::FireAtRock:
            return rock.Get();
        case TrainingStep::PickTarget:
        case TrainingStep::LeadDrone:
        case TrainingStep::MissileLock:
            return drone_.Get();
        case TrainingStep::Capture:
            return factory_.Get();
        default:
            return nullptr;
    }
}

// Advice for display and callers; of the steps named here, only MissileLock has StepDone check the
// weapon in hand.
int TrainingCoach::WantedWeapon() const {
    switch (step_) {
        case TrainingStep::LeadDrone:
        case TrainingStep::Capture:
            return kLaser;
        case TrainingStep::MissileLock:
            return kMissile;
        default:
            return -1;
    }
}

// --- creation ------------------------------------------------------------------------------------

void TrainingCoach::Start() {
    // A first guess from the devices present, needed before any input has been seen; WatchMode
    // corrects it later. A named joystick turns Keys into Pad but never overrides Touch.
    mode_ = !Input::MousePresent() ? InputMode::Touch : InputMode::Keys;
    for (const std::string& name : Input::JoystickNames()) {
        if (!name.empty() && mode_ == InputMode::Keys) mode_ = InputMode::Pad;
    }
    Begin(TrainingStep::Look);
}

void TrainingCoach::Begin(TrainingStep step) {
    step_ = step;
    praising_ = false;
    Player3D* p = ship.Get();
    if (p) {
        // StepDone does not run during the praise, so without a fresh baseline the turning and
        // flying done meanwhile would count towards the new step.
        lastForward_ = p->Object().Forward();
        lastPosition_ = p->Object().Position();
        startWeapon_ = p->SelectedWeapon();
    }
    turned_ = flown_ = 0.0f;
    hits_ = 0;
    // -1 means no count taken yet, since 0 is a possible ammo level.
    missilesAtStart_ = -1;
    sawLock_ = false;
    // Each spawn is skipped if its object is still there. LeadDrone has none: it takes over the
    // drone from PickTarget.
    if (step == TrainingStep::FireAtRock && Gone(rock.Get())) rock = SpawnRock();
    if (step == TrainingStep::PickTarget && Gone(drone_.Get())) drone_ = SpawnDrone(260.0f, 0.25f);
    if (step == TrainingStep::MissileLock && Gone(drone_.Get())) drone_ = SpawnDrone(300.0f, -0.3f);
    if (step == TrainingStep::Capture && Gone(factory_.Get()) && p) {
        const Vec3 at = p->Object().Position() + p->Object().Forward() * 320.0f + Vec3(0.0f, 20.0f, 0.0f);
        // One escort at its first launch, then none: a lone factory to wear down.
        factory_ = PlaceBuilder(lib, 1, at, Scenery::Facing(at, p->Object().Position()), {lib.fighter},
                                1.0e6f, factoryHealth);
    }
    if (TrainingView* v = View()) {
        if (step == TrainingStep::Done)
            v->ShowFinished();
        else
            v->ShowStep(static_cast<int>(step), kTrainingSteps, TrainingLine(step, mode_));
    }
}

// A fighter of the other side out ahead, a little to one side, flying slower than in battle. It never
// scores (no match of its own) and drops nothing.
GameObject* TrainingCoach::SpawnDrone(float distance, float side) {
    Player3D* p = ship.Get();
    if (!p) return nullptr;
    const GameObject& s = p->Object();
    // The sideways offset is a fraction of the distance, negative for left: 260 with 0.25 puts the
    // drone 65 to the right, 300 with -0.3 puts it 90 to the left.
    const Vec3 at = s.Position() + s.Forward() * distance + s.Right() * (distance * side) + Vec3(0, 15.0f, 0);
    GameObject* o = PlaceUnit(lib.fighter, 1, at, Scenery::Facing(at, s.Position()));
    if (AIUnit* unit = o ? o->GetComponent<AIUnit>() : nullptr) {
        unit->speed *= 0.6f;
        unit->droppables.clear();
    }
    return o;
}

// A rock ahead of the ship, drifting slowly across its path.
GameObject* TrainingCoach::SpawnRock() {
    Player3D* p = ship.Get();
    if (!p) return nullptr;
    const GameObject& s = p->Object();
    // Starts 25 to the left and moves right at 5 a second, so it needs about 5 seconds to cross
    // the line the ship was facing along.
    const Vec3 at = s.Position() + s.Forward() * 140.0f - s.Right() * 25.0f;
    // An asteroid as the field's, but the rock itself takes the shots it counts.
    GameObject* o = World::Get().Create("TargetRock");
    o->SetTag(Tags::Wall);
    o->SetLocalPosition(at);
    MeshPart(o, "Rock", Hulls::Asteroid(5), Palette::Rock(), Vec3(0.0f), Vec3(18.0f));
    auto& c = o->AddComponent<SphereCollider>();
    // Follows the mesh scale of 18, giving a radius of 7.74; change the two together or shots will
    // strike beside the visible rock.
    c.radius = 18.0f * 0.43f;
    Layers::Set(c, Layers::kDefault);
    auto& body = o->AddComponent<RigidBody>();
    body.mass = 500.0f;
    Layers::Set(body, Layers::kDefault);
    body.SetVelocity(s.Right() * 5.0f);
    o->AddComponent<TrainingRock>().coach = this;
    return o;
}

// --- per frame -----------------------------------------------------------------------------------

void TrainingCoach::WatchMode() {
    // Picks the mode from this frame's input. No mouse means Touch; otherwise the pad wins over
    // keys when both are used, and a frame without input keeps the last mode.
    const Input::State& in = Input::Virtual();
    InputMode seen = mode_;
    if (!in.mousePresent) {
        seen = InputMode::Touch;
    } else {
        bool pad = false;
        // Half deflection is required, so a stick resting slightly off centre does not take the
        // mode away from the keys.
        for (float a : in.joystickAxes)
            pad = pad || std::abs(a) > 0.5f;
        for (bool b : in.joystickButtonsDown)
            pad = pad || b;
        const bool keys = in.mouseX != 0.0f || in.mouseY != 0.0f || in.horizontal != 0.0f ||
                          in.vertical != 0.0f || in.fire1 || in.rightMouseDown || in.nextTargetDown;
        if (pad)
            seen = InputMode::Pad;
        else if (keys)
            seen = InputMode::Keys;
    }
    if (seen == mode_) return;
    mode_ = seen;
    // The praise and the finish stay on the card; a mode changed during the praise shows in the
    // line of the next step.
    if (TrainingView* v = View(); v && !praising_ && step_ != TrainingStep::Done)
        v->ShowStep(static_cast<int>(step_), kTrainingSteps, TrainingLine(step_, mode_));
}

void TrainingCoach::RockHit() {
    // Hits before the step or during its praise are dropped, so shots still in flight after the
    // last needed one change nothing.
    if (step_ == TrainingStep::FireAtRock && !praising_) ++hits_;
}

// Call once per frame at most: it moves the baseline, adds to the counters and may spawn a new
// drone. Without the ship no step can be completed.
bool TrainingCoach::StepDone() {
    Player3D* p = ship.Get();
    if (!p) return false;
    const GameObject& s = p->Object();
    const Vec3 forward = s.Forward();
    const Vec3 position = s.Position();
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
    // added to turned_, that would keep the look step from ever finishing.
    const float turn = std::acos(std::clamp(glm::dot(forward, lastForward_), -1.0f, 1.0f)) * kRadToDeg;
    const Vec3 moved = position - lastPosition_;
    lastForward_ = forward;
    lastPosition_ = position;
    const Weapon* weapon = p->SelectedWeaponComponent();
    switch (step_) {
        case TrainingStep::Look:
            // Adds up turning in any direction: 60 degrees left and 60 back right make the default
            // 120.
            turned_ += turn;
            return turned_ >= lookDegrees;
        case TrainingStep::Throttle:
            // Frames of backward or purely sideways motion add nothing, and flying back does not
            // take away distance already gained.
            if (glm::dot(moved, forward) > 0.0f) flown_ += glm::length(moved);
            return flown_ >= flyDistance;
        case TrainingStep::FireAtRock:
            return hits_ >= rockHits;
        case TrainingStep::SwitchWeapon:
            return p->SelectedWeapon() != startWeapon_;
        case TrainingStep::PickTarget:
            // A drone lost before it was picked is replaced, as there would be nothing left to
            // select.
            if (Gone(drone_.Get())) drone_ = SpawnDrone(260.0f, 0.25f);
            // The test of drone_ keeps an empty target from matching an empty drone reference.
            return weapon && drone_ && weapon->SelectedTarget() == drone_;
        case TrainingStep::LeadDrone:
            return Gone(drone_.Get());
        case TrainingStep::MissileLock: {
            if (Gone(drone_.Get())) {
                // Shot down by the missile fired under the lock: done; by anything else: another.
                if (sawLock_) return true;
                drone_ = SpawnDrone(300.0f, -0.3f);
                return false;
            }
            // Lock here means the missile in hand and the drone as its selected target.
            const bool locked =
                weapon && p->SelectedWeapon() == kMissile && weapon->SelectedTarget() == drone_;
            if (!locked) {
                // Forgets the count when the lock is dropped, so a missile fired at something else
                // does not complete the step.
                missilesAtStart_ = -1;
                return false;
            }
            // Stays set until the next Begin, because the drone may be gone before a drop in ammo
            // is noticed.
            sawLock_ = true;
            // The first locked frame records the ammo: with 4 then and 3 on a later locked frame,
            // 3 < 4 ends the step.
            if (missilesAtStart_ < 0) missilesAtStart_ = weapon->ammoLevel;
            return weapon->ammoLevel < missilesAtStart_;  // a missile left under the lock
        }
        case TrainingStep::Capture: {
            const GameObject* f = factory_.Get();
            const DroneBuilder* b = f ? f->GetComponent<DroneBuilder>() : nullptr;
            return b && b->myTeam == 0;
        }
        case TrainingStep::Done:
            return false;
    }
    return false;
}

void TrainingCoach::Update() {
    World& world = World::Get();
    // Done returns here too, so the step number is never raised past the end and the match is
    // ended once.
    if (world.TimeScale() == 0.0f || step_ == TrainingStep::Done) return;
    WatchMode();
    if (praising_) {
        if (world.TimeExact() < praiseEnds_) return;
        // Relies on TrainingStep being declared in flight order with Done last.
        const auto next = static_cast<TrainingStep>(static_cast<int>(step_) + 1);
        Begin(next);
        if (next == TrainingStep::Done) {
            // Stored at once: a training flown to its end stays done whatever happens next.
            Settings::SetInt(Keys::TrainingDone, 1);
            Settings::Save();
            if (Match* m = match.Get()) m->EndGame(true);
        }
        return;
    }
    if (!StepDone()) return;
    // step_ keeps the finished step until the praise ends, and the flag blocks StepDone meanwhile,
    // so each finished step emits one event. The index counts from 1: Look is 1 of 8.
    praising_ = true;
    praiseEnds_ = world.TimeExact() + praiseTime;
    Events::Emit(EventNames::TrainingStep, {{"step", kStepNames[static_cast<int>(step_)]},
                                            {"index", static_cast<int>(step_) + 1},
                                            {"of", kTrainingSteps}});
    if (TrainingView* v = View()) v->ShowPraise();
}

// --- the rock ------------------------------------------------------------------------------------

void TrainingRock::OnTriggerEnter(GameObject& other) {
    const Shot* shot = other.GetComponent<Shot>();
    // A shot already being destroyed is skipped, so a further contact with it neither counts again
    // nor makes a second explosion.
    if (!shot || other.IsDestroying()) return;
    if (TrainingCoach* c = coach.Get(); c && shot->isPlayerShot) c->RockHit();
    // Absorbed as every rock absorbs a shot.
    World::Get().Instantiate(shot->shotExplosion, other.Position(), other.Rotation());
    World::Get().Destroy(&other);
}

void TrainingRock::OnCollisionEnter(GameObject& other) {
    // Solid contacts follow the same path, so a shot counts whichever way the physics reports it.
    OnTriggerEnter(other);
}

}  // namespace qd
