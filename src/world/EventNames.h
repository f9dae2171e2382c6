// The kinds of entry in the match's event log: the "type" each is written with. Every site that
// writes an entry names its kind by one of these.
#pragma once

#include <string_view>

namespace qd::EventNames {

inline constexpr std::string_view SceneLoaded = "scene_loaded";                // a scene was built
inline constexpr std::string_view UnitLaunched = "unit_launched";              // a factory sent a unit out
inline constexpr std::string_view UnitDestroyed = "unit_destroyed";            // an AI unit is gone
inline constexpr std::string_view HardpointDestroyed = "hardpoint_destroyed";  // a structure's gun is gone
inline constexpr std::string_view BuilderCaptured = "builder_captured";        // a factory changed sides
inline constexpr std::string_view PickupTaken = "pickup_taken";                // the ship took a pickup
inline constexpr std::string_view PlayerDamaged = "player_damaged";            // a blow reached the ship
inline constexpr std::string_view PlayerDestroyed = "player_destroyed";        // and emptied it
inline constexpr std::string_view ScoreChanged = "score_changed";              // the player's score moved
inline constexpr std::string_view MatchEnded = "match_ended";                  // victory or defeat
inline constexpr std::string_view Paused = "paused";                           // the pause menu came up
inline constexpr std::string_view Resumed = "resumed";                         // a paused match went on
inline constexpr std::string_view Boost = "boost";                 // the ship's boost began or ended
inline constexpr std::string_view TrainingStep = "training_step";  // a training step was done

}  // namespace qd::EventNames
