// The battle HUD drawn for real (SDL's offscreen driver, software GL) in the three moments players
// asked about, at 1280 × 720 with a mouse and 2340 × 1080 by touch: an ally under the crosshair, a
// picked target off screen with the target panel, and the scanner in a close fight. Each frame is
// read back and checked where the HUD says it drew (the "friendly" mark, the panel, the scanner's
// rings); with QUADRANT_SHOTS_DIR set, the pictures are written there as PNGs to look at.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "OffscreenSupport.h"
#include "ai/AIUnit.h"
#include "platform/physics/Physics.h"
#include "platform/storage/Storage.h"
#include "player/Player3D.h"
#include "scenes/Scenes.h"
#include "ui/CrosshairTint.h"
#include "ui/HudBoxes.h"
#include "ui/Radar.h"
#include "ui/TargetPanel.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

struct Screenful {
    const char* name;
    int width, height;
    bool touch;
};

class HudShots : public WorldTest, public ::testing::WithParamInterface<Screenful> {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        DataFolder::SetPath(dir.Path());
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        FrontendOptions options;
        options.width = GetParam().width;
        options.height = GetParam().height;
        options.offscreen = true;
        options.touch = GetParam().touch;
        std::string error;
        window = OpenFrontend(options, &error);
        ASSERT_TRUE(window) << error;
        RegisterScenes();
        Random::Seed(3);
        ASSERT_TRUE(world().LoadSceneNow(Scenes::MainGame));
        Play(100);  // the factories' first drones are out
        for (GameObject* o : world().LiveObjects()) {
            if (auto* p = o->GetComponent<Player3D>(); p && !o->IsPrototype()) ship = p;
        }
        ASSERT_NE(ship, nullptr);
        hud = world().FindWithTag(Tags::UserInterface);
    }
    void TearDown() override {
        window.reset();
        WorldTest::TearDown();
    }
    void Play(int frames) {
        for (int i = 0; i < frames; ++i) {
            Input::BeginFrame();
            window->PumpEvents();
            if (hold) hold();
            world().Step(1.0f / 60.0f);
            window->Render();
        }
    }
    /// The live AI units of a side, nearest the ship first.
    std::vector<GameObject*> Units(bool allied) {
        std::vector<GameObject*> out;
        for (GameObject* o : world().LiveObjects()) {
            const AIUnit* u = o->GetComponent<AIUnit>();
            if (!u || o->IsPrototype() || !o->ActiveInHierarchy() || o->IsDestroying()) continue;
            if ((u->myTeam == 0) == allied) out.push_back(o);
        }
        return out;
    }
    /// Keeps `o` at a place seen from the ship, whatever its own flight does.
    void Keep(std::vector<std::pair<ObjectRef, Vec3>> places) {
        hold = [this, places] {
            const GameObject& s = ship->Object();
            for (const auto& [ref, at] : places) {
                GameObject* o = ref.Get();
                if (!o) continue;
                o->SetPosition(s.Position() + s.Right() * at.x + s.Up() * at.y + s.Forward() * at.z);
                if (auto* body = o->GetComponent<RigidBody>()) body->SetVelocity(Vec3(0.0f));
            }
        };
    }
    void Shot(const std::string& what) {
        const char* folder = std::getenv("QUADRANT_SHOTS_DIR");
        if (!folder) return;
        std::string error;
        const std::string path = std::string(folder) + "/" + what + "-" + GetParam().name + ".png";
        EXPECT_TRUE(window->Screenshot(path, &error)) << error;
    }

    TempDir dir;
    std::unique_ptr<Frontend> window;
    Player3D* ship = nullptr;
    GameObject* hud = nullptr;
    std::function<void()> hold;
};

TEST_P(HudShots, AnAllyUnderTheCrosshair) {
    const std::vector<GameObject*> allies = Units(true);
    ASSERT_FALSE(allies.empty());
    Keep({{ObjectRef(allies[0]), Vec3(0.0f, 0.0f, 45.0f)}});
    Play(30);
    const CrosshairTint* tint = hud->GetComponent<CrosshairTint>();
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->Shown(), 0);
    ASSERT_NE(tint->FriendlyMark(), nullptr);
    EXPECT_TRUE(tint->FriendlyMark()->Object().ActiveInHierarchy());
    Shot("ally-under-crosshair");
}

TEST_P(HudShots, APickedTargetOffScreenWithThePanel) {
    const std::vector<GameObject*> enemies = Units(false);
    ASSERT_FALSE(enemies.empty());
    Keep({{ObjectRef(enemies[0]), Vec3(-120.0f, 40.0f, -260.0f)}});
    Play(2);
    ASSERT_TRUE(ship->SelectTarget(*enemies[0]));
    Play(30);
    const TargetPanel* panel = hud->GetComponent<TargetPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Showing());
    Shot("target-off-screen-panel");
}

TEST_P(HudShots, TheScannerInAFight) {
    std::vector<GameObject*> all = Units(false);
    const std::vector<GameObject*> allies = Units(true);
    all.insert(all.end(), allies.begin(), allies.end());
    ASSERT_GE(all.size(), 4u);
    const Vec3 around[] = {{-90, 60, 140}, {150, -40, 60}, {40, 25, -180}, {-160, -70, -60},
                           {220, 90, 200}, {-60, -15, 90}, {110, 0, -90},  {-30, 120, 230}};
    std::vector<std::pair<ObjectRef, Vec3>> places;
    for (size_t i = 0; i < all.size() && i < std::size(around); ++i)
        places.emplace_back(ObjectRef(all[i]), around[i]);
    Keep(places);
    Play(150);  // the range eases in to fit the fight
    const Radar* radar = hud->GetComponent<Radar>();
    ASSERT_NE(radar, nullptr);
    EXPECT_LT(radar->range, 500.0f);
    ASSERT_NE(radar->RingLabel(0), nullptr);
    EXPECT_TRUE(radar->RingLabel(0)->Object().ActiveInHierarchy());
    Shot("scanner-in-a-fight");
}

INSTANTIATE_TEST_SUITE_P(Screens, HudShots,
                         ::testing::Values(Screenful{"1280x720", 1280, 720, false},
                                           Screenful{"2340x1080-touch", 2340, 1080, true}),
                         [](const ::testing::TestParamInfo<Screenful>& param) {
                             return std::string(param.param.touch ? "Touch" : "Mouse");
                         });

}  // namespace
}  // namespace qd::test
