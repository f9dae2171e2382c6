// The collision layers of the battles: shots never meet shots, effects never meet effects, and
// pickups only meet ships.
#pragma once

#include "platform/physics/Physics.h"

namespace qd::Layers {

inline constexpr int kDefault = 0;  // ships, units, builders, hard points, scenery
inline constexpr int kShots = 1;
inline constexpr int kEffects = 2;  // blasts and mines
inline constexpr int kPickups = 3;

/// Puts a body or a collider on a layer.
template <class T>
void Set(T& physicsComponent, int layer) {
    physicsComponent.layer = layer;
}

/// Tells the physics which layers meet: every layer meets the default one; shots, effects and
/// pickups meet none of their own kind nor each other. Scenes call it when they are built.
inline void Configure() {
    constexpr int kOwn[] = {kShots, kEffects, kPickups};
    for (int a : kOwn) {
        Physics::SetLayersCollide(kDefault, a, true);
        for (int b : kOwn)
            Physics::SetLayersCollide(a, b, false);
    }
}

}  // namespace qd::Layers
