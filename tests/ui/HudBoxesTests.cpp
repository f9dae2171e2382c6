// The battle HUD never lies over itself: laid out at 1280 × 720 and 960 × 720 with a mouse and at
// 2340 × 1080 by touch, at HUD scale 75 %, 100 % and 150 %, with a target up close, one far off, one
// off screen, an ally under the crosshair, a fresh hit, feed lines, a message, the battle-area
// warning, the end panel and the replay bar, no two of the elements the layout pass knows overlap.
// And the pass's own rules: an edge arrow stops short of what it meets, a mark gives way, an
// element with a nudge moves past what it meets.
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ai/AIUnit.h"
#include "platform/core/Screen.h"
#include "platform/gui/Gui.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "platform/storage/Storage.h"
#include "player/Player3D.h"
#include "scenes/Scenes.h"
#include "ui/BattleArea.h"
#include "ui/Briefing.h"
#include "ui/HudBoxes.h"
#include "ui/OffscreenArrows.h"
#include "ui/ReplayOverlay.h"
#include "ui/TargetBrackets.h"
#include "ui/TargetPanel.h"
#include "ui/UserInterface.h"
#include "world/Feed.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

std::string Describe(const HudBoxes::Entry& e) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.*s (%.0f,%.0f)-(%.0f,%.0f)", static_cast<int>(e.name.size()),
                  e.name.data(), static_cast<double>(e.box.min.x), static_cast<double>(e.box.min.y),
                  static_cast<double>(e.box.max.x), static_cast<double>(e.box.max.y));
    return buf;
}

/// Every pair of the pass's entries that overlap, one line each.
std::vector<std::string> Overlaps(const HudBoxes& boxes) {
    std::vector<std::string> found;
    const auto entries = boxes.Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        for (size_t j = i + 1; j < entries.size(); ++j) {
            if (entries[i].box.Overlaps(entries[j].box))
                found.push_back(Describe(entries[i]) + " and " + Describe(entries[j]));
        }
    }
    return found;
}

/// Every entry lies on the screen.
std::vector<std::string> Outside(const HudBoxes& boxes) {
    std::vector<std::string> found;
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    for (const HudBoxes::Entry& e : boxes.Entries()) {
        // (The pause and end panel is the pause menu's own size: at the largest HUD scale on a
        // 720-pixel screen it is taller than the screen.)
        if (e.kind == HudBoxes::Kind::Cover) continue;
        if (e.box.min.x < -0.5f || e.box.min.y < -0.5f || e.box.max.x > w + 0.5f || e.box.max.y > h + 0.5f)
            found.push_back(Describe(e));
    }
    return found;
}

struct Screenful {
    const char* what;
    int width, height;
    float density;  // the window's UI scale before the HUD scale: min(w / 1280, h / 720) on a phone
    bool touch;
};

class HudLayoutTest : public WorldTest {
  protected:
    void Open(const Screenful& s, float hudScale) {
        world().Reset();
        RegisterScenes();
        Settings::SetFloat(Keys::HudScale, hudScale);
        Input::Virtual().mousePresent = !s.touch;
        Screen::SetSize(s.width, s.height);
        Screen::SetUiScale(s.density);
        ASSERT_TRUE(world().LoadSceneNow(Scenes::MainGame));
        Frames(3);
        hud = world().FindWithTag(Tags::UserInterface);
        ASSERT_NE(hud, nullptr);
        boxes = hud->GetComponent<HudBoxes>();
        ASSERT_NE(boxes, nullptr);
        for (GameObject* o : world().LiveObjects()) {
            if (auto* p = o->GetComponent<Player3D>(); p && !o->IsPrototype()) ship = p;
        }
        ASSERT_NE(ship, nullptr);
    }
    /// A unit of `team` at a point seen from the ship: `ahead` along its nose, `right` and `up` of it.
    GameObject* Unit(int team, float ahead, float right, float up, const char* name = "Dart fighter") {
        const GameObject& s = ship->Object();
        GameObject* o = world().Create(name);
        o->SetTag(TeamTag(team));
        o->SetPosition(s.Position() + s.Forward() * ahead + s.Right() * right + s.Up() * up);
        o->AddComponent<BoxCollider>().size = Vec3(6.0f);
        o->AddComponent<AIUnit>().unitName = name;
        return o;
    }
    void Pass() {
        Frames(2);
        Gui::BeginPass();
        world().GuiPass();
    }
    void ExpectNoOverlap(const std::string& where) {
        for (const std::string& o : Overlaps(*boxes))
            ADD_FAILURE() << where << ": " << o;
        for (const std::string& o : Outside(*boxes))
            ADD_FAILURE() << where << ": off the screen: " << o;
    }

    GameObject* hud = nullptr;
    HudBoxes* boxes = nullptr;
    Player3D* ship = nullptr;
};

constexpr Screenful kScreens[] = {
    {"1280 x 720", 1280, 720, 1.0f, false},
    {"2340 x 1080 touch", 2340, 1080, 1.5f, true},
    {"960 x 720", 960, 720, 0.75f, false},
};
constexpr float kHudScales[] = {0.75f, 1.0f, 1.5f};

TEST_F(HudLayoutTest, NoTwoElementsOverlapOnAnyScreenAtAnyScaleInAnySituation) {
    for (const Screenful& s : kScreens) {
        for (const float scale : kHudScales) {
            const std::string where = std::string(s.what) + " at HUD scale " + std::to_string(scale);
            SCOPED_TRACE(where);
            Open(s, scale);
            if (HasFatalFailure()) return;
            UserInterface* ui = hud->GetComponent<UserInterface>();
            Feed::Post("Orange captured a factory");
            Feed::Post("Dart fighter destroyed +10");
            ui->SetMessage("Picked up Missile ammo", 5.0f);

            struct Situation {
                const char* what;
                float ahead, right, up;  // the target, from the ship
            };
            const Situation situations[] = {
                {"a target up close", 14.0f, 2.0f, 1.0f},
                {"a target far off", 1500.0f, 120.0f, 60.0f},
                {"a target far off, under the crosshair", 1500.0f, 0.0f, 0.0f},
                {"a target off screen, behind", -300.0f, 80.0f, 0.0f},
                {"a target off screen, low left", 200.0f, -900.0f, -500.0f},
            };
            for (const Situation& t : situations) {
                SCOPED_TRACE(t.what);
                GameObject* target = Unit(2, t.ahead, t.right, t.up);
                ASSERT_TRUE(ship->SelectTarget(*target));
                // More enemies out of view for the arrows, an ally under the crosshair, a fresh hit.
                Unit(1, -200.0f, -300.0f, 100.0f);
                Unit(3, 100.0f, 0.0f, -2000.0f);
                GameObject* ally = Unit(0, 60.0f, 0.0f, 0.0f, "Lancer");
                Pass();
                ExpectNoOverlap(where + ", " + t.what);
                Feed::PlayerHit(false);
                Pass();
                ExpectNoOverlap(where + ", " + t.what + ", a hit");
                world().Destroy(target);
                world().Destroy(ally);
            }

            // The battle-area warning with the read-out up.
            if (BattleArea* area = hud->GetComponent<BattleArea>()) {
                ship->Object().SetPosition(area->centre + Vec3(area->radius + 100.0f, 0, 0));
                Pass();
                ui->SetHudText("Enemy\nDart fighter");
                Gui::BeginPass();
                world().GuiPass();
                EXPECT_TRUE(area->Outside());
                ExpectNoOverlap(where + ", outside the battle area");
            }
            // The end panel over all of it: what lies under it is hidden, and no mark is drawn on it.
            ui->ShowEnd(false, 120, 400);
            Gui::BeginPass();
            world().GuiPass();
            EXPECT_TRUE(boxes->CoverShown());
            ExpectNoOverlap(where + ", the end panel");
        }
    }
}

TEST_F(HudLayoutTest, NothingIsDrawnOverTheReplayBar) {
    Open(kScreens[0], 1.0f);
    BuildReplayOverlay();
    // A target straight under where the bar sits.
    const float below = static_cast<float>(Screen::Height()) - 150.0f;
    (void)below;
    GameObject* target = Unit(2, 80.0f, 0.0f, -26.0f);
    ASSERT_TRUE(ship->SelectTarget(*target));
    Pass();
    ASSERT_TRUE(boxes->CoverShown());
    ExpectNoOverlap("the replay bar");
    world().Destroy(world().FindWithTag(Tags::ReplayBar));
}

TEST_F(HudLayoutTest, AnEdgeArrowStopsShortOfTheHealthBarAndTheScanner) {
    for (const float scale : {1.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        Open(kScreens[0], scale);
        // Straight down, where the health bar is, and up and left, where the scanner is.
        GameObject* low = Unit(2, 10.0f, 0.0f, -400.0f);
        GameObject* corner = Unit(1, 10.0f, -700.0f, 400.0f);
        ASSERT_TRUE(ship->SelectTarget(*low));
        Pass();
        const OffscreenArrows* arrows = hud->GetComponent<OffscreenArrows>();
        ASSERT_NE(arrows, nullptr);
        ASSERT_FALSE(arrows->Drawn().empty());
        const OffscreenArrows::Arrow& a = arrows->Drawn()[0];
        ASSERT_TRUE(a.target) << "the target's arrow first";
        EXPECT_GT(a.direction.y, 0.9f) << "the target's arrow points down";
        const float height = static_cast<float>(Screen::Height());
        EXPECT_LT(a.at.y, height - 100.0f * Screen::UiScale()) << "above the health bar and the weapon line";
        // It stopped short: where it would sit on the screen's margin is lower down.
        const auto all = arrows->Arrows();
        EXPECT_LT(a.at.y, all[all.size() - 1].at.y - 10.0f);
        // Nothing drawn lies over the health bar, the weapon line or the scanner.
        ExpectNoOverlap("arrows");
        world().Destroy(low);
        world().Destroy(corner);
    }
}

TEST_F(HudLayoutTest, TheTargetPanelShowsThePickedTargetAndHidesItsOwnBar) {
    Open(kScreens[0], 1.0f);
    GameObject* target = Unit(1, -250.0f, 0.0f, 0.0f, "Warden gunship");  // behind: off screen
    ASSERT_TRUE(ship->SelectTarget(*target));
    Input::Virtual().vertical = -1.0f;  // the ship backs toward it
    Pass();
    const TargetPanel* panel = hud->GetComponent<TargetPanel>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->Showing());
    EXPECT_EQ(panel->Line(0)->Text(), "Warden gunship");
    EXPECT_EQ(panel->Line(1)->Text().rfind("Orange  2", 0), 0u) << panel->Line(1)->Text();
    EXPECT_EQ(panel->Line(1)->Text().size(), std::string("Orange  250 m").size()) << panel->Line(1)->Text();
    EXPECT_EQ(panel->Line(2)->Text(), "Health 100%");
    EXPECT_EQ(panel->Line(3)->Text().rfind("Closing ", 0), 0u) << panel->Line(3)->Text();
    EXPECT_GT(panel->Closing(), 20.0f);
    const AIUnit* unit = target->GetComponent<AIUnit>();
    ASSERT_NE(unit->HealthBar(), nullptr);
    EXPECT_TRUE(unit->HealthBar()->Hidden())
        << "the panel shows the health; the floating bar is out of the way";

    Input::Virtual().vertical = 1.0f;  // and away from it
    Pass();
    EXPECT_EQ(panel->Line(3)->Text().rfind("Opening ", 0), 0u) << panel->Line(3)->Text();
    EXPECT_LT(panel->Closing(), -20.0f);

    world().Destroy(target);
    Pass();
    EXPECT_FALSE(panel->Showing());
}

TEST_F(HudLayoutTest, TheOpeningBriefingFindsItsRoomAtTheDefaultScale) {
    for (const Screenful& s : kScreens) {
        SCOPED_TRACE(s.what);
        Open(s, 1.0f);
        if (HasFatalFailure()) return;
        Pass();
        const Briefing* briefing = hud->GetComponent<Briefing>();
        ASSERT_NE(briefing, nullptr);
        ASSERT_NE(briefing->card.Get(), nullptr);
        EXPECT_TRUE(briefing->card.Get()->ActiveSelf())
            << "the card is laid out and shown, not waiting for room";
        ExpectNoOverlap(std::string(s.what) + ", the briefing up");
    }
}

}  // namespace
}  // namespace qd::test
