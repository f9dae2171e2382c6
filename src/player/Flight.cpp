/*
 * Turns keys, stick deflections, blows and aim points into the numbers that drive the ship and its
 * feedback. BoostTank and CruiseThrottle carry state between frames and need one Step per frame
 * with that frame's seconds; the other functions keep none. The touch settings are held to their
 * ranges as they are read, and Pull leaves its cone test to OffNose.
 */
#include "player/Flight.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"
#include "world/Vocabulary.h"

namespace qd {

bool BoostTank::Step(bool held, float dt) {
    // Refilling needs the button up, so a tank emptied under a held button neither drains nor
    // refills until release.
    if (!held) waitForRelease_ = false;
    const bool wanted = held && !waitForRelease_ && charge_ > 0.0f;
    boosting_ = wanted;
    if (boosting_) {
        charge_ = std::max(0.0f, charge_ - dt / kSeconds);
        if (charge_ <= 0.0f) waitForRelease_ = true;
    } else if (!held) {
        charge_ = std::min(1.0f, charge_ + dt / kRefillSeconds);
    }
    return boosting_;
}

void CruiseThrottle::Set(int tenths) {
    tenths_ = std::clamp(tenths, 0, 10);
}

void CruiseThrottle::Step(bool up, bool down, bool stop, float dt) {
    if (stop) {
        tenths_ = 0;
        heldSign_ = 0;
        return;
    }
    const int sign = up == down ? 0 : up ? 1 : -1;
    if (sign == 0) {
        heldSign_ = 0;
        return;
    }
    // A new press or a change of direction steps at once; holding it for 0.6 s adds two more
    // steps, at 0.25 s and 0.5 s.
    if (sign != heldSign_) {
        heldSign_ = sign;
        heldTime_ = 0.0f;
        Set(tenths_ + sign);
        return;
    }
    heldTime_ += dt;
    if (heldTime_ >= kRepeat) {
        heldTime_ -= kRepeat;
        Set(tenths_ + sign);
    }
}

float TouchLookStep(float deflection, float lookSensitivity, float touchSensitivity, float curve) {
    // pow of a negative base with a fractional exponent is NaN, so only the magnitude is shaped:
    // -0.5 with curve 2 gives -0.25.
    const float shaped = std::copysign(std::pow(std::abs(deflection), curve), deflection);
    return shaped * lookSensitivity * touchSensitivity;
}

float StoredTouchSensitivity() {
    return std::clamp(StoredFloat(Keys::TouchSensitivity), 1.0f, 5.0f);
}

float StoredTouchCurve() {
    return std::clamp(StoredFloat(Keys::TouchCurve), 1.0f, 3.0f);
}

void FeelBlow(float share) {
    if (StoredInt(Keys::Vibration) != 1 || !(share > 0.0f)) return;
    // A fifth of the ship's health in one blow is as heavy as it gets.
    const float strength = std::clamp(share / 0.2f, 0.25f, 1.0f);
    Input::Rumble(strength, static_cast<uint32_t>(60.0f + 240.0f * strength));
}

namespace AimAssist {

float OffNose(Vec3 guns, Vec3 forward, Vec3 aimPoint) {
    const Vec3 to = aimPoint - guns;
    const float length = glm::length(to);
    // A point on the guns has no direction; 180 keeps it outside the assist's cone.
    if (!(length > 1e-3f)) return 180.0f;
    const float c = std::clamp(glm::dot(to / length, forward), -1.0f, 1.0f);
    return glm::degrees(std::acos(c));
}

Vec2 Pull(Vec3 guns, Vec3 forward, Vec3 right, Vec3 up, Vec3 aimPoint, float dt) {
    const Vec3 to = aimPoint - guns;
    const float length = glm::length(to);
    if (!(length > 1e-3f) || length > kRange || !(dt > 0.0f)) return Vec2(0.0f);
    const float off = OffNose(guns, forward, aimPoint);
    if (off > kConeDegrees) return Vec2(0.0f);
    // The offset in the ship's own frame: right and up of the nose.
    const Vec3 dir = to / length;
    const float yaw = glm::degrees(std::atan2(glm::dot(dir, right), glm::dot(dir, forward)));
    const float pitchUp = glm::degrees(std::atan2(glm::dot(dir, up), glm::dot(dir, forward)));
    // Close a share of the gap, never faster than the cap, never past the point.
    const float share = std::min(1.0f, kPullPerSecond * dt);
    // Positive x turns the nose down, hence the minus. A point 4 degrees up at a dt of 0.02 gives
    // a share of 0.05 and a turn of -0.2 degrees.
    Vec2 turn(-pitchUp * share, yaw * share);
    const float most = kMaxDegreesPerSecond * dt;
    const float size = glm::length(turn);
    if (size > most) turn *= most / size;
    return turn;
}

}  // namespace AimAssist
}  // namespace qd
