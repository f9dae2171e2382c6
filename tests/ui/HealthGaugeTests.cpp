// The ship's health as the HUD shows it: the number beside the bar, the bar's colour by band, and
// below a quarter the pulsing red edge with one warning tone per fall.
#include <string>

#include "HudMarksSupport.h"
#include "platform/storage/Storage.h"
#include "sound/Sounds.h"
#include "ui/HealthGauge.h"
#include "ui/HudLayout.h"
#include "ui/UserInterface.h"

namespace qd::test {
namespace {

// Builds the whole HUD and, after one frame, takes the HealthGauge found on its object instead of
// adding one. If there is none, the fatal check in SetUp keeps the test body from running on a
// null pointer. Tests change health through UserInterface::UpdateHealth, so they cover the path
// from there to the gauge.
class Gauge : public HudMarksTest {
  protected:
    void SetUp() override {
        HudMarksTest::SetUp();
        hud = BuildHud()->GetComponent<UserInterface>();
        Frames(1);
        gauge = hud->Object().GetComponent<HealthGauge>();
        ASSERT_NE(gauge, nullptr);
    }
    std::string Number() const { return gauge->number->Text(); }
    UserInterface* hud = nullptr;
    HealthGauge* gauge = nullptr;
};

TEST_F(Gauge, ShowsTheNumberAndTurnsAmberBelowHalfAndRedBelowAQuarter) {
    EXPECT_EQ(Number(), "100%") << "full from the start, before any hit";
    struct Case {
        float fraction;
        const char* number;
        HealthGauge::Band band;
    };
    // The band follows the exact fraction and not the rounded number: 0.499 reads "50%" but is
    // amber, and 0.249 reads "25%" but is red, while exactly 0.5 and 0.25 stay in the higher band.
    // 0.001 reads "1%" where plain rounding would give 0, so "0%" is left for no health at all.
    const Case cases[] = {
        {1.0f, "100%", HealthGauge::Band::Healthy}, {0.5f, "50%", HealthGauge::Band::Healthy},
        {0.499f, "50%", HealthGauge::Band::Amber},  {0.28f, "28%", HealthGauge::Band::Amber},
        {0.25f, "25%", HealthGauge::Band::Amber},   {0.249f, "25%", HealthGauge::Band::Red},
        {0.001f, "1%", HealthGauge::Band::Red},     {0.0f, "0%", HealthGauge::Band::Red},
    };
    Vec4 lastColor{-1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        hud->UpdateHealth(c.fraction);
        EXPECT_EQ(Number(), c.number);
        EXPECT_EQ(gauge->CurrentBand(), c.band);
        EXPECT_EQ(gauge->fill->color, gauge->number->color) << "the number reads in the bar's colour";
        EXPECT_FLOAT_EQ(hud->healthBar->scale.x, c.fraction) << "the bar itself as before";
        if (c.band != HealthGauge::Band::Healthy) {
            EXPECT_NE(gauge->fill->color, Vec4(0.30f, 0.90f, 0.45f, 0.95f));
        }
        // After the loop this holds the red of the 0.0 row, which the healed bar must no longer
        // have.
        lastColor = gauge->fill->color;
    }
    hud->UpdateHealth(0.9f);
    EXPECT_NE(gauge->fill->color, lastColor) << "green again once healed";
}

TEST_F(Gauge, TheWarningSoundsOncePerFallBelowAQuarter) {
    // The tones are counted from here, so anything played during SetUp does not matter.
    const uint64_t before = Sounds::PlayCount(Sounds::Sound::Warning);
    struct Step {
        float fraction;
        uint64_t tones;  // warnings sounded so far
    };
    // The fall from 0.3 to 0.2 sounds the first tone, and 0.1 and 0.05 stay silent because health
    // is already below a quarter. Rising to 0.4 arms the warning again, so 0.24 sounds the second,
    // and repeating 0.24 adds none.
    const Step steps[] = {{0.6f, 0},  {0.3f, 0}, {0.2f, 1},  {0.1f, 1},
                          {0.05f, 1}, {0.4f, 1}, {0.24f, 2}, {0.24f, 2}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.fraction);
        hud->UpdateHealth(s.fraction);
        EXPECT_EQ(Sounds::PlayCount(Sounds::Sound::Warning) - before, s.tones);
    }
}

// The checks count any triangle as the edge, so they hold only while the rest of this HUD draws
// none.
TEST_F(Gauge, ThePulsingEdgeShowsOnlyBelowAQuarterWhileTheBattleRuns) {
    GuiPass();
    EXPECT_TRUE(Gui::Triangles().empty()) << "nothing at full health";
    hud->UpdateHealth(0.3f);
    GuiPass();
    EXPECT_TRUE(Gui::Triangles().empty()) << "amber is the bar's alone";
    hud->UpdateHealth(0.2f);
    GuiPass();
    EXPECT_FALSE(Gui::Triangles().empty()) << "the edge";
    // Health stays at 0.2, so the stopped game time is the only thing that can hide the edge.
    world().SetTimeScale(0.0f);
    GuiPass();
    EXPECT_TRUE(Gui::Triangles().empty()) << "not over the pause or end screen";
}

// Both boxes must use the same screen coordinates, because the number's left edge is compared with
// the bar's left edge plus its width.
TEST_F(Gauge, ItsNumberHasARectangleTheLayoutCanRead) {
    const UiRect::Box box = gauge->Bounds();
    const UiRect::Box bar = hud->healthBar->ScreenBox();
    EXPECT_GT(box.width, 0.0f);
    EXPECT_GE(box.x, bar.x + bar.width) << "right of the bar";
}

}  // namespace
}  // namespace qd::test
