// Drone builders: the unit cap, launching, the report of a unit's death and capture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "ai/AIUnit.h"
#include "ai/DroneBuilder.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "projectiles/Shot.h"
#include "ui/UserInterface.h"
#include "world/Account.h"
#include "world/Factories.h"
#include "world/Feed.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

// Steps drone builders through a test world and checks how many units they launch and when, what a
// launched unit takes from its builder, and how hits move a builder between teams. The fixture
// registers a drone template and four team materials, and MakeBuilder wires a builder to them.
// Tests then let time pass with Frames or RunUntil, or call the hit handlers directly, which takes
// no time. A test that needs a match must call MakeHud before MakeBuilder, because the match
// pointer is copied at that point. The step of 1/64 s is exact in binary, so summed frame times
// gather no rounding error.
constexpr float kDt = 1.0f / 64.0f;

class DroneBuilderTest : public test::WorldTest {
  protected:
    // The materials must exist before the template is made, because MakeDroneTemplate copies the
    // list. A material's index is its team number, so "Team3" is team 2 and uses materials[2].
    void SetUp() override {
        WorldTest::SetUp();
        for (int i = 0; i < 4; ++i)
            materials.push_back(MakeMaterial(Vec4(0.2f * i, 0.3f, 0.4f, 1.0f)));
        MakeDroneTemplate();
    }
    // Kept apart from SetUp so that a test that resets the world can register the template again.
    // The call replaces the pointer in drone, which builders made later pick up.
    void MakeDroneTemplate() {
        // The lambda captures a copy of the list, so units built later do not depend on the
        // fixture's member.
        std::vector<MaterialPtr> mats = materials;
        drone = world().AddTemplate("Drone", [mats] {
            GameObject* o = World::Get().Create("Drone");
            o->AddComponent<RigidBody>();
            GameObject* hull = World::Get().Create("Hull", o);
            hull->AddComponent<MeshRenderer>();
            AIUnit& u = o->AddComponent<AIUnit>();
            u.teamMaterials = mats;
            u.teamMeshes = {hull};
            return o;
        });
    }
    // Fills in the fields before the builder's first frame, so a test can still change or break
    // them until it steps the world. The member renderer follows the builder made last.
    GameObject* MakeBuilder(const std::string& tag, Vec3 position = Vec3(0.0f)) {
        GameObject* o = world().Create("Builder");
        o->SetTag(tag);
        o->SetPosition(position);
        GameObject* pad = world().Create("LaunchPad", o);
        // The pad is a child, so this offset is relative to the builder: one at (100, 0, 0)
        // launches from (100, 5, 10).
        pad->SetLocalPosition(Vec3(0, 5, 10));
        pad->SetLocalRotation(EulerDegrees(Vec3(0, 90, 0)));
        renderer = &o->AddComponent<MeshRenderer>();
        DroneBuilder& b = o->AddComponent<DroneBuilder>();
        b.units = {drone};
        b.launchPoint = pad;
        b.teamMaterials = materials;
        b.myMaterials = {renderer};
        b.match = match;  // handed over as the scene's builder does, when there is a HUD
        return o;
    }
    // Stores the match in the fixture, and MakeBuilder hands it to builders made afterwards. A
    // builder made earlier keeps a null match.
    GameObject* MakeHud() {
        GameObject* o = world().Create("HUD");
        o->SetTag("UserInterface");
        UserInterface& ui = o->AddComponent<UserInterface>();
        match = &o->AddComponent<Match>();
        match->view = o;
        ui.match = match;
        return o;
    }
    Match* match = nullptr;  // the HUD's match, once MakeHud made one
    GameObject* MakeShot(int team) {
        GameObject* s = world().Create("Shot");
        Shot& shot = s->AddComponent<Shot>();
        shot.team = team;
        shot.damage = 5;
        return s;
    }
    static DroneBuilder& B(GameObject* o) { return *o->GetComponent<DroneBuilder>(); }
    // Leaves out drones already marked for destruction, so a killed unit drops out of the count at
    // once, without waiting for a frame to remove it.
    std::vector<GameObject*> Drones() const {
        std::vector<GameObject*> found;
        for (GameObject* o : World::Get().LiveObjects()) {
            if (o && o->Name() == "Drone" && !o->IsDestroying()) found.push_back(o);
        }
        return found;
    }
    // Sends one shot object into the trigger handler again and again. No frame runs in between, so
    // the hits all fall at the same moment of world time.
    void Hit(GameObject* builder, int team, int times) {
        GameObject* shot = MakeShot(team);
        for (int i = 0; i < times; ++i)
            B(builder).OnTriggerEnter(*shot);
    }

    Template* drone = nullptr;
    std::vector<MaterialPtr> materials;
    MeshRenderer* renderer = nullptr;
};

// --- the unit cap ----------------------------------------------------------------------------------

TEST_F(DroneBuilderTest, EffectiveCapTable) {
    // The column full holds for all teams except Team1 on difficulty 2 or 3. The reduced columns
    // equal 80% and 60% of the cap, rounded down but not below 1: a cap of 6 gives 4.8, so 4, and
    // 3.6, so 3, while a cap of 1 stays 1.
    struct Row {
        int unitCap;
        int full, normalTeam1, hardTeam1;
    };
    const Row rows[] = {{0, 1, 1, 1}, {1, 1, 1, 1}, {2, 2, 1, 1}, {3, 3, 2, 1},  {4, 4, 3, 2},
                        {5, 5, 4, 3}, {6, 6, 4, 3}, {8, 8, 6, 4}, {10, 10, 8, 6}};
    const char* tags[] = {"Team1", "Team2", "Team3", "Team4"};
    std::vector<GameObject*> builders;
    for (const char* tag : tags)
        builders.push_back(MakeBuilder(tag));
    Frames(1, kDt);
    for (const Row& r : rows) {
        // Values 0, 1 and 4 must leave Team1 at the full cap too. The settings change after the
        // builders' first frame and no frame follows, so EffectiveCap must not rely on a value
        // stored at set-up.
        for (int difficulty : {0, 1, 2, 3, 4}) {
            Settings::SetInt(Keys::UnitCap, r.unitCap);
            Settings::SetInt(Keys::Difficulty, difficulty);
            for (size_t t = 0; t < builders.size(); ++t) {
                int expected = r.full;
                if (t == 0 && difficulty == 2) expected = r.normalTeam1;
                if (t == 0 && difficulty == 3) expected = r.hardTeam1;
                EXPECT_EQ(B(builders[t]).EffectiveCap(), expected)
                    << "cap " << r.unitCap << " difficulty " << difficulty << " " << tags[t];
            }
        }
    }
    // Nothing stored: cap 5 on Easy.
    Settings::Clear();
    EXPECT_EQ(B(builders[0]).EffectiveCap(), 5);
}

TEST_F(DroneBuilderTest, KeepsNoMoreUnitsAliveThanTheCap) {
    struct Case {
        const char* tag;
        int unitCap, difficulty, expected;
    };
    // A stored cap of 5 on difficulty 3 becomes 3 for Team1 but stays 5 for Team2. A cap of 0
    // still allows one unit.
    const Case cases[] = {{"Team1", 5, 3, 3}, {"Team2", 5, 3, 5}, {"Team1", 1, 3, 1}, {"Team1", 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " " << c.unitCap << " " << c.difficulty);
        // RunUntil below takes an absolute time, so each case relies on the reset to bring the
        // clock back to zero as well as to clear the last case's objects.
        World::Get().Reset();
        MakeDroneTemplate();
        Settings::SetInt(Keys::UnitCap, c.unitCap);
        Settings::SetInt(Keys::Difficulty, c.difficulty);
        GameObject* b = MakeBuilder(c.tag);
        // With a launch try from about 1 s on and then twice a second, ten seconds hold some
        // nineteen tries, far more than the largest cap of 5. The cap alone decides the final
        // count.
        B(b).generationRate = 0.5f;
        RunUntil(10.0, kDt);
        EXPECT_EQ(Drones().size(), static_cast<size_t>(c.expected));
        EXPECT_EQ(B(b).UnitCount(), static_cast<size_t>(c.expected));
    }
}

// --- launching -------------------------------------------------------------------------------------

TEST_F(DroneBuilderTest, LaunchesFromOneSecondThenEveryGenerationRate) {
    // A cap of 10 is out of reach for the four launches expected here, so only the timing is
    // tested.
    Settings::SetInt(Keys::UnitCap, 10);
    GameObject* b = MakeBuilder("Team2");
    B(b).generationRate = 3.0f;
    Frames(1, kDt);
    // The clock is read after the first frame, since the builder's one-second delay counts from
    // its set-up in that frame.
    const double t0 = world().TimeExact();
    std::vector<double> launches;
    size_t known = 0;
    while (world().TimeExact() < t0 + 11.0) {
        Frames(1, kDt);
        // A launch shows up as a change in the number of drones, seen at the end of a frame. That
        // is why the comparison below allows one frame of error.
        if (Drones().size() != known) {
            known = Drones().size();
            launches.push_back(world().TimeExact() - t0);
        }
    }
    const std::vector<double> expected = {1.0, 4.0, 7.0, 10.0};
    ASSERT_EQ(launches.size(), expected.size());
    for (size_t i = 0; i < launches.size(); ++i)
        EXPECT_NEAR(launches[i], expected[i], kDt + 1e-5) << i;
}

// Team3 is the third tag, so the unit must carry team number 2 and the third material.
TEST_F(DroneBuilderTest, ALaunchedUnitTakesTheBuildersTeamPlaceAndParent) {
    GameObject* b = MakeBuilder("Team3", Vec3(100, 0, 0));
    // The first launch comes one second after the first frame, at about 1 + kDt. One more frame
    // makes sure that it has happened.
    RunUntil(1.0 + 2 * kDt, kDt);
    std::vector<GameObject*> drones = Drones();
    ASSERT_EQ(drones.size(), 1u);
    GameObject* d = drones[0];
    AIUnit& u = *d->GetComponent<AIUnit>();
    EXPECT_EQ(d->Tag(), "Team3");
    EXPECT_EQ(u.myTeam, 2);
    EXPECT_EQ(u.parent, b);
    EXPECT_EQ(d->FindChild("Hull")->GetComponent<MeshRenderer>()->material, materials[2]);
    EXPECT_NEAR(d->Position().x, 100.0f, 1.0f);  // at the launch pad, give or take its first frame
    EXPECT_NEAR(d->Position().y, 5.0f, 1e-3f);
    EXPECT_TRUE(B(b).HasUnit(d));
    // The unit's own protection window started with the builder's call.
    EXPECT_NEAR(u.DamageImmune(), 1.0f + 2.0f + kDt, 2 * kDt);
    // The clock stands at about 1.03 s and the unit's window runs to about 3.02 s, so the unit
    // must refuse this change of team.
    u.SwitchTeams(0);
    EXPECT_EQ(u.myTeam, 2);
}

// The builder keeps trying at its normal interval while the cap is full, so a freed place waits
// one interval at most, here one second.
TEST_F(DroneBuilderTest, AUnitsDeathFreesAPlaceAndTheNextAttemptLaunches) {
    Settings::SetInt(Keys::UnitCap, 2);
    MakeHud();
    GameObject* rival = world().Create("Rival");  // a second team keeps the match going
    rival->SetTag("Team4");
    GameObject* b = MakeBuilder("Team2");
    B(b).generationRate = 1.0f;
    RunUntil(5.0, kDt);
    std::vector<GameObject*> drones = Drones();
    ASSERT_EQ(drones.size(), 2u);
    // The death reaches the builder within this call: the count must already be down by one before
    // another frame runs.
    drones[0]->GetComponent<AIUnit>()->TakeDamage(nullptr, 100);
    EXPECT_EQ(B(b).UnitCount(), 1u);
    EXPECT_FALSE(B(b).HasUnit(drones[0]));
    const double freed = world().TimeExact();
    // The three-second limit ends the loop if no replacement comes, so a failure shows in the
    // checks below rather than as a hang.
    while (Drones().size() < 2 && world().TimeExact() < freed + 3.0)
        Frames(1, kDt);
    EXPECT_EQ(Drones().size(), 2u);
    EXPECT_LE(world().TimeExact() - freed, 1.0 + kDt);
    EXPECT_EQ(world().TimeScale(), 1.0f);
}

// A report about an object the builder never launched must still reach the win check, so
// UnitDestroyed may not return early when it finds nothing to remove.
TEST_F(DroneBuilderTest, EveryReportRunsTheWinCheck) {
    MakeHud();
    GameObject* b = MakeBuilder("Team2");
    Frames(1, kDt);
    GameObject* stranger = world().Create("Stranger");
    B(b).UnitDestroyed(stranger);  // not one of its units: nothing to forget
    EXPECT_EQ(B(b).UnitCount(), 0u);
    // Only "Team2" has objects left, so the win check ends the match (as a defeat) and stops time.
    EXPECT_EQ(world().TimeScale(), 0.0f);
}

TEST_F(DroneBuilderTest, BrokenListsAreReportedAtSetUpAndNeverFillTheCap) {
    Template* crate = world().AddTemplate("Crate", [] { return World::Get().Create("Crate"); });
    // A case describes the lists of one builder, the warning expected from its first frame, and
    // the drones alive at the end. Only unit templates that lack an AI unit, or are missing, keep
    // drones from appearing; the other faults still allow launches.
    struct Case {
        const char* name;
        std::vector<Template*> units;  // nullptr stands for the drone template
        size_t materials;
        bool launchPoint;
        const char* warning;  // part of the warning line, or nullptr for a sound builder
        size_t drones;        // drones alive after ten launch attempts (cap 2)
    };
    const Case cases[] = {
        {"sound", {nullptr}, 4, true, nullptr, 2},
        {"no unit templates", {}, 4, true, "unit templates", 0},
        {"a template without an AI unit", {crate}, 4, true, "AI unit", 0},
        {"only the bad template is skipped", {nullptr, crate}, 4, true, "AI unit", 2},
        {"fewer than four team materials", {nullptr}, 2, true, "team material", 2},
        {"no launch point", {nullptr}, 4, false, "launch point", 2},
    };
    Settings::SetInt(Keys::UnitCap, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The world is not reset between cases, so drones left by the last builder are removed
        // before they can be counted here.
        for (GameObject* d : Drones())
            world().Destroy(d);
        GameObject* b = MakeBuilder("Team2");
        DroneBuilder& builder = B(b);
        builder.units.clear();
        for (Template* t : c.units)
            builder.units.push_back(t ? t : drone);
        // Cutting the list to two still leaves index 1, the material of Team2, so this builder has
        // its own colour and only the warning differs.
        builder.teamMaterials.resize(c.materials);
        if (!c.launchPoint) builder.launchPoint = nullptr;
        // Capture has to start before the first frame, because the lists are checked and reported
        // during set-up.
        Log::StartCapture();
        Frames(1, kDt);
        test::ExpectOneWarningOrNone(c.warning);
        const double t0 = world().TimeExact();
        // Ten tries fall at 1 s and then at nine further intervals. The extra half second leaves
        // room for the last one.
        RunUntil(t0 + 9.0 * builder.generationRate + 1.5, kDt);
        EXPECT_EQ(Drones().size(), c.drones);
        // The builder's own count must match the living drones, so a failed try may not take up a
        // place under the cap.
        EXPECT_EQ(builder.UnitCount(), c.drones);
        world().Destroy(b);
    }
}

// --- capture ---------------------------------------------------------------------------------------

TEST_F(DroneBuilderTest, FiveHitsCaptureAFreshBuilderForTheLastShotsTeam) {
    GameObject* b = MakeBuilder("Team2");
    Frames(1, kDt);
    EXPECT_EQ(B(b).myTeam, 1);
    EXPECT_EQ(renderer->material, materials[1]);
    // A fresh builder has 5 health and loses 1 a hit, so four hits leave 1 even though these shots
    // carry a damage of 5.
    Hit(b, 0, 4);
    EXPECT_EQ(B(b).Health(), 1);
    EXPECT_EQ(b->Tag(), "Team2");
    Hit(b, 0, 1);
    EXPECT_EQ(b->Tag(), "Team1");
    EXPECT_EQ(B(b).myTeam, 0);
    // The capture raises the maximum from 5 to 15 and refills health to it, so the next capture
    // takes fifteen hits.
    EXPECT_EQ(B(b).Health(), 15);
    EXPECT_EQ(B(b).maxHealth, 15);
    EXPECT_EQ(renderer->material, materials[0]);
    EXPECT_NEAR(B(b).DamageImmune(), world().Time() + 2.0f, 1e-4f);
}

TEST_F(DroneBuilderTest, ACaptureByThePlayersShotIsThePlayersInTheFeedTheAccountAndTheStrip) {
    // Credit needs both the player's shot and a real change of side. In the third case the player
    // wears down a factory Blue already holds: the feed still gets the general line, but the
    // account and the strip do not change.
    struct Case {
        const char* what;
        const char* tag;   // the builder's side before
        bool playerShot;   // the last blow is the player's (team 0); else an allied unit's
        const char* line;  // the feed's newest line
        int captures;      // in the match's account
        int blueHeld;      // factories Blue holds afterwards
    };
    const Case cases[] = {
        {"the player takes Teal's", "Team3", true, "You captured Teal's factory", 1, 1},
        {"an ally takes Orange's", "Team2", false, "Blue captured a factory", 0, 1},
        {"the player wears down a Blue one", "Team1", true, "Blue captured a factory", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new account for each case keeps the capture from the first case out of the later
        // counts.
        Account::Begin();
        GameObject* b = MakeBuilder(c.tag);
        Frames(1, kDt);
        const uint64_t changes = Factories::Changes();
        GameObject* shot = MakeShot(0);
        shot->GetComponent<Shot>()->isPlayerShot = c.playerShot;
        for (int i = 0; i < 5; ++i)
            B(b).OnTriggerEnter(*shot);
        EXPECT_EQ(b->Tag(), "Team1");
        ASSERT_GE(Feed::Count(), 1u);
        EXPECT_EQ(Feed::At(0).text, c.line);
        EXPECT_EQ(Account::Current().captures, c.captures);
        EXPECT_EQ(Factories::Held()[0], c.blueHeld);
        EXPECT_EQ(Factories::Changes() > changes, std::string(c.tag) != "Team1")
            << "the strip redraws on a capture";
        // The builder is removed and a frame run before the next case. Otherwise the factory Blue
        // now holds would add to the next case's count.
        world().Destroy(b);
        Frames(1, kDt);
    }
}

TEST_F(DroneBuilderTest, ShotDamageAndTeamDoNotMatterOnlyTheCount) {
    GameObject* b = MakeBuilder("Team2");
    Frames(1, kDt);
    // Team 1 is the builder's own side, "Team2". The shot still costs one health, from 5 to 4, and
    // its damage of 500 is ignored.
    GameObject* heavy = MakeShot(1);
    heavy->GetComponent<Shot>()->damage = 500;
    B(b).OnCollisionEnter(*heavy);  // its own team's shot, and a heavy one
    EXPECT_EQ(B(b).Health(), 4);
    EXPECT_FALSE(heavy->IsDestroying());  // the builder leaves shots alone
    // Anything that is not a shot does nothing.
    GameObject* blast = world().Create("Blast");
    blast->SetTag("Explosion");
    B(b).OnTriggerEnter(*blast);
    B(b).OnTriggerEnter(*world().Create("Unit"));
    EXPECT_EQ(B(b).Health(), 4);
}

TEST_F(DroneBuilderTest, ALastBlowByItsOwnTeamKeepsTheTeamAndRestartsTheWindow) {
    GameObject* b = MakeBuilder("Team3");
    // Waiting until 3 s sets the new window apart from one counted from creation: the hits must
    // move its end to about 5 s.
    RunUntil(3.0, kDt);
    Hit(b, 2, 5);
    EXPECT_EQ(b->Tag(), "Team3");
    EXPECT_EQ(B(b).myTeam, 2);
    EXPECT_EQ(B(b).Health(), 15);
    EXPECT_NEAR(B(b).DamageImmune(), world().Time() + 2.0f, 1e-4f);
}

TEST_F(DroneBuilderTest, ASecondLastBlowWithinTwoSecondsRefillsButKeepsTheTeam) {
    GameObject* b = MakeBuilder("Team2");
    Frames(1, kDt);
    Hit(b, 0, 5);
    ASSERT_EQ(B(b).myTeam, 0);
    // The clock is now 1.5 s into the window left by the capture, so team 3 can empty the health
    // but not take the builder. The maximum still grows from 15 to 25.
    RunUntil(world().TimeExact() + 1.5, kDt);
    Hit(b, 3, 15);
    EXPECT_EQ(B(b).myTeam, 0);
    EXPECT_EQ(b->Tag(), "Team1");
    EXPECT_EQ(B(b).maxHealth, 25);
    EXPECT_EQ(B(b).Health(), 25);
    // This brings the clock to 2.1 s after the capture. Team 3 succeeds now only because its
    // refused attempt at 1.5 s did not restart the window.
    RunUntil(world().TimeExact() + 0.6, kDt);
    Hit(b, 3, 25);
    EXPECT_EQ(B(b).myTeam, 3);
    EXPECT_EQ(b->Tag(), "Team4");
    EXPECT_EQ(renderer->material, materials[3]);
}

TEST_F(DroneBuilderTest, MaximumHealthGrowsByTenUpTo1005) {
    GameObject* b = MakeBuilder("Team2");
    Frames(1, kDt);
    std::vector<int> maxima;
    while (maxima.size() < 103) {
        // Health is read once, before the hits begin, so the call lands exactly the number needed
        // to bring it to zero.
        Hit(b, 0, B(b).Health());
        maxima.push_back(B(b).maxHealth);
    }
    EXPECT_EQ(maxima[0], 15);
    EXPECT_EQ(maxima[1], 25);
    // Entry n is 15 + 10n, so entry 98 is 995. That is still below 1000, so one more step of ten
    // is added, and growth then stops at 1005.
    EXPECT_EQ(maxima[98], 995);
    EXPECT_EQ(maxima[99], 1005);
    EXPECT_EQ(maxima[100], 1005);
    EXPECT_EQ(maxima[102], 1005);
    EXPECT_EQ(B(b).Health(), 1005);
    // A maximum that lands on 1000 stays there.
    GameObject* other = MakeBuilder("Team3");
    // Set before the first frame, so that the builder starts with 980 health. The steps are then
    // 990 and 1000, and at 1000 the maximum no longer grows.
    B(other).maxHealth = 980;
    Frames(1, kDt);
    for (int expected : {990, 1000, 1000}) {
        Hit(other, 0, B(other).Health());
        EXPECT_EQ(B(other).maxHealth, expected);
    }
}

TEST_F(DroneBuilderTest, OldUnitsKeepTheirTeamAndStillCountAfterACapture) {
    Settings::SetInt(Keys::UnitCap, 2);
    MakeHud();
    GameObject* rival = world().Create("Rival");
    rival->SetTag("Team4");
    GameObject* b = MakeBuilder("Team2");
    B(b).generationRate = 1.0f;
    // Launches at about 1 s and 2 s fill the cap of two before the builder changes hands.
    RunUntil(3.0, kDt);
    std::vector<GameObject*> old = Drones();
    ASSERT_EQ(old.size(), 2u);
    Hit(b, 0, 5);
    ASSERT_EQ(B(b).myTeam, 0);
    RunUntil(6.0, kDt);
    EXPECT_EQ(Drones().size(), 2u);  // the cap is full of the old team's units
    for (GameObject* d : old)
        EXPECT_EQ(d->Tag(), "Team2");
    old[0]->GetComponent<AIUnit>()->TakeDamage(nullptr, 100);
    EXPECT_EQ(B(b).UnitCount(), 1u);
    // A place became free at 6 s and tries come once a second, so the replacement appears just
    // after 7 s.
    RunUntil(7.1, kDt);
    std::vector<GameObject*> now = Drones();
    ASSERT_EQ(now.size(), 2u);
    // The order of the list is not relied on: whichever drone is not the surviving old one must be
    // the new one.
    GameObject* fresh = now[0] == old[1] ? now[1] : now[0];
    EXPECT_EQ(fresh->Tag(), "Team1");
    EXPECT_EQ(fresh->GetComponent<AIUnit>()->myTeam, 0);
}

// Even with a ship template in its list, the generator must neither create an object in five
// seconds nor leave a scheduled call waiting.
TEST_F(DroneBuilderTest, CapitalShipGeneratorLaunchesNothing) {
    GameObject* o = world().Create("Shipyard");
    CapitalShipGenerator& g = o->AddComponent<CapitalShipGenerator>();
    EXPECT_TRUE(g.capitalShips.empty());
    EXPECT_TRUE(g.instantiationPoints.empty());
    g.capitalShips = {drone};
    const size_t before = world().ObjectCount();
    RunUntil(5.0, kDt);
    EXPECT_EQ(world().ObjectCount(), before);
    EXPECT_EQ(world().ScheduledCount(), 0u);
}

}  // namespace
}  // namespace qd
