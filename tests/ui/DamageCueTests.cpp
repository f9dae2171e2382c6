// What the player sees of a hit: the wedge points the way the blow came from on screen (also from
// behind), fades, and a heavy blow flashes and shakes the camera unless "Camera shake" is off.
#include "HudMarksSupport.h"
#include "platform/storage/Storage.h"
#include "ui/DamageCue.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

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
    const Case cases[] = {
        {"right", Vec3(1, 0, 0), Vec2(1, 0)},
        {"left and a little ahead", Vec3(-1, 0, 0.3f), Vec2(-1, 0)},
        {"above", Vec3(0, 1, 0), Vec2(0, -1)},
        {"straight behind", Vec3(0, 0, -1), Vec2(0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        cue->Hit(c.from, 0.01f);
        GuiPass();
        ASSERT_TRUE(cue->Showing());
        EXPECT_NEAR(cue->ScreenDirection().x, c.direction.x, 0.05f);
        EXPECT_NEAR(cue->ScreenDirection().y, c.direction.y, 0.05f);
        EXPECT_FALSE(Gui::Triangles().empty());
    }
    EXPECT_FALSE(cue->Flashing()) << "light blows do not flash";
    EXPECT_EQ(shaken, 0.0f);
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
    shaken = 0.0f;
    cue->Hit(Vec3(1, 0, 0), 0.2f);
    EXPECT_TRUE(cue->Flashing());
    EXPECT_EQ(shaken, 0.0f);
    Settings::SetInt(Keys::CameraShake, 1);
}

}  // namespace
}  // namespace qd::test
