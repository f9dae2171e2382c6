// Floating status bars (projected through the main camera, two textured rects) and the UI health bar.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/core/Screen.h"
#include "platform/gui/Gui.h"
#include "platform/gui/Ui.h"
#include "platform/render/Render.h"
#include "world/StatusBar.h"

namespace qd {
namespace {

using test::WorldTest;

constexpr Vec4 kGreen{0, 1, 0, 1};
constexpr Vec4 kRed{1, 0, 0, 1};

// Shared scene for the status bar tests: an 800 by 600 screen, a tagged camera left at its default
// pose, and a unit 50 units along z. The expected rects depend on that size, with 600 used to flip
// y and (400, 300) as the centre.
class StatusBarTest : public WorldTest {
  protected:
    void SetUp() override {
        // The base set-up runs first because the lines after it already create objects through
        // world().
        WorldTest::SetUp();
        Screen::SetSize(800, 600);
        cameraObject = world().Create("Camera");
        cameraObject->SetTag("MainCamera");
        camera = &cameraObject->AddComponent<Camera>();
        unit = world().Create("Unit");
        unit->SetPosition(Vec3(3, 2, 50));
    }
    // Draws the bar as a GUI pass would and returns the two rects.
    std::vector<Gui::DrawRecord> Draw(const StatusBar& bar) {
        // Starting a new pass drops the records of the previous one, so repeated calls in one test
        // still yield two draws each.
        Gui::BeginPass();
        bar.Display();
        return Gui::Draws();
    }
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    GameObject* unit = nullptr;
};

// The tolerance absorbs float rounding from the projection, which a direct equality check would
// trip over.
void ExpectRect(const GuiRect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

TEST_F(StatusBarTest, TexturesAreTwoByTwoInTheirColours) {
    StatusBar bar(unit, 0.0f, kGreen, kRed);
    // Going through pointers checks the bar's own textures rather than copies.
    for (const Texture2D* t : {&bar.BarTexture(), &bar.BarContrast()}) {
        EXPECT_EQ(t->Width(), 2);
        EXPECT_EQ(t->Height(), 2);
    }
    for (int x = 0; x < 2; ++x) {
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(bar.BarTexture().GetPixel(x, y), kGreen);
            EXPECT_EQ(bar.BarContrast().GetPixel(x, y), kRed);
        }
    }
    EXPECT_EQ(bar.Status(), 100.0f);
    EXPECT_EQ(bar.Length(), 40.0f);
    EXPECT_EQ(bar.Thickness(), 4.0f);
}

TEST_F(StatusBarTest, MissingShareGrowsRedFromTheLeft) {
    struct Case {
        float status;
        float redWidth;
    };
    // Red width is (100 - status) / 100 of the 40 pixel length: 75 gives 0.25 * 40 = 10. The share
    // is not clamped, so -50 gives 1.5 * 40 = 60, wider than the bar itself.
    const Case cases[] = {{100, 0}, {75, 10}, {50, 20}, {25, 30}, {0, 40}, {-50, 60}};
    StatusBar bar(unit, 0.0f, kGreen, kRed);
    // One projection serves all cases, since neither the unit nor the camera moves inside the
    // loop.
    const Vec3 p = camera->WorldToScreenPoint(unit->Position());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        bar.UpdateStatus(c.status);
        auto draws = Draw(bar);
        // Stops the test before the indexing below if a rect is missing.
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].texture, &bar.BarTexture());
        // Order matters: the contrast rect comes second, so it covers the left part of the
        // full-length bar.
        EXPECT_EQ(draws[1].texture, &bar.BarContrast());
        // The bar is centred horizontally, hence half of 40 off x. Screen points count y from the
        // bottom and GUI rects from the top, hence 600 - p.y.
        ExpectRect(draws[0].rect, p.x - 20.0f, 600.0f - p.y, 40.0f, 4.0f);
        ExpectRect(draws[1].rect, p.x - 20.0f, 600.0f - p.y, c.redWidth, 4.0f);
    }
}

TEST_F(StatusBarTest, VerticalOffsetRaisesTheBarByHalfOfIt) {
    StatusBar bar(unit, 30.0f, kGreen, kRed);
    const Vec3 p = camera->WorldToScreenPoint(unit->Position());
    auto draws = Draw(bar);
    ASSERT_EQ(draws.size(), 2u);
    // GUI y grows downwards, so raising the bar subtracts: an offset of 30 moves it up 15 pixels.
    ExpectRect(draws[0].rect, p.x - 20.0f, 600.0f - p.y - 15.0f, 40.0f, 4.0f);
}

TEST_F(StatusBarTest, FollowsItsObjectAndTheCameraOnEveryDraw) {
    StatusBar bar(unit, 0.0f, kGreen, kRed);
    // Straight ahead of the camera the bar is centred on the screen.
    unit->SetPosition(Vec3(0, 0, 50));
    ExpectRect(Draw(bar)[0].rect, 400.0f - 20.0f, 300.0f, 40.0f, 4.0f);

    unit->SetPosition(Vec3(10, -5, 50));
    Vec3 p = camera->WorldToScreenPoint(unit->Position());
    // Guards the premise that the unit now projects right of and below the centre, so a bar stuck
    // at its old place would fail the next check.
    ASSERT_GT(p.x, 400.0f);
    ASSERT_LT(p.y, 300.0f);
    ExpectRect(Draw(bar)[0].rect, p.x - 20.0f, 600.0f - p.y, 40.0f, 4.0f);

    // Matching the unit's x and y puts it straight ahead again, so the bar returns to the centre
    // although only the camera moved.
    cameraObject->SetPosition(Vec3(10, -5, 0));
    ExpectRect(Draw(bar)[0].rect, 400.0f - 20.0f, 300.0f, 40.0f, 4.0f);

    cameraObject->SetRotation(EulerDegrees(Vec3(0, 10, 0)));
    p = camera->WorldToScreenPoint(unit->Position());
    EXPECT_LT(p.x, 400.0f);  // turning right moves the object left on screen
    ExpectRect(Draw(bar)[0].rect, p.x - 20.0f, 600.0f - p.y, 40.0f, 4.0f);
}

TEST_F(StatusBarTest, NothingIsDrawnWithoutACameraOrObject) {
    StatusBar bar(unit, 0.0f, kGreen, kRed);
    world().Destroy(cameraObject);
    // Destruction is completed here, so cameraObject and camera must not be used afterwards.
    world().FlushDestroyed();
    EXPECT_TRUE(Draw(bar).empty());
}

class HealthBarTest : public WorldTest {};

TEST_F(HealthBarTest, ScalesTheRectHorizontallyClampedToZeroOne) {
    GameObject* o = world().Create("Bar");
    UiRect& rect = o->AddComponent<UiRect>();
    // The y scale of 0.5 differs from every expected x, so a bar that scaled both axes would be
    // caught.
    rect.scale = Vec2(1.0f, 0.5f);
    HealthBar& bar = o->AddComponent<HealthBar>();
    bar.colorScale = &rect;
    const std::pair<float, float> cases[] = {
        {0.25f, 0.25f}, {-1.0f, 0.0f}, {3.0f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    // Inputs outside 0 to 1 land on the nearest bound: -1 becomes 0 and 3 becomes 1.
    for (auto [in, out] : cases) {
        bar.UpdateBar(in);
        EXPECT_EQ(rect.scale.x, out) << in;
        EXPECT_EQ(rect.scale.y, 0.5f);
    }
}

TEST_F(HealthBarTest, ScalesOnlyTheRectItIsGivenAndNothingOnceThatIsGone) {
    GameObject* o = world().Create("Bar");
    UiRect& own = o->AddComponent<UiRect>();  // on the bar's object, but not the one it was given
    HealthBar& bar = o->AddComponent<HealthBar>();
    // Lets a frame pass first, so a bar that adopted a neighbouring rect while starting up would
    // show it in the next check.
    Frames(1);
    bar.UpdateBar(0.5f);
    EXPECT_EQ(own.scale.x, 1.0f) << "no rect given: nothing is scaled";

    GameObject* fill = world().Create("Fill");
    UiRect& given = fill->AddComponent<UiRect>();
    bar.colorScale = &given;
    bar.UpdateBar(0.5f);
    EXPECT_EQ(given.scale.x, 0.5f);
    EXPECT_EQ(own.scale.x, 1.0f);

    world().Destroy(fill);
    world().FlushDestroyed();
    // The reference tests false once its rect is destroyed, although nobody reset it by hand.
    EXPECT_FALSE(bar.colorScale);
    bar.UpdateBar(0.25f);  // the given rect is gone: nothing to scale, nothing freed is touched
    EXPECT_EQ(own.scale.x, 1.0f);
}

}  // namespace
}  // namespace qd
