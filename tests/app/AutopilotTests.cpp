// The autopilot flies through the input state alone: a ship that reads nothing but the input (mouse
// look as the player's ship does it, throttle, fire, weapon switch) turns toward an enemy and fires;
// on a pause it lets go of everything; it moves nothing itself.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "app/Autopilot.h"
#include "player/Player3D.h"
#include "projectiles/Shot.h"
#include "scenes/Scenes.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// A ship that knows only the input: mouse motion turns it about its own axes by 3 × sensitivity
// degrees per unit (as the player's ship does), "Vertical" and "Horizontal" move it, and it counts
// the frames with "Fire1" held and the right-mouse clicks.
class InputOnlyShip : public Component {
  public:
    int fireFrames = 0;
    int switches = 0;
    bool lastFire = false;
    void Update() override {
        World& w = World::Get();
        if (w.TimeScale() == 0.0f) return;
        const float s = Settings::GetFloat(Keys::Sensitivity, 0.5f);
        const float xRot = Input::GetAxis("Mouse Y") * s * 3.0f;
        const float yRot = Input::GetAxis("Mouse X") * s * 3.0f;
        Object().Rotate(Vec3(-xRot, yRot, 0.0f));
        const Vec3 v = Object().Forward() * (Input::GetAxis("Vertical") * 50.0f) +
                       Object().Right() * (Input::GetAxis("Horizontal") * 20.0f);
        Object().SetLocalPosition(Object().LocalPosition() + v * w.DeltaTime());
        lastFire = Input::GetButton("Fire1");
        if (lastFire) ++fireFrames;
        if (Input::RightMouseDown()) ++switches;
    }
};
class FakePickup : public Component {};
class Inert : public Component {};

bool IsShip(const GameObject& o) {
    return o.GetComponent<InputOnlyShip>() || o.GetComponent<Inert>();
}
bool IsPickup(const GameObject& o) {
    return o.GetComponent<FakePickup>() != nullptr;
}

float DegreesOffNose(const GameObject& ship, Vec3 point) {
    const Vec3 d = glm::normalize(point - ship.Position());
    return std::acos(std::clamp(glm::dot(d, ship.Forward()), -1.0f, 1.0f)) * 57.2958f;
}

// The scene each test fills: a ship at the origin looking along +z, plus what the test adds.
struct SceneSetup {
    Vec3 enemy{0.0f};
    bool hasEnemy = false;
    Vec3 pickup{0.0f};
    bool hasPickup = false;
    bool inertShip = false;
};
SceneSetup setup;

void BuildTestScene() {
    GameObject* ship = World::Get().Create("Ship");
    if (setup.inertShip) {
        ship->AddComponent<Inert>();
    } else {
        ship->AddComponent<InputOnlyShip>();
    }
    if (setup.hasEnemy) {
        GameObject* e = World::Get().Create("Enemy");
        e->SetTag("Team2");
        e->SetPosition(setup.enemy);
    }
    GameObject* friendly = World::Get().Create("Friend");  // its own team is never a target
    friendly->SetTag("Team1");
    friendly->SetPosition(Vec3(0.0f, 0.0f, 30.0f));
    if (setup.hasPickup) {
        GameObject* p = World::Get().Create("Pickup");
        p->SetTag(Tags::Pickup);
        p->AddComponent<FakePickup>();
        p->SetPosition(setup.pickup);
    }
}

class AutopilotTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        World::RegisterScene("AutopilotTestScene", BuildTestScene);
        setup = SceneSetup();
    }
    void Load(const SceneSetup& s) {
        setup = s;
        ASSERT_TRUE(world().LoadSceneNow("AutopilotTestScene"));
    }
    // Frames as the application runs them: input edges cleared, the autopilot, then the World.
    void Fly(int frames, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) {
            Input::BeginFrame();
            pilot.Frame();
            world().Step(dt);
        }
    }
    GameObject* Ship() { return pilot.Ship(); }
    InputOnlyShip& ShipInput() { return *pilot.Ship()->GetComponent<InputOnlyShip>(); }

    Autopilot pilot{IsShip, IsPickup};
};

TEST_F(AutopilotTest, TurnsTowardAnEnemyAheadAndToTheSideAndFires) {
    Load({.enemy = Vec3(200.0f, 40.0f, 200.0f), .hasEnemy = true});
    Fly(1);
    ASSERT_NE(Ship(), nullptr);
    ASSERT_NE(pilot.Target(), nullptr);
    EXPECT_EQ(pilot.Target()->Name(), "Enemy");
    EXPECT_GT(Input::GetAxis("Mouse X"), 0.0f);  // to the right
    EXPECT_GT(Input::GetAxis("Mouse Y"), 0.0f);  // and up
    EXPECT_FALSE(Input::GetButton("Fire1"));     // 45° off the nose: not yet
    const float before = DegreesOffNose(*Ship(), setup.enemy);
    Fly(120);
    EXPECT_LT(DegreesOffNose(*Ship(), setup.enemy), 6.0f) << "started " << before << "° off";
    EXPECT_GT(ShipInput().fireFrames, 30);
    EXPECT_TRUE(ShipInput().lastFire);
}

TEST_F(AutopilotTest, FindsEnemiesInEveryDirection) {
    struct Case {
        const char* where;
        Vec3 enemy;
    };
    const Case cases[] = {
        {"left", Vec3(-300.0f, 0.0f, 10.0f)},  {"right", Vec3(300.0f, 0.0f, 0.0f)},
        {"above", Vec3(0.0f, 300.0f, 20.0f)},  {"below", Vec3(5.0f, -300.0f, 0.0f)},
        {"behind", Vec3(0.0f, 0.0f, -300.0f)}, {"behind, low and left", Vec3(-200.0f, -150.0f, -200.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Load({.enemy = c.enemy, .hasEnemy = true});
        Fly(240);
        ASSERT_NE(Ship(), nullptr);
        EXPECT_LT(DegreesOffNose(*Ship(), c.enemy), 6.0f);
        EXPECT_GT(ShipInput().fireFrames, 0);
    }
}

TEST_F(AutopilotTest, BacksOffRatherThanRamming) {
    Load({.enemy = Vec3(0.0f, 0.0f, 300.0f), .hasEnemy = true});
    Fly(600);  // 10 s at up to 50 units/s
    const float d = glm::length(setup.enemy - Ship()->Position());
    EXPECT_GT(d, 20.0f);
    EXPECT_LT(d, 200.0f);
}

TEST_F(AutopilotTest, LetsGoOfEverythingWhenTheGameStandsStill) {
    Load({.enemy = Vec3(0.0f, 0.0f, 200.0f), .hasEnemy = true});
    Fly(30);
    ASSERT_TRUE(Input::GetButton("Fire1"));
    world().SetTimeScale(0.0f);  // a pause or an end screen
    for (int i = 0; i < 1200; ++i) {
        Fly(1);
        ASSERT_FALSE(Input::GetButton("Fire1"));
        ASSERT_FALSE(Input::RightMouseDown());
        ASSERT_FALSE(Input::GetKey(KeyCode::Escape));
        ASSERT_EQ(Input::GetAxis("Mouse X"), 0.0f);
        ASSERT_EQ(Input::GetAxis("Mouse Y"), 0.0f);
        ASSERT_EQ(Input::GetAxis("Vertical"), 0.0f);
        ASSERT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    }
}

TEST_F(AutopilotTest, MovesNothingItselfAndOnlyWritesTheInput) {
    Load({.enemy = Vec3(100.0f, 0.0f, 100.0f), .hasEnemy = true, .inertShip = true});
    Fly(1);
    ASSERT_NE(Ship(), nullptr);
    std::vector<std::pair<Vec3, Quat>> before;
    for (GameObject* o : world().LiveObjects())
        before.emplace_back(o->Position(), o->Rotation());
    const size_t count = world().ObjectCount();
    Fly(300);
    EXPECT_EQ(world().ObjectCount(), count);
    size_t i = 0;
    for (GameObject* o : world().LiveObjects()) {
        EXPECT_EQ(o->Position(), before[i].first) << o->Name();
        EXPECT_EQ(o->Rotation(), before[i].second) << o->Name();
        ++i;
    }
    // The ship that ignores its input stays where it was, so the pilot keeps asking to turn.
    EXPECT_GT(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_TRUE(Input::MousePresent());
}

TEST_F(AutopilotTest, SwitchesWeaponsNowAndThenByOneClick) {
    Load({.enemy = Vec3(0.0f, 0.0f, 300.0f), .hasEnemy = true});
    int clicks = 0;
    bool last = false;
    for (int i = 0; i < 60 * 120; ++i) {  // 2 minutes
        Fly(1);
        const bool down = Input::RightMouseDown();
        ASSERT_FALSE(down && last) << "a click is one frame's edge";
        clicks += down;
        last = down;
    }
    EXPECT_GE(clicks, 3);
    EXPECT_LE(clicks, 12);
    EXPECT_EQ(ShipInput().switches, clicks);
    EXPECT_EQ(pilot.SwitchesRequested(), clicks);
}

TEST_F(AutopilotTest, DetoursToANearbyPickupWithoutFiring) {
    Load({.enemy = Vec3(0.0f, 0.0f, 800.0f),
          .hasEnemy = true,
          .pickup = Vec3(-150.0f, 0.0f, 20.0f),
          .hasPickup = true});
    Fly(5);                                      // the sweep finds it within a few frames in a small scene
    EXPECT_LT(Input::GetAxis("Mouse X"), 0.0f);  // turning left, away from the enemy ahead
    EXPECT_FALSE(Input::GetButton("Fire1"));
    const float start = glm::length(setup.pickup - Ship()->Position());
    Fly(180);
    EXPECT_LT(glm::length(setup.pickup - Ship()->Position()), start - 50.0f);
    // Once the pickup is gone, it goes back to the fight.
    for (GameObject* o : world().LiveObjects()) {
        if (o->GetComponent<FakePickup>()) world().Destroy(o);
    }
    Fly(300);
    EXPECT_LT(DegreesOffNose(*Ship(), setup.enemy), 6.0f);
    EXPECT_TRUE(ShipInput().lastFire);
}

TEST_F(AutopilotTest, FindsTheNewShipAfterTheSceneReloads) {
    Load({.enemy = Vec3(0.0f, 0.0f, 300.0f), .hasEnemy = true});
    Fly(10);
    const ObjectRef first = Ship();
    ASSERT_TRUE(first);
    Load({.enemy = Vec3(300.0f, 0.0f, 0.0f), .hasEnemy = true});
    EXPECT_FALSE(first);
    Fly(240);
    ASSERT_NE(Ship(), nullptr);
    EXPECT_LT(DegreesOffNose(*Ship(), setup.enemy), 6.0f);
}

TEST_F(AutopilotTest, WithNoEnemyLeftItCruisesAndHoldsFire) {
    Load({});
    Fly(120);
    ASSERT_NE(Ship(), nullptr);
    EXPECT_EQ(pilot.Target(), nullptr);
    EXPECT_EQ(ShipInput().fireFrames, 0);
}

// The real ship in the default battle, flown by the autopilot with its default recognisers: it finds
// the ship, turns it, changes weapons and fires shots credited to it, all through the input.
using AutopilotInBattle = WorldTest;
TEST_F(AutopilotInBattle, FliesThePlayersShipInTheDefaultBattle) {
    RegisterScenes();
    Random::Seed(7);
    ASSERT_TRUE(world().LoadSceneNow(Scenes::MainGame));
    Autopilot pilot;
    pilot.switchPeriod = 4.0f;
    Input::BeginFrame();
    pilot.Frame();
    ASSERT_NE(pilot.Ship(), nullptr);
    Player3D* ship = pilot.Ship()->GetComponent<Player3D>();
    ASSERT_NE(ship, nullptr);
    const Quat start = pilot.Ship()->Rotation();
    std::vector<ObjectRef> seen;
    bool switched = false;
    for (int i = 0; i < 60 * 20 && world().TimeScale() > 0.0f; ++i) {
        Input::BeginFrame();
        pilot.Frame();
        world().Step(1.0f / 60.0f);
        switched = switched || ship->SelectedWeapon() != 0;
        if (i % 10 != 0) continue;
        for (GameObject* o : world().LiveObjects()) {
            const Shot* s = o->GetComponent<Shot>();
            if (s && s->parent == pilot.Ship() &&
                std::find(seen.begin(), seen.end(), ObjectRef(o)) == seen.end())
                seen.emplace_back(o);
        }
    }
    EXPECT_GT(seen.size(), 5u) << "shots fired by the player's ship";
    EXPECT_TRUE(switched);
    EXPECT_LT(std::abs(glm::dot(start, pilot.Ship()->Rotation())), 0.999f) << "the ship turned";
}

}  // namespace
}  // namespace qd::test
