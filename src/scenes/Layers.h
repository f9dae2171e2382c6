// The collision layers of the battles: shots never meet shots, effects never meet effects, and
// pickups only meet ships.
#pragma once

#include "platform/Physics.h"

namespace qd::Layers {

inline constexpr int kDefault = 0;  // ships, units, builders, hard points, scenery
inline constexpr int kShots = 1;
inline constexpr int kEffects = 2;  // blasts and mines
inline constexpr int kPickups = 3;

/// Puts a body or a collider on a layer.
template <class T>
void Set(T& physicsComponent, int layer) {
    if constexpr (requires { physicsComponent.layer = layer; }) physicsComponent.layer = layer;
}

}  // namespace qd::Layers
