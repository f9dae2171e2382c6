// Vectors, rotations and the few rotation helpers the game leans on.
// World space: x right, y up, z forward. Euler angles are degrees: +x pitches the nose down,
// +y turns it right, +z rolls the top to the left; a rotation from (x, y, z) turns by z first,
// then x, then y (so q = qy * qx * qz).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace qd {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kWorldUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
inline const Quat kIdentity{1.0f, 0.0f, 0.0f, 0.0f};

/// Rotation from Euler angles in degrees, in the game's convention (z, then x, then y).
Quat EulerDegrees(Vec3 degrees);

/// Rotation whose forward (+z) axis points along `forward`, with `up` as near up as it can be.
/// A zero or near-zero forward gives the identity; a forward parallel to `up` picks another up.
Quat LookRotation(Vec3 forward, Vec3 up = kWorldUp);

/// Spherical interpolation along the shorter arc; t is clamped to 0..1.
Quat Slerp(Quat from, Quat to, float t);

/// `v` divided by its length when that is greater than 0.00001, else the zero vector.
Vec3 NormalizedOrZero(Vec3 v);

}  // namespace qd
