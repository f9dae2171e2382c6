#include "platform/render/RenderScale.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Renderer.h"

namespace qd {

namespace {

// The factor of one step down or up. A step down goes further the slower the frames are (the
// scene's cost goes with its pixels, the square of the scale), but never below this factor at once.
constexpr float kStep = 0.85f;
constexpr float kLargestDrop = 0.6f;
constexpr int kLongestWait = 64;  // judgements before a step up, at the most

}  // namespace

void RenderScaleChooser::SetFixed(float fixed) {
    fixed_ = std::isfinite(fixed) ? fixed : 0.0f;
}

void RenderScaleChooser::SetDensity(float density) {
    const float d = std::isfinite(density) && density > 1.0f ? density : 1.0f;
    if (d == density_) return;
    density_ = d;
    automatic_ = Start();
    count_ = fastWindows_ = 0;
    fastWindowsToRise_ = 4;
    justRose_ = false;
}

float RenderScaleChooser::Floor() const {
    return std::clamp(kFloorDensity / density_, Renderer::kMinRenderScale, 1.0f);
}

float RenderScaleChooser::Start() const {
    return std::clamp(kStartDensity / density_, Floor(), 1.0f);
}

float RenderScaleChooser::Scale() const {
    if (!Automatic()) return std::clamp(fixed_, Renderer::kMinRenderScale, 1.0f);
    return automatic_;
}

void RenderScaleChooser::Frame(double seconds) {
    if (!Automatic() || Floor() >= 1.0f || !(seconds > 0.0) || seconds >= kStall) return;
    frames_[static_cast<size_t>(count_++)] = seconds;
    if (count_ < kWindow) return;
    count_ = 0;
    std::array<double, kWindow> sorted = frames_;
    std::nth_element(sorted.begin(), sorted.begin() + kWindow / 2, sorted.end());
    const double median = sorted[kWindow / 2];
    if (median > kSlowFrame) {
        // Too slow: fewer pixels, as many fewer as the frames are too slow. A step up taken back makes
        // the next one wait twice as long.
        const auto drop = static_cast<float>(std::sqrt(kSlowFrame / median));
        automatic_ = std::max(Floor(), automatic_ * std::clamp(drop, kLargestDrop, kStep));
        if (justRose_) fastWindowsToRise_ = std::min(kLongestWait, fastWindowsToRise_ * 2);
        fastWindows_ = 0;
        justRose_ = false;
    } else if (median < kFastFrame && automatic_ < 1.0f) {
        if (++fastWindows_ >= fastWindowsToRise_) {
            automatic_ = std::min(1.0f, automatic_ / kStep);
            fastWindows_ = 0;
            justRose_ = true;
        }
    } else {
        fastWindows_ = 0;
        justRose_ = false;
    }
}

namespace RenderScale {

namespace {

struct State {
    std::function<float()> source;
    RenderScaleChooser chooser;
};
State& S() {
    static State s;
    return s;
}

}  // namespace

void SetSettingSource(std::function<float()> source) {
    S().source = std::move(source);
}

float Setting() {
    return S().source ? S().source() : 0.0f;
}

RenderScaleChooser& Chooser() {
    return S().chooser;
}

void Reset() {
    S() = State{};
}

bool AtStart() {
    const State& s = S();
    return !s.source && s.chooser.Automatic() && s.chooser.Scale() == 1.0f && s.chooser.Floor() == 1.0f;
}

}  // namespace RenderScale

}  // namespace qd
