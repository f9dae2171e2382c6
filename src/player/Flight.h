// The ship's flight extras beside the rules' flight: the boost tank (up to 3 s of double speed,
// refilled over 6 s), the cruise throttle of keyboard play (W/S step a kept throttle in tenths, X
// stops), the touch stick's response (a sensitivity and a curve), and the aim assist of thumbs and
// pads (a gentle pull of the nose toward the lead point of an enemy in a small cone, never through a
// rock). Each is plain state and arithmetic that the ship's update drives.
#pragma once

#include <string_view>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace qd {

/// The boost: held, it doubles the ship's speed for up to kSeconds; it refills from empty in
/// kRefillSeconds while the button is let go. Emptied, it waits for the button to be let go before it
/// boosts again, so a button held down does not stutter.
class BoostTank {
  public:
    static constexpr float kSeconds = 3.0f;
    static constexpr float kRefillSeconds = 6.0f;
    static constexpr float kSpeedFactor = 2.0f;

    /// One frame of `dt` seconds with the boost button `held`; true while boosting this frame.
    bool Step(bool held, float dt);
    bool Boosting() const { return boosting_; }
    /// What is left, 0 (empty) .. 1 (full).
    float Charge() const { return charge_; }

  private:
    float charge_ = 1.0f;
    bool boosting_ = false;
    bool waitForRelease_ = false;
};

/// The kept throttle of cruise play, 0 .. 1 in tenths: a press of up or down steps it once, and held
/// it steps on every kRepeat seconds.
class CruiseThrottle {
  public:
    static constexpr float kRepeat = 0.25f;

    /// One frame: the keys held (up, down) and whether stop went down.
    void Step(bool up, bool down, bool stop, float dt);
    float Value() const { return static_cast<float>(tenths_) / 10.0f; }
    void Set(int tenths);

  private:
    int tenths_ = 0;
    int heldSign_ = 0;       // the key held last frame: +1 up, -1 down, 0 none
    float heldTime_ = 0.0f;  // since the last step while held
};

/// The touch stick's look step for one axis: the rules' step (deflection × look sensitivity, degrees
/// per frame at 60 frames a second) shaped by the curve (|deflection| to that power, the sign kept)
/// and multiplied by the touch sensitivity. A touch sensitivity and curve of 1 are the rules' step.
float TouchLookStep(float deflection, float lookSensitivity, float touchSensitivity, float curve);

/// The stored touch sensitivity and curve, within their ranges.
float StoredTouchSensitivity();
float StoredTouchCurve();

/// The feel of a blow on the ship in the hand, by the "Vibration" setting: a light one for a light
/// hit, a long strong one for a heavy blow (`share` of the ship's full health).
void FeelBlow(float share);

/// The aim assist's reach and pull.
namespace AimAssist {
inline constexpr float kConeDegrees = 6.0f;           // half-angle about the nose within which it acts
inline constexpr float kRange = 1500.0f;              // no farther than this
inline constexpr float kPullPerSecond = 2.5f;         // share of the angle closed each second
inline constexpr float kMaxDegreesPerSecond = 25.0f;  // never faster than this

/// The turn (about the ship's own axes, as pitch-down and yaw-right degrees) that pulls the nose
/// `forward` (unit, with the ship's `right` and `up`) toward `aimPoint` from `guns` this frame, or
/// zero when the point lies outside the cone or beyond the range.
Vec2 Pull(Vec3 guns, Vec3 forward, Vec3 right, Vec3 up, Vec3 aimPoint, float dt);
/// The angle in degrees between the nose and the aim point seen from the guns.
float OffNose(Vec3 guns, Vec3 forward, Vec3 aimPoint);
}  // namespace AimAssist

}  // namespace qd
