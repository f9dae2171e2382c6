// The render scale's choice: from the screen's density and the frame time, or fixed by the player.
#include <gtest/gtest.h>

#include <limits>

#include "TestSupport.h"
#include "platform/render/RenderScale.h"

namespace qd {
namespace {

using Chooser = RenderScaleChooser;

/// Feeds `frames` frames of `seconds` each.
void Feed(Chooser& c, double seconds, int frames) {
    for (int i = 0; i < frames; ++i)
        c.Frame(seconds);
}

TEST(RenderScale, ADesktopScreenIsAlwaysDrawnAtFullScale) {
    // Density 1 (or nonsense): automatic means 1, however slow the frames.
    for (const float density : {1.0f, 0.5f, 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(density);
        Chooser c;
        c.SetDensity(density);
        Feed(c, 0.2, 200);
        EXPECT_EQ(c.Scale(), 1.0f);
        EXPECT_EQ(c.Floor(), 1.0f);
    }
}

TEST(RenderScale, ADenseScreenStartsFromItsDensityAndKeepsWithinItsBounds) {
    struct Case {
        float density, start, floor;
    };
    for (const Case k : {Case{2.625f, 1.75f / 2.625f, 1.0f / 2.625f}, Case{1.5f, 1.0f, 1.0f / 1.5f},
                         Case{2.0f, 0.875f, 0.5f}, Case{6.0f, 1.75f / 6.0f, 0.25f}}) {
        SCOPED_TRACE(k.density);
        Chooser c;
        c.SetDensity(k.density);
        EXPECT_FLOAT_EQ(c.Scale(), k.start);
        EXPECT_FLOAT_EQ(c.Floor(), k.floor);
        Feed(c, 0.2, 400);  // very slow frames: down to the floor, never past it
        EXPECT_FLOAT_EQ(c.Scale(), k.floor);
        Feed(c, 0.005, 4000);  // very fast ones: back up to the full density, never past it
        EXPECT_FLOAT_EQ(c.Scale(), 1.0f);
    }
}

TEST(RenderScale, SlowFramesStepDownAtOnceAndFastOnesUpOnlyAfterAWhile) {
    Chooser c;
    c.SetDensity(2.625f);
    const float start = c.Scale();
    Feed(c, 1.0 / 30.0, Chooser::kWindow - 1);
    EXPECT_EQ(c.Scale(), start) << "judged before a whole window of frames";
    c.Frame(1.0 / 30.0);
    const float lower = c.Scale();
    EXPECT_LT(lower, start);
    EXPECT_GE(lower, start * 0.6f);
    // Frames at 60 Hz, faster than the line: three windows are not yet enough to rise, four are.
    Feed(c, 1.0 / 60.0, Chooser::kWindow * 3);
    EXPECT_EQ(c.Scale(), lower);
    Feed(c, 1.0 / 60.0, Chooser::kWindow);
    EXPECT_GT(c.Scale(), lower);
    // Frames between the two lines keep the scale as it is.
    const float held = c.Scale();
    Feed(c, 1.0 / 50.0, Chooser::kWindow * 20);
    EXPECT_EQ(c.Scale(), held);
}

TEST(RenderScale, AStepUpTakenBackWaitsLongerNextTime) {
    Chooser c;
    c.SetDensity(2.625f);
    Feed(c, 1.0 / 30.0, Chooser::kWindow);      // down once
    Feed(c, 1.0 / 60.0, Chooser::kWindow * 4);  // up
    Feed(c, 1.0 / 30.0, Chooser::kWindow);      // too slow again: down, and the next rise waits twice as long
    const float lower = c.Scale();
    Feed(c, 1.0 / 60.0, Chooser::kWindow * 7);
    EXPECT_EQ(c.Scale(), lower);
    Feed(c, 1.0 / 60.0, Chooser::kWindow);
    EXPECT_GT(c.Scale(), lower);
}

TEST(RenderScale, MedianFramesJudgeAndStallsAreLeftOut) {
    Chooser c;
    c.SetDensity(2.625f);
    const float start = c.Scale();
    // A few slow frames in a window of fast ones (a hitch) do not lower the scale; stalls (a scene's
    // load, a hidden page) are not frames at all.
    for (int i = 0; i < Chooser::kWindow * 3; ++i)
        c.Frame(i % 5 == 0 ? 0.08 : 1.0 / 50.0);
    Feed(c, 2.0, Chooser::kWindow * 3);
    EXPECT_EQ(c.Scale(), start);
}

TEST(RenderScale, TheSettingFixesTheScaleAndZeroGivesTheChoiceBack) {
    struct Case {
        float setting, scale;
    };
    Chooser c;
    c.SetDensity(2.625f);
    const float start = c.Scale();
    for (const Case k :
         {Case{0.5f, 0.5f}, Case{1.0f, 1.0f}, Case{0.1f, 0.25f}, Case{3.0f, 1.0f},
          Case{std::numeric_limits<float>::infinity(), start}, Case{0.0f, start}, Case{-1.0f, start}}) {
        SCOPED_TRACE(k.setting);
        c.SetFixed(k.setting);
        EXPECT_FLOAT_EQ(c.Scale(), k.scale);
        Feed(c, 0.2, Chooser::kWindow * 3);  // slow frames move only the automatic scale
        if (c.Automatic()) {
            EXPECT_LT(c.Scale(), start);
            c = Chooser{};
            c.SetDensity(2.625f);
        } else {
            EXPECT_FLOAT_EQ(c.Scale(), k.scale);
        }
    }
    // The desktop: a fixed scale applies there too.
    Chooser desktop;
    desktop.SetFixed(0.5f);
    EXPECT_EQ(desktop.Scale(), 0.5f);
}

TEST(RenderScale, TheWindowReadsTheGamesSetting) {
    EXPECT_EQ(RenderScale::Setting(), 0.0f);
    RenderScale::SetSettingSource([] { return 0.75f; });
    EXPECT_EQ(RenderScale::Setting(), 0.75f);
    EXPECT_FALSE(RenderScale::AtStart());
    RenderScale::Reset();
    EXPECT_TRUE(RenderScale::AtStart());
}

}  // namespace
}  // namespace qd
