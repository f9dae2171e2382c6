// The battle area: the warning shows only while the ship is outside, and an arrow points home while
// the area's centre is out of view.
#include "HudMarksSupport.h"
#include "platform/core/Screen.h"
#include "platform/gui/Gui.h"
#include "platform/gui/Ui.h"
#include "platform/render/Render.h"
#include "ui/BattleArea.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

class Area : public HudMarksTest {
  protected:
    void SetUp() override {
        HudMarksTest::SetUp();
        ship = world().Create("Ship");
        GameObject* hud = world().Create("Hud");
        label = &world().Create("Warning", hud)->AddComponent<UiLabel>();
        area = &hud->AddComponent<BattleArea>();
        area->centre = Vec3(0, 0, 0);
        area->radius = 1000.0f;
        area->ship = ship;
        area->warning = label;
    }
    size_t GuiTriangles() {
        GuiPass();
        return Gui::Triangles().size();
    }
    GameObject* ship = nullptr;
    UiLabel* label = nullptr;
    BattleArea* area = nullptr;
};

TEST_F(Area, WarnsOutsideAndPointsHomeUntilTheShipIsBack) {
    Frames(1);
    EXPECT_FALSE(area->Outside());
    EXPECT_FALSE(label->Object().ActiveSelf());
    EXPECT_EQ(label->Text(), BattleArea::kWarning);
    EXPECT_EQ(GuiTriangles(), 0u);

    // Out beyond the rim, with the camera looking away from the centre.
    ship->SetPosition(Vec3(0, 0, 1500));
    world().FindWithTag(Tags::MainCamera)->SetPosition(Vec3(0, 0, 1490));
    Frames(1);
    EXPECT_TRUE(area->Outside());
    EXPECT_TRUE(label->Object().ActiveSelf());
    EXPECT_EQ(GuiTriangles(), 2u) << "the arrow home and its outline";

    // Turned toward the centre: the warning stays, the arrow goes (the centre is in view).
    world().FindWithTag(Tags::MainCamera)->SetRotation(glm::angleAxis(glm::pi<float>(), Vec3(0, 1, 0)));
    Frames(1);
    EXPECT_TRUE(label->Object().ActiveSelf());
    EXPECT_EQ(GuiTriangles(), 0u);

    ship->SetPosition(Vec3(0, 0, 900));
    Frames(1);
    EXPECT_FALSE(area->Outside());
    EXPECT_FALSE(label->Object().ActiveSelf());
}

}  // namespace
}  // namespace qd::test
