// Picking the player's next target by hand (the T key, a gamepad button, a tap on a bracket or a
// blip): the nearest enemies in turn, from the enemy teams' tag lists.
#pragma once

#include <span>
#include <string_view>

#include "platform/core/Object.h"

namespace qd {

/// Whether an object is something the player's weapons may take as a target (a unit, a hard point).
using TargetFilter = bool (*)(const GameObject& candidate);

/// How many of the nearest enemies the cycle goes through before it starts again at the nearest.
inline constexpr int kCycledTargets = 6;

/// The target after `current` among the `kCycledTargets` nearest objects to `from` that pass
/// `filter` on the tag lists `enemyTags`, nearer first: the nearest when `current` is not among
/// them, wrapping after the last. Nullptr when there is none. One walk over those tag lists.
GameObject* NextTarget(Vec3 from, const GameObject* current, std::span<const std::string_view> enemyTags,
                       TargetFilter filter);

}  // namespace qd
