// First-order intercept: the lead point for a straight shot at constant speed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "world/Intercept.h"

namespace qd {
namespace {

struct InterceptCase {
    const char* name;
    Vec3 shooterVelocity;
    Vec3 targetVelocity;
    float expectedTime;
    Vec3 expectedAim;
};

// Shooter at the origin, shot speed 20, target at (100, 0, 0).
const InterceptCase kCases[] = {
    {"crossing", {0, 0, 0}, {0, 10, 0}, 5.7735f, {100, 57.735f, 0}},
    {"faster closing takes the smaller root", {0, 0, 0}, {-25, 0, 0}, 2.2222f, {44.444f, 0, 0}},
    {"as fast closing head on", {0, 0, 0}, {-20, 0, 0}, 2.5f, {50, 0, 0}},
    {"as fast receding", {0, 0, 0}, {20, 0, 0}, 0.0f, {100, 0, 0}},
    {"faster receding", {0, 0, 0}, {30, 0, 0}, 0.0f, {100, 0, 0}},
    {"negative discriminant", {0, 0, 0}, {0, 30, 0}, 0.0f, {100, 0, 0}},
    {"barely moving", {0, 0, 0}, {0, 0.01f, 0}, 0.0f, {100, 0, 0}},
    {"moving together", {5, 0, 0}, {5, 0, 0}, 0.0f, {100, 0, 0}},
    {"slower receding", {0, 0, 0}, {10, 0, 0}, 10.0f, {200, 0, 0}},
    {"shooter velocity is subtracted", {0, -10, 0}, {0, 0, 0}, 5.7735f, {100, 57.735f, 0}},
};

TEST(InterceptTest, TableOfCases) {
    const Vec3 shooter(0.0f), target(100.0f, 0.0f, 0.0f);
    for (const InterceptCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Vec3 rv = c.targetVelocity - c.shooterVelocity;
        EXPECT_NEAR(Helper::FirstOrderInterceptTime(20.0f, target - shooter, rv), c.expectedTime, 1e-3f);
        const Vec3 aim =
            Helper::FirstOrderIntercept(shooter, c.shooterVelocity, 20.0f, target, c.targetVelocity);
        EXPECT_NEAR(aim.x, c.expectedAim.x, 2e-3f);
        EXPECT_NEAR(aim.y, c.expectedAim.y, 2e-3f);
        EXPECT_NEAR(aim.z, c.expectedAim.z, 2e-3f);
    }
}

TEST(InterceptTest, TheAimPointIsReachedByTheShotInTheInterceptTime) {
    const Vec3 shooter(3, -2, 7), target(40, 25, -60), tv(-4, 6, 9);
    const float speed = 35.0f;
    const float t = Helper::FirstOrderInterceptTime(speed, target - shooter, tv);
    ASSERT_GT(t, 0.0f);
    const Vec3 aim = Helper::FirstOrderIntercept(shooter, Vec3(0.0f), speed, target, tv);
    EXPECT_NEAR(glm::length(aim - shooter), speed * t, 1e-2f);
    EXPECT_NEAR(glm::length(aim - (target + tv * t)), 0.0f, 1e-3f);
}

TEST(InterceptTest, DegenerateInputsGiveZeroTimeAndNeverNaN) {
    // A target sitting on the shooter with a shot as fast as the target: 0 / 0 in the linear case.
    EXPECT_EQ(Helper::FirstOrderInterceptTime(20.0f, Vec3(0.0f), Vec3(20, 0, 0)), 0.0f);
    // A zero shot speed against a moving target: the target is aimed at where it is... or ahead.
    const float t = Helper::FirstOrderInterceptTime(0.0f, Vec3(100, 0, 0), Vec3(0, 10, 0));
    EXPECT_FALSE(std::isnan(t));
    EXPECT_GE(t, 0.0f);
    // Never negative, whatever the geometry.
    for (float vx = -50.0f; vx <= 50.0f; vx += 2.5f) {
        EXPECT_GE(Helper::FirstOrderInterceptTime(20.0f, Vec3(100, 0, 0), Vec3(vx, 3, 0)), 0.0f) << vx;
    }
}

}  // namespace
}  // namespace qd
