// The autopilot: a bot that flies the player's ship through the same input a person gives it. Once
// per frame, before the World steps, it looks at the battle as a player sees it (where the enemy
// ships are, where its own ship is and which way it points, pickups nearby) and writes only the
// virtual input state: mouse motion to turn the nose, "Vertical"/"Horizontal" to fly, "Fire1" held
// while roughly on target, and a right-mouse click now and then to change weapons. It never calls
// the ship's or the weapons' code. On a pause or end screen (time scale 0) it lets go of everything.
// In the training flight it follows the coach's steps instead, doing what each line asks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace qd {

class TrainingCoach;

class Autopilot {
  public:
    /// Recognises the player's ship and, among the objects tagged "Pickup", pickups. The defaults
    /// look for the ship's and the pickup's components; tests hand in their own.
    using Recogniser = std::function<bool(const GameObject&)>;
    Autopilot();
    Autopilot(Recogniser isShip, Recogniser isPickup);

    // Tuning.
    float fireCone = 6.0f;            // degrees off the nose within which it holds fire
    float fireRange = 900.0f;         // world units
    float maxTurnPerFrame = 3.0f;     // degrees of nose movement it asks for in one frame
    float closeRange = 60.0f;         // nearer than this it backs off instead of ramming
    float pickupRange = 300.0f;       // pickups nearer than this are worth a detour
    float retargetPeriod = 0.5f;      // seconds of game time between target choices
    float switchPeriod = 20.0f;       // mean seconds of game time between weapon changes
    float assumedShotSpeed = 300.0f;  // for leading a moving target

    /// One frame: read the world, write Input::Virtual(). Call after input events, before World::Step.
    void Frame();

    /// What it is doing (tests and the debugger).
    GameObject* Ship() const { return ship_.Get(); }
    GameObject* Target() const { return target_.Get(); }
    int SwitchesRequested() const { return switches_; }

  private:
    void FindShip();
    GameObject* NearestPickup(Vec3 from);
    void ChooseTarget(const GameObject& ship);
    void LetGo();
    void FollowTraining(const TrainingCoach& coach, const GameObject& ship);
    /// Mouse motion that turns the nose toward `goal`; the angle off the nose, in degrees.
    float TurnToward(const GameObject& ship, Vec3 goal);
    float NextRandom();  // its own generator: the game's seeded sequence stays the same with or without it

    Recogniser isShip_;
    Recogniser isPickup_;
    ObjectRef ship_;
    ObjectRef target_;
    ObjectRef coach_;  // the training flight's coach, in that scene
    Vec3 targetLastPosition_{0.0f};
    Vec3 targetVelocity_{0.0f};
    double targetSeenAt_ = -1.0;
    double nextRetarget_ = 0.0;
    double nextSwitch_ = 0.0;
    uint64_t sceneLoads_ = UINT64_MAX;
    uint64_t rng_ = 0x9E3779B97F4A7C15ull;
    int switches_ = 0;
};

}  // namespace qd
