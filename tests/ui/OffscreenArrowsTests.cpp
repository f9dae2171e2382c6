// The arrows at the screen's edge: which objects get one (enemies out of view, not the player's own
// side, not what is in view), which way each points (also for an object behind the ship), the nearest
// few only, the target's own arrow, and the triangles the GUI pass draws for them.
#include <cmath>
#include <string>

#include "HudMarksSupport.h"
#include "controls/TouchLayout.h"
#include "platform/core/Screen.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/render/Render.h"
#include "ui/OffscreenArrows.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

class Arrows : public HudMarksTest {
  protected:
    void SetUp() override {
        HudMarksTest::SetUp();
        ship = world().Create("Ship");
        GameObject* hud = world().Create("Hud");
        arrows = &hud->AddComponent<OffscreenArrows>();
        arrows->ship = ship;
        for (int t = 0; t < kTeamCount; ++t)
            arrows->teamColors[static_cast<size_t>(t)] =
                Vec4(0.1f * static_cast<float>(t + 1), 0.5f, 0.5f, 1.0f);
        arrows->currentTarget = [this] { return target.Get(); };
    }
    GameObject* Enemy(Vec3 at, int team = 1) { return TeamObject("Enemy", at, team); }
    void Pass() {
        Frames(1);
        GuiPass();
    }
    GameObject* ship = nullptr;
    OffscreenArrows* arrows = nullptr;
    ObjectRef target;
};

TEST_F(Arrows, PointTheWayToTurnAndSitAtTheEdge) {
    struct Case {
        const char* where;
        Vec3 at;
        Vec2 sign;  // the direction's sign on screen (y down): -1, 0 (about none) or 1
    };
    const Case cases[] = {
        {"far right", Vec3(100, 0, 5), Vec2(1, 0)},
        {"far left", Vec3(-100, 0, 5), Vec2(-1, 0)},
        {"high above", Vec3(0, 100, 5), Vec2(0, -1)},
        {"below", Vec3(0, -100, 5), Vec2(0, 1)},
        {"behind, to the right", Vec3(40, 0, -100), Vec2(1, 0)},
        {"behind, to the left and above", Vec3(-40, 40, -100), Vec2(-1, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        world().Reset();
        SetUp();
        Enemy(c.at);
        Pass();
        ASSERT_EQ(arrows->Arrows().size(), 1u);
        const OffscreenArrows::Arrow& a = arrows->Arrows()[0];
        for (int axis = 0; axis < 2; ++axis) {
            if (c.sign[axis] == 0.0f) {
                EXPECT_NEAR(a.direction[axis], 0.0f, 0.01f) << "axis " << axis;
            } else {
                EXPECT_GT(a.direction[axis] * c.sign[axis], 0.3f) << "axis " << axis;
            }
        }
        // On the margin's rectangle, 40 px in from the edge.
        const bool onSide = std::abs(a.at.x - 40.0f) < 0.5f || std::abs(a.at.x - 1240.0f) < 0.5f;
        const bool onTopOrBottom = std::abs(a.at.y - 40.0f) < 0.5f || std::abs(a.at.y - 680.0f) < 0.5f;
        EXPECT_TRUE(onSide || onTopOrBottom) << a.at.x << ", " << a.at.y;
    }
}

TEST_F(Arrows, OnlyEnemiesOutOfViewGetOne) {
    Enemy(Vec3(0, 0, 100));                       // in view
    Enemy(Vec3(100, 0, 5), 0);                    // the player's own side
    GameObject* hidden = Enemy(Vec3(100, 0, 5));  // out of view, but switched off
    hidden->SetActive(false);
    Pass();
    EXPECT_TRUE(arrows->Arrows().empty());
    EXPECT_TRUE(Gui::Triangles().empty());
}

TEST_F(Arrows, TheNearestFewAndTheTargetWithItsOwnArrow) {
    for (int i = 0; i < 6; ++i)
        Enemy(Vec3(-100.0f - 50.0f * static_cast<float>(i), 0, 5), 2);
    target = Enemy(Vec3(0, 0, -2000), 3);  // far behind, but the target
    Pass();
    ASSERT_EQ(arrows->Arrows().size(), OffscreenArrows::kEnemyArrows + 1);
    for (size_t i = 0; i + 1 < OffscreenArrows::kEnemyArrows; ++i) {
        EXPECT_FALSE(arrows->Arrows()[i].target);
        EXPECT_LT(arrows->Arrows()[i].distance, arrows->Arrows()[i + 1].distance) << "nearest first";
    }
    EXPECT_NEAR(arrows->Arrows()[0].distance, std::hypot(100.0f, 5.0f), 0.01f);
    const OffscreenArrows::Arrow& t = arrows->Arrows().back();
    EXPECT_TRUE(t.target);
    EXPECT_FLOAT_EQ(t.color.r, 0.4f) << "the target's team colour";
    // Each arrow is a dark outline and the arrow itself.
    EXPECT_EQ(Gui::Triangles().size(), 2 * arrows->Arrows().size());
    // Turning to face the target puts it in view: no arrow.
    ship->SetPosition(Vec3(0));
    world().FindWithTag(Tags::MainCamera)->SetRotation(glm::angleAxis(glm::pi<float>(), Vec3(0, 1, 0)));
    Pass();
    for (const OffscreenArrows::Arrow& a : arrows->Arrows())
        EXPECT_FALSE(a.target);
}

TEST_F(Arrows, KeepOffTheTouchControlsInTouchPlay) {
    Enemy(Vec3(100, -20, 5));  // far right, a little low: toward the fire button's corner
    Pass();
    ASSERT_EQ(arrows->Arrows().size(), 1u);
    const float withMouse = arrows->Arrows()[0].at.x;
    EXPECT_GT(withMouse, 1280.0f - 60.0f);

    Input::Virtual().mousePresent = false;
    Pass();
    ASSERT_EQ(arrows->Arrows().size(), 1u);
    EXPECT_LE(arrows->Arrows()[0].at.x, 1280.0f - TouchControlsReach() - 39.0f);
    EXPECT_GT(arrows->Arrows()[0].direction.x, 0.9f) << "it still points right";
    Input::Virtual().mousePresent = true;
}

}  // namespace
}  // namespace qd::test
