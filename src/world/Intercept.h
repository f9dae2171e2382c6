// First-order intercept: where to aim so that a shot flying straight at constant speed meets a
// target that keeps its velocity. Single precision throughout.
#pragma once

#include "platform/core/Math.h"

namespace qd {

class Helper {
  public:
    /// The aim point: the target's position moved along its velocity relative to the shooter for the
    /// intercept time (its present position when no intercept exists).
    static Vec3 FirstOrderIntercept(Vec3 shooterPosition, Vec3 shooterVelocity, float shotSpeed,
                                    Vec3 targetPosition, Vec3 targetVelocity);
    /// The smallest positive flight time at which a shot of `shotSpeed` meets the target; 0 when the
    /// target is at rest relative to the shooter or cannot be caught. Never negative.
    static float FirstOrderInterceptTime(float shotSpeed, Vec3 targetRelativePosition,
                                         Vec3 targetRelativeVelocity);
};

}  // namespace qd
