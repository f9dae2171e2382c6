// The render scale: the share of the screen's pixels (each way) that the 3D view is drawn with, the
// GUI staying at full resolution. A dense phone screen drawn at its full density costs its GPU two to
// three times a desktop's frame for detail the eye hardly sees, so the scale follows the screen's
// density and the measured frame time; the player may fix it instead (a stored setting, which the
// game hands in as a source). On a screen of density 1 (a desktop) the automatic scale is always 1.
#pragma once

#include <array>
#include <functional>

namespace qd {

/// Chooses the scale frame by frame. Automatic: it starts where the screen has 1.75 device pixels per
/// layout pixel, never goes below 1 per layout pixel nor above 1, steps down when the median of the
/// last frames is slower than a 45 Hz frame and back up after a long run of frames faster than a
/// 55 Hz one (waiting longer each time a step up had to be taken back). Plain value; no allocation.
class RenderScaleChooser {
  public:
    static constexpr float kStartDensity = 1.75f;  // device pixels per layout pixel at the start
    static constexpr float kFloorDensity = 1.0f;   // and at the lowest automatic scale
    static constexpr double kSlowFrame = 1.0 / 45.0;
    static constexpr double kFastFrame = 1.0 / 55.0;
    static constexpr int kWindow = 20;     // frames per judgement
    static constexpr double kStall = 0.5;  // a frame this long (a load, a hidden page) is not judged

    /// The player's choice: 0 (or less) for automatic, else the scale itself (clamped to 0.25..1).
    void SetFixed(float fixed);
    /// The screen's device pixels per layout pixel (1 on a desktop). A new density starts the
    /// automatic scale again.
    void SetDensity(float density);
    /// One frame's real time in seconds: the automatic scale may change for the next frame.
    void Frame(double seconds);
    /// The scale to draw the next frame with, 0.25..1.
    float Scale() const;
    bool Automatic() const { return fixed_ <= 0.0f; }
    /// The automatic scale's bounds for the density.
    float Floor() const;
    float Start() const;

  private:
    float fixed_ = 0.0f;
    float density_ = 1.0f;
    float automatic_ = 1.0f;
    std::array<double, kWindow> frames_{};
    int count_ = 0;
    int fastWindows_ = 0;
    int fastWindowsToRise_ = 4;
    bool justRose_ = false;
};

namespace RenderScale {

/// The player's stored choice (0 automatic, else the scale), read by the window once a frame; set by
/// the game at start-up. Must be cheap and must not change the game.
void SetSettingSource(std::function<float()> source);
/// The source's value, 0 when none is set.
float Setting();
/// The window's chooser (the scale the last frame was drawn with is its Scale()).
RenderScaleChooser& Chooser();
/// No source and a fresh chooser, as at start-up (tests, between cases).
void Reset();
bool AtStart();

}  // namespace RenderScale

}  // namespace qd
