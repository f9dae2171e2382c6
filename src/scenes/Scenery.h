// The battles' scenery: the sun's light, asteroids, suns and planets, the orbital station. Layouts
// draw from their own fixed sequence, so a battlefield looks the same in every run and building it
// never touches the game's seeded generator.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace qd::Scenery {

/// A repeatable sequence for placing scenery.
class Layout {
  public:
    explicit Layout(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    float Unit() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / 16777216.0f;
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    // The draws of a vector come in a fixed order, z then y then x (the order the desktop build has
    // always made them in), so that every compiler lays the field out alike: the order in which a
    // call's arguments are worked out is the compiler's choice.
    Vec3 InBox(Vec3 halfSize) {
        const float z = Range(-halfSize.z, halfSize.z);
        const float y = Range(-halfSize.y, halfSize.y);
        const float x = Range(-halfSize.x, halfSize.x);
        return Vec3(x, y, z);
    }
    /// Three angles of 0 to 360 degrees, drawn in the same order.
    Vec3 Angles() {
        const float z = Range(0.0f, 360.0f);
        const float y = Range(0.0f, 360.0f);
        const float x = Range(0.0f, 360.0f);
        return Vec3(x, y, z);
    }

  private:
    uint32_t state_;
};

/// The scene's light, shining along `direction`.
GameObject* AddSunlight(Vec3 direction, Vec3 color, float intensity, Vec3 ambient);
/// A rock of diameter `size`, tagged "Wall", that stops shots.
GameObject* AddAsteroid(Vec3 position, float size, int variant, Quat rotation);
/// A glowing star that wrecks what touches it.
GameObject* AddSun(Vec3 position, float diameter);
/// A planet with a thin atmosphere; its surface wrecks what touches it.
GameObject* AddPlanet(Vec3 center, float diameter);
/// The orbital platform: hub, turning ring, solar wings and radar dishes. Neutral scenery.
GameObject* AddStation(Vec3 position);

/// A rotation facing from `from` toward `to` across the horizontal plane.
Quat Facing(Vec3 from, Vec3 to);

}  // namespace qd::Scenery
