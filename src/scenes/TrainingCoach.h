// The training flight's coach: the steps of a first flight in the asteroid field, one at a time. Each
// step says in one line what to do, in the words of the input the player is using (mouse and keys, a
// gamepad, or touch), waits until it has been done, says well done and moves on: look, fly with the
// throttle, shoot a drifting rock, switch weapons, pick a target, lead a moving drone with the pip, a
// missile lock, and wearing down and capturing a lone enemy factory. The pieces are the battles' own:
// the ship, its weapons and marks, a fighter drone, a factory. Once every step is done the match ends
// in victory and the training is stored as done; it never scores or touches the high score.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "scenes/Templates.h"
#include "ui/TrainingCard.h"
#include "world/Match.h"

namespace qd {

class Player3D;

enum class TrainingStep : uint8_t {
    Look,
    Throttle,
    FireAtRock,
    SwitchWeapon,
    PickTarget,
    LeadDrone,
    MissileLock,
    Capture,
    Done,
};
inline constexpr int kTrainingSteps = static_cast<int>(TrainingStep::Done);

/// A step's one line for an input mode.
std::string_view TrainingLine(TrainingStep step, InputMode mode);

class TrainingCoach : public Component {
  public:
    // --- set by the scene ------------------------------------------------------------------------------
    Library lib;
    Ref<Player3D> ship;
    Ref<Match> match;
    ObjectRef rock;  // the drifting target rock, brought in by its step
    ObjectRef card;  // the object whose TrainingView shows the lines

    // --- tuning ----------------------------------------------------------------------------------------
    float lookDegrees = 120.0f;  // how far to turn for the look step
    float flyDistance = 120.0f;  // how far to fly for the throttle step
    int rockHits = 3;            // shots into the rock
    float praiseTime = 1.5f;     // seconds of game time "Well done!" stays before the next step
    int factoryHealth = 12;      // shots to capture the factory

    /// Before the first frame: the first step. Must not rely on other objects' creation steps.
    void Start() override;
    /// Every frame (not at time scale 0): whether the step is done; after the praise, the next
    /// step and what it needs (a drone, the factory). Allocates nothing in a steady frame.
    void Update() override;

    /// A player's shot struck the target rock (the rock's contact handler).
    void RockHit();

    /// The step under way, and what it is about (the rock, a drone, the factory; none otherwise).
    TrainingStep Step() const { return step_; }
    GameObject* Goal() const;
    /// The weapon the step wants in hand: the index in the ship's weapons, -1 for any.
    int WantedWeapon() const;
    InputMode Mode() const { return mode_; }

  private:
    bool StepDone();
    void Begin(TrainingStep step);
    void WatchMode();
    GameObject* SpawnDrone(float distance, float side);
    GameObject* SpawnRock();
    TrainingView* View() const;

    TrainingStep step_ = TrainingStep::Look;
    InputMode mode_ = InputMode::Keys;
    bool praising_ = false;
    double praiseEnds_ = 0.0;
    float turned_ = 0.0f;
    float flown_ = 0.0f;
    int hits_ = 0;
    int startWeapon_ = 0;
    int missilesAtStart_ = 0;
    bool sawLock_ = false;
    Vec3 lastForward_{0.0f, 0.0f, 1.0f};
    Vec3 lastPosition_{0.0f};
    ObjectRef drone_;
    ObjectRef factory_;
};

/// The target rock: absorbs every shot that strikes it, as the field's rocks do, and counts the
/// player's for the coach.
class TrainingRock : public Component {
  public:
    Ref<TrainingCoach> coach;
    /// After the physics step, when a shot enters: tells the coach of the player's and destroys the
    /// shot with its impact effect. Touches nothing else.
    void OnTriggerEnter(GameObject& other) override;
    void OnCollisionEnter(GameObject& other) override;
};

}  // namespace qd
