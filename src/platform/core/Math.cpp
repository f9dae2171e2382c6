/*
 * Quaternion and vector helpers in which a vector too short to have a direction gives a fixed
 * result instead of a division by zero.
 */
#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>

namespace qd {

Quat EulerDegrees(Vec3 degrees) {
    const Vec3 r = glm::radians(degrees);
    const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    return qy * qx * qz;
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    const float len = glm::length(forward);
    // Negated so that a NaN length gives the identity too.
    if (!(len > 0.00001f)) return kIdentity;
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight along `up`: any right vector perpendicular to it will do.
        r = glm::cross(std::abs(f.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(1, 0, 0), f);
    }
    r = glm::normalize(r);
    // Up y and forward z give r = x, u = y: right-handed, as quat_cast needs.
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quat Slerp(Quat from, Quat to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // q and -q are the same rotation; a negative dot means the longer arc.
    if (glm::dot(from, to) < 0.0f) to = -to;
    return glm::normalize(glm::slerp(from, to, t));
}

Vec3 NormalizedOrZero(Vec3 v) {
    const float len = glm::length(v);
    if (len > 0.00001f) return v / len;
    return Vec3(0.0f);
}

}  // namespace qd
