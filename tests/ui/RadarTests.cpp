// The scanner: where each blip sits on the disc (the ship's right to the right, its nose up, far
// objects on the rim), its team's colour and kind, the target marked, and nothing when the ship is gone.
#include <algorithm>
#include <cmath>
#include <vector>

#include "HudMarksSupport.h"
#include "platform/core/Screen.h"
#include "platform/gui/Gui.h"
#include "ui/Radar.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

class RadarTest : public HudMarksTest {
  protected:
    void SetUp() override {
        HudMarksTest::SetUp();
        ship = world().Create("Ship");
        radar = &world().Create("Hud")->AddComponent<Radar>();
        radar->ship = ship;
        radar->range = 1000.0f;
        for (int t = 0; t < kTeamCount; ++t)
            radar->teamColors[static_cast<size_t>(t)] = Vec4(0.2f * static_cast<float>(t + 1), 0, 0, 1);
        radar->kindOf = [](const GameObject& o) {
            return o.Name() == "Builder" ? Radar::Kind::Builder : Radar::Kind::Unit;
        };
        radar->currentTarget = [this] { return target.Get(); };
    }
    GameObject* Put(const char* name, Vec3 at, int team) { return TeamObject(name, at, team); }
    const Radar::Blip& Pass() {
        Frames(1);
        GuiPass();
        EXPECT_EQ(radar->Blips().size(), 1u);
        return radar->Blips()[0];
    }
    GameObject* ship = nullptr;
    Radar* radar = nullptr;
    ObjectRef target;
};

TEST_F(RadarTest, BlipsSitWhereTheObjectIsSeenFromTheShip) {
    struct Case {
        const char* where;
        Vec3 at;
        Vec2 offset;  // from the disc's centre, as a share of the usable radius (y down)
        bool onRim;
    };
    const Case cases[] = {
        {"ahead", Vec3(0, 0, 500), Vec2(0, -0.5f), false},
        {"right", Vec3(500, 0, 0), Vec2(0.5f, 0), false},
        {"behind, far", Vec3(0, 0, -5000), Vec2(0, 1.0f), true},
        {"above, ahead: height is left out", Vec3(0, 300, 250), Vec2(0, -0.25f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        world().Reset();
        SetUp();
        Put("Unit", c.at, 2);
        const Radar::Blip& b = Pass();
        const float inner = radar->Radius() - 4.0f;
        EXPECT_NEAR(b.at.x, radar->Centre().x + c.offset.x * inner, 0.01f);
        EXPECT_NEAR(b.at.y, radar->Centre().y + c.offset.y * inner, 0.01f);
        EXPECT_EQ(b.onRim, c.onRim);
        EXPECT_FLOAT_EQ(b.color.r, 0.6f) << "team 3's colour";
    }
}

TEST_F(RadarTest, TheDiscTurnsWithTheShip) {
    // Turned a quarter to the right, an object straight ahead in the world is on the disc's left.
    ship->SetRotation(glm::angleAxis(glm::half_pi<float>(), Vec3(0, 1, 0)));
    Put("Unit", Vec3(0, 0, 500), 1);
    const Radar::Blip& b = Pass();
    EXPECT_LT(b.at.x, radar->Centre().x - 0.4f * (radar->Radius() - 4.0f));
    EXPECT_NEAR(b.at.y, radar->Centre().y, 0.01f);
}

TEST_F(RadarTest, KindAndTargetAreShownAndTheShipIsNotABlip) {
    ship->SetTag(TeamTag(0));
    target = Put("Builder", Vec3(100, 0, 100), 3);
    const Radar::Blip& b = Pass();
    EXPECT_EQ(b.kind, Radar::Kind::Builder);
    EXPECT_TRUE(b.target);
    ship->SetActive(false);
    GuiPass();
    EXPECT_TRUE(radar->Blips().empty());
    EXPECT_TRUE(Gui::Triangles().empty());
}

TEST_F(RadarTest, PickupsAndMinesShowInsideTheRangeOnly) {
    GameObject* pickup = world().Create("Pickup");
    pickup->SetTag(Tags::Pickup);
    pickup->SetPosition(Vec3(0, 0, 300));
    GameObject* mine = world().Create("Mine");
    mine->SetTag(Tags::Mine);
    mine->SetPosition(Vec3(-200, 0, 0));
    GameObject* farPickup = world().Create("Pickup");
    farPickup->SetTag(Tags::Pickup);
    farPickup->SetPosition(Vec3(0, 0, 5000));  // beyond the range: not pinned to the rim
    Frames(1);
    GuiPass();
    ASSERT_EQ(radar->Blips().size(), 2u);
    int pickups = 0, mines = 0;
    for (const Radar::Blip& b : radar->Blips()) {
        EXPECT_FALSE(b.onRim);
        pickups += b.kind == Radar::Kind::Pickup;
        mines += b.kind == Radar::Kind::Mine;
        if (b.kind == Radar::Kind::Mine) {
            EXPECT_LT(b.at.x, radar->Centre().x);
        }
    }
    EXPECT_EQ(pickups, 1);
    EXPECT_EQ(mines, 1);
}

TEST_F(RadarTest, ATapTakesTheNearestBlipThatCanBeTaken) {
    GameObject* ally = Put("Ally", Vec3(0, 0, 100), 0);
    GameObject* enemy = Put("Enemy", Vec3(20, 0, 100), 1);
    Put("Far", Vec3(0, 0, -600), 2);
    Frames(1);
    GuiPass();
    std::vector<GameObject*> offered;
    radar->pick = [&](GameObject& o) {
        offered.push_back(&o);
        return &o == enemy;  // the ally is not taken
    };
    const Vec2 allyAt = radar->Centre() + Vec2(0, -(radar->Radius() - 4.0f) * 0.1f);
    EXPECT_TRUE(radar->TapAt(allyAt));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], ally) << "the nearest blip is offered first";
    EXPECT_EQ(offered[1], enemy);

    offered.clear();
    EXPECT_FALSE(radar->TapAt(radar->Centre() + Vec2(radar->Radius() * 0.9f, 0))) << "nothing within reach";
    EXPECT_TRUE(offered.empty());
}

TEST_F(RadarTest, AStemGivesTheHeightAboveOrBelowTheShipsPlane) {
    struct Case {
        const char* where;
        Vec3 at;
        int sign;  // of the stem on screen: -1 rises (above the plane), 1 hangs, 0 none
    };
    const Case cases[] = {
        {"level", Vec3(0, 0, 400), 0},
        {"above", Vec3(0, 300, 400), -1},
        {"below", Vec3(0, -300, 400), 1},
        {"far above: the stem is as long as stems go", Vec3(0, 5000, 400), -1},
    };
    float longest = 0.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        world().Reset();
        SetUp();
        Put("Unit", c.at, 2);
        const Radar::Blip& b = Pass();
        EXPECT_EQ((b.stem > 0.0f) - (b.stem < 0.0f), c.sign) << b.stem;
        EXPECT_LE(std::abs(b.stem), 16.0f + 1e-3f);
        longest = std::max(longest, std::abs(b.stem));
        // The ship rolled upside down: above becomes below.
        ship->SetRotation(EulerDegrees(Vec3(0, 0, 180)));
        const Radar::Blip& flipped = Pass();
        EXPECT_EQ((flipped.stem > 0.0f) - (flipped.stem < 0.0f), -c.sign);
    }
    EXPECT_FLOAT_EQ(longest, 16.0f);
}

TEST_F(RadarTest, RingsMarkRoundDistancesInsideTheRim) {
    struct Case {
        float range;
        std::vector<float> rings;
    };
    const Case cases[] = {
        {400, {100, 200, 300}}, {900, {250, 500, 750}}, {1000, {250, 500, 750}},
        {1200, {500, 1000}},    {2400, {1000, 2000}},   {3000, {1000, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const Radar::Rings r = Radar::RingsFor(c.range);
        ASSERT_EQ(r.count, c.rings.size());
        for (size_t i = 0; i < r.count; ++i)
            EXPECT_FLOAT_EQ(r.distance[i], c.rings[i]);
    }
    // On the disc, each ring's distance beside it.
    Put("Unit", Vec3(0, 0, 100), 1);
    Pass();
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_NE(radar->RingLabel(i), nullptr);
        EXPECT_TRUE(radar->RingLabel(i)->Object().ActiveSelf());
    }
    EXPECT_EQ(radar->RingLabel(0)->Text(), "250");
    EXPECT_EQ(radar->RingLabel(2)->Text(), "750");
}

TEST_F(RadarTest, TheRangeFollowsTheFightWithALeastRange) {
    radar->followFight = true;
    radar->range = 900.0f;
    // A close fight: three enemies within 150; an ally and a far enemy do not count.
    Put("A", Vec3(0, 0, 80), 1);
    Put("B", Vec3(100, 0, 0), 2);
    Put("C", Vec3(-120, 0, 60), 3);
    Put("Far", Vec3(0, 0, 3000), 1);
    Put("Friend", Vec3(0, 0, 2000), 0);
    Frames(1);
    for (int i = 0; i < 120; ++i)
        GuiPass();
    EXPECT_FLOAT_EQ(radar->WantedRange(), radar->minRange);
    EXPECT_NEAR(radar->range, radar->minRange, 1.0f) << "shrunk to the least range";
    // The close enemies spread out over the disc instead of sitting at its centre.
    float spread = 0.0f;
    for (const Radar::Blip& b : radar->Blips()) {
        if (!b.onRim) spread = std::max(spread, glm::length(b.at - radar->Centre()));
    }
    EXPECT_GT(spread, (radar->Radius() - 4.0f) * 0.25f);

    // The fight moves off: the nearest three are now 1500 to 2000 away; the range grows to fit them.
    world().Reset();
    SetUp();
    radar->followFight = true;
    radar->range = radar->minRange;
    Put("A", Vec3(0, 0, 1500), 1);
    Put("B", Vec3(1800, 0, 0), 2);
    Put("C", Vec3(0, 0, -2000), 3);
    Frames(1);
    for (int i = 0; i < 200; ++i)
        GuiPass();
    EXPECT_NEAR(radar->range, 2000.0f * 1.15f, 5.0f);
    for (const Radar::Blip& b : radar->Blips())
        EXPECT_FALSE(b.onRim) << "all three fit inside the rim";
}

}  // namespace
}  // namespace qd::test
