#include "world/Intercept.h"

#include <cmath>

namespace qd {

Vec3 Helper::FirstOrderIntercept(Vec3 shooterPosition, Vec3 shooterVelocity, float shotSpeed,
                                 Vec3 targetPosition, Vec3 targetVelocity) {
    Vec3 targetRelativeVelocity = targetVelocity - shooterVelocity;
    float t = FirstOrderInterceptTime(shotSpeed, targetPosition - shooterPosition, targetRelativeVelocity);
    return targetPosition + t * targetRelativeVelocity;
}

float Helper::FirstOrderInterceptTime(float shotSpeed, Vec3 targetRelativePosition,
                                      Vec3 targetRelativeVelocity) {
    const Vec3 p = targetRelativePosition;
    const Vec3 v = targetRelativeVelocity;
    float velocitySquared = glm::dot(v, v);
    // A target at rest relative to the shooter is hit where it is.
    if (velocitySquared < 0.001f) return 0.0f;

    float a = velocitySquared - shotSpeed * shotSpeed;
    // Target and shot equally fast: the quadratic degenerates to a line.
    if (std::fabs(a) < 0.001f) {
        float t = glm::dot(p, p) / (-2.0f * glm::dot(p, v));
        return t > 0.0f ? t : 0.0f;  // NaN compares false and gives 0 as well
    }

    float b = 2.0f * glm::dot(p, v);
    float c = glm::dot(p, p);
    float determinant = b * b - 4.0f * a * c;
    if (determinant > 0.0f) {
        float root = std::sqrt(determinant);
        float t1 = (-b + root) / (2.0f * a);
        float t2 = (-b - root) / (2.0f * a);
        if (t1 > 0.0f) {
            if (t2 > 0.0f) return t1 < t2 ? t1 : t2;
            return t1;
        }
        return t2 > 0.0f ? t2 : 0.0f;
    }
    if (determinant < 0.0f) return 0.0f;  // no intercept exists
    float t = -b / (2.0f * a);
    return t > 0.0f ? t : 0.0f;
}

}  // namespace qd
