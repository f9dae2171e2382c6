// What the player sees of a hit: the wedge points the way the blow came from on screen (also from
// behind), fades, and a heavy blow flashes and shakes the camera unless "Camera shake" is off.
#include "HudMarksSupport.h"
#include "platform/storage/Storage.h"
#include "ui/DamageCue.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// Puts a DamageCue in the world and records the strength it passes to `shake`, where 0 means that
// no shake has been asked for. `dir` is a member, so its folder is removed only after TearDown has
// reset the data folder's path.
class Cue : public HudMarksTest {
  protected:
    void SetUp() override {
        HudMarksTest::SetUp();
        DataFolder::SetPath(dir.Path());
        cue = &world().Create("Hud")->AddComponent<DamageCue>();
        cue->shake = [this](float s) { shaken = s; };
        Frames(1);
    }
    TempDir dir;
    DamageCue* cue = nullptr;
    float shaken = 0.0f;
};

TEST_F(Cue, PointsTheWayTheBlowCameFrom) {
    struct Case {
        const char* where;
        Vec3 from;
        Vec2 direction;  // on screen, y down
    };
    // The forward part drops out of the screen direction: (-1, 0, 0.3) still gives (-1, 0). Up
    // turns into (0, -1) because y runs down the screen, and a blow from straight behind, which
    // has no sideways part, points down.
    const Case cases[] = {
        {"right", Vec3(1, 0, 0), Vec2(1, 0)},
        {"left and a little ahead", Vec3(-1, 0, 0.3f), Vec2(-1, 0)},
        {"above", Vec3(0, 1, 0), Vec2(0, -1)},
        {"straight behind", Vec3(0, 0, -1), Vec2(0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // A share of 0.01 is too light to flash or shake, which the checks after the loop rely on.
        cue->Hit(c.from, 0.01f);
        GuiPass();
        ASSERT_TRUE(cue->Showing());
        EXPECT_NEAR(cue->ScreenDirection().x, c.direction.x, 0.05f);
        EXPECT_NEAR(cue->ScreenDirection().y, c.direction.y, 0.05f);
        EXPECT_FALSE(Gui::Triangles().empty());
    }
    EXPECT_FALSE(cue->Flashing()) << "light blows do not flash";
    EXPECT_EQ(shaken, 0.0f);
    // The time runs from the last hit; 0.1 s past kShown the wedge must be gone and the pass must
    // draw no triangles.
    RunUntil(world().TimeExact() + DamageCue::kShown + 0.1);
    GuiPass();
    EXPECT_FALSE(cue->Showing());
    EXPECT_TRUE(Gui::Triangles().empty());
}

TEST_F(Cue, HeavyBlowsFlashAndShakeUnlessShakeIsOff) {
    cue->Hit(Vec3(1, 0, 0), 0.2f);
    EXPECT_TRUE(cue->Flashing());
    EXPECT_GT(shaken, 0.0f);

    Settings::SetInt(Keys::CameraShake, 0);
    // Clears the strength left by the first blow, so that 0 at the end shows the second one asked
    // for no shake. The setting governs the shake alone: the flash is still expected.
    shaken = 0.0f;
    cue->Hit(Vec3(1, 0, 0), 0.2f);
    EXPECT_TRUE(cue->Flashing());
    EXPECT_EQ(shaken, 0.0f);
    Settings::SetInt(Keys::CameraShake, 1);
}

TEST_F(Cue, EveryBlowOfTwoPercentFlashesTheWedgeAndOnlyAHeavyOneTheScreen) {
    struct Case {
        float share;
        bool wedgeFlash;
        bool screenFlash;
    };
    // The rows sit on both sides of each limit: 0.019 does not flash the wedge and 0.02 does,
    // while 0.05 leaves the screen alone and 0.06 flashes it.
    const Case cases[] = {
        {0.002f, false, false},                        // a laser bolt on Easy: the wedge alone
        {0.019f, false, false}, {0.02f, true, false},  // 20 of 1000
        {0.05f, true, false},   {0.06f, true, true},   // heavy, as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        // Lets the previous row's cue run out first, so its flash cannot be taken for this row's.
        RunUntil(world().TimeExact() + DamageCue::kShown + 0.1);
        cue->Hit(Vec3(1, 0, 0), c.share);
        EXPECT_TRUE(cue->Showing());
        EXPECT_EQ(cue->WedgeFlashing(), c.wedgeFlash);
        EXPECT_EQ(cue->Flashing(), c.screenFlash);
        GuiPass();
        const size_t drawn = Gui::Triangles().size();
        // This wait has to stay shorter than kShown, since the wedge must still be showing once
        // its flash is over.
        RunUntil(world().TimeExact() + DamageCue::kWedgeFlashShown + 0.05);
        EXPECT_FALSE(cue->WedgeFlashing()) << "a moment only";
        EXPECT_TRUE(cue->Showing()) << "the wedge stays while it fades";
        GuiPass();
        // The triangles counted right after the hit must outnumber those left once the wedge's
        // flash ends. Rows with a screen flash are left out, as that flash could account for the
        // difference.
        if (c.wedgeFlash && !c.screenFlash) {
            EXPECT_GT(drawn, Gui::Triangles().size()) << "the flash is drawn";
        }
    }
}

}  // namespace
}  // namespace qd::test
