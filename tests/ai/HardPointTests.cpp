// Hard points: set-up from the carrier, the 150-unit search and fire, bursts, the bar, damage and death.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "TestSupport.h"
#include "ai/HardPoint.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "player/Player3D.h"
#include "projectiles/Shot.h"
#include "ui/UserInterface.h"
#include "world/Intercept.h"
#include "world/Vocabulary.h"

namespace qd {

// Drives hard points on carriers through a test world and checks their target search, bursts, aim,
// health bar, damage and death. Tests build a gun with MakeHardPoint, call Setup to give it a
// team, and about two seconds later it begins to search and fire. Step advances the world and logs
// new bolts in the fixture's list, so tests that count shots must move time with Step or RunTo.
// This struct lets tests force a search, a target or a hidden bar; it stands outside the anonymous
// namespace so that a friend declaration can name it.
struct HardPointTestAccess {
    static void FindTarget(HardPoint& h) { h.FindTarget(); }
    static void SetTarget(HardPoint& h, ObjectRef t) { h.target = t; }
    static void HideHealth(HardPoint& h) { h.showingHealth = false; }
};

namespace {

using Access = HardPointTestAccess;
constexpr float kDt = 1.0f / 64.0f;

using test::Angle;
using test::ExpectNear;

// A copy of a bolt's state at the end of the frame in which it was first seen, so the checks do
// not depend on what becomes of the bolt later.
struct Fired {
    double time;
    Vec3 position;
    Vec3 velocity;
    int team;
    bool hasParent;
    bool hasTarget;
};

class HardPointTest : public test::WorldTest {
  protected:
    // Also called by hand after a world reset, because templates and the two distant teams have to
    // be made again for the new world.
    void SetUp() override {
        WorldTest::SetUp();
        shot = world().AddTemplate("Bolt", [] {
            GameObject* o = World::Get().Create("Bolt");
            o->AddComponent<RigidBody>();
            // The speed of 40 comes back in the tests as the length of a bolt's velocity and as
            // the shot speed in the intercept calculation.
            o->AddComponent<Shot>().shotSpeed = 40.0f;
            return o;
        });
        boom = Marker("Boom");
        flash = Marker("Flash");
        spark = Marker("Spark");
        // Two teams far apart keep any win check from ending the match.
        Thing("Team4", Vec3(9000, 0, 0), false);
        // At 9000 units these objects are far outside the 150-unit range, so guns near the origin
        // cannot choose them.
        Thing("Team3", Vec3(-9000, 0, 0), false);
    }
    /// A carrier (with a rigid body) and a hard point on it, its muzzle two units ahead.
    Match* match = nullptr;  // the HUD's match, when a test made one
    // Does not call Setup, so the gun has neither its carrier's team nor a running search until
    // the test does so. The member carrier follows the latest call, and the match is null unless
    // one was made before.
    GameObject* MakeHardPoint(Vec3 position = Vec3(0.0f)) {
        carrier = world().Create("Carrier");
        carrier->SetPosition(position);
        carrier->AddComponent<RigidBody>();
        GameObject* o = world().Create("Gun", carrier);
        GameObject* muzzle = world().Create("Muzzle", o);
        muzzle->SetLocalPosition(Vec3(0, 0, 2));
        HardPoint& h = o->AddComponent<HardPoint>();
        h.shot = shot;
        h.firePoint = muzzle;
        h.explosion = boom;
        h.explosionFlash = flash;
        h.match = match;  // as the carrier hands it over
        return o;
    }
    // With a body the object can be given a velocity, which the aim takes into account. Without
    // one it counts as standing still.
    GameObject* Thing(const std::string& tag, Vec3 position, bool body = false) {
        GameObject* o = world().Create("Thing");
        o->SetTag(tag);
        o->SetPosition(position);
        if (body) o->AddComponent<RigidBody>();
        return o;
    }
    GameObject* MakeShot(int team, int damage, ObjectRef parent = nullptr) {
        GameObject* s = world().Create("LiveShot");
        Shot& sh = s->AddComponent<Shot>();
        sh.team = team;
        sh.damage = damage;
        sh.parent = parent;
        sh.isPlayerShot = parent && parent->GetComponent<Player3D>();  // as the player's weapons mark theirs
        sh.shotExplosion = spark;
        return s;
    }
    static HardPoint& H(GameObject* o) { return *o->GetComponent<HardPoint>(); }
    // Bolts are found by name after the world has moved, so the time recorded is that of the
    // frame's end.
    void Step(float dt = kDt) {
        world().Step(dt);
        for (GameObject* o : world().LiveObjects()) {
            // The insertion both tests and marks a bolt: it succeeds only for a key not met
            // before, so a bolt that lives for many frames is logged once.
            if (!o || o->Name() != "Bolt" || !seen.insert(o->Ref().Key()).second) continue;
            Shot* s = o->GetComponent<Shot>();
            fired.push_back({world().TimeExact(), o->Position(), o->GetComponent<RigidBody>()->Velocity(),
                             s->team, static_cast<bool>(s->parent), static_cast<bool>(s->Target())});
        }
    }
    void RunTo(double t, float dt = kDt) {
        // The small margin keeps rounding in the summed time from adding an extra frame at the
        // target time.
        while (world().TimeExact() < t - 1e-9)
            Step(dt);
    }
    // Counts objects marked for destruction too, as long as they are still in the world's list.
    int Count(const std::string& name) const {
        int n = 0;
        for (GameObject* o : World::Get().LiveObjects()) {
            if (o && o->Name() == name) ++n;
        }
        return n;
    }

    Template *shot = nullptr, *boom = nullptr, *flash = nullptr, *spark = nullptr;
    GameObject* carrier = nullptr;
    std::vector<Fired> fired;
    std::unordered_set<uint64_t> seen;
};

// --- set-up ---------------------------------------------------------------------------------------

TEST_F(HardPointTest, SetupTakesTheCarriersTeamAndStartsTheSearchTwoSecondsLater) {
    GameObject* o = MakeHardPoint();
    GameObject* enemy = Thing("Team1", Vec3(0, 0, 50));
    Step();
    EXPECT_EQ(H(o).StartHealth(), 10.0f);
    ASSERT_NE(H(o).HealthBar(), nullptr);
    // Three seconds is longer than the search delay, so a delay that began at creation would
    // already have produced a target.
    RunTo(3.0);
    EXPECT_FALSE(H(o).Target());  // nothing searches before Setup
    H(o).Setup(carrier, 2);
    EXPECT_EQ(H(o).myTeam, 2);
    EXPECT_EQ(o->Tag(), "Team3");
    EXPECT_EQ(H(o).Parent(), carrier);
    const double setup = world().TimeExact();
    // The loop gives up after five seconds, so a gun that never searches fails the check below and
    // does not hang the test.
    while (!H(o).Target() && world().TimeExact() < setup + 5.0)
        Step();
    EXPECT_NEAR(world().TimeExact() - setup, 2.0, kDt + 1e-5);
    EXPECT_EQ(H(o).Target(), enemy);
}

TEST_F(HardPointTest, AMissingShotOrMuzzleIsReportedAtSetUpAndNothingFires) {
    struct Case {
        const char* name;
        // A lambda without captures converts to a plain function pointer, which lets the table
        // hold the change for each case.
        void (*breakIt)(HardPoint&);
        const char* warning;  // part of the warning line, or nullptr for a sound hard point
    };
    const Case cases[] = {
        {"sound", [](HardPoint&) {}, nullptr},
        {"no shot template", [](HardPoint& h) { h.shot = nullptr; }, "shot template"},
        {"no fire point", [](HardPoint& h) { h.firePoint = nullptr; }, "fire point"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fired.clear();
        GameObject* o = MakeHardPoint();
        // The field is cleared before the first step, because missing parts are reported during
        // set-up.
        c.breakIt(H(o));
        Thing("Team1", Vec3(0, 0, 50));
        Log::StartCapture();
        Step();
        test::ExpectOneWarningOrNone(c.warning);
        H(o).Setup(carrier, 2);
        // Four seconds cover the two-second delay and leave time for several shots from a sound
        // gun.
        RunTo(world().TimeExact() + 4.0);
        // The search does not need a shot or a muzzle: a broken gun still finds its target and
        // only holds its fire.
        EXPECT_TRUE(H(o).Target());
        EXPECT_EQ(fired.empty(), c.warning != nullptr);
        world().Destroy(carrier);
        Step();
    }
}

// --- the 150-unit search and fire -----------------------------------------------------------------

TEST_F(HardPointTest, SearchTakesOnlyEnemiesCloserThan150) {
    struct Case {
        float distance;
        bool chosen;
    };
    // The limit is strict: an enemy at exactly 150 is left alone and one at 149.9 is taken.
    const Case cases[] = {{150.0f, false}, {149.9f, true}, {10.0f, true}, {400.0f, false}};
    GameObject* o = MakeHardPoint(Vec3(10, 20, 30));
    Step();
    H(o).Setup(carrier, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        // The direction has length 1, so the distance is the table's number: 150 gives an offset
        // of (0, 90, 120). The gun is away from the origin, which shows that the distance is
        // measured from the gun.
        GameObject* enemy = Thing("Team2", Vec3(10, 20, 30) + Vec3(0, 0.6f, 0.8f) * c.distance);
        Access::SetTarget(H(o), nullptr);
        Access::FindTarget(H(o));
        EXPECT_EQ(H(o).Target() == enemy, c.chosen);
        world().Destroy(enemy);
        // Removes the enemy at once, without a frame, so the next case starts with only its own
        // enemy near the gun.
        world().FlushDestroyed();
    }
}

TEST_F(HardPointTest, SearchDrawsAsTheListOfNearbyEnemiesWould) {
    GameObject* o = MakeHardPoint();
    Step();
    H(o).Setup(carrier, 1);           // "Team2"
    Thing("Team1", Vec3(0, 0, 200));  // too far
    Thing("Team1", Vec3(0, 0, 20));
    Thing("Team2", Vec3(0, 0, 30));  // its own team
    Thing("Team3", Vec3(0, 0, 500));
    Thing("Team3", Vec3(0, 40, 0));
    Thing("Team4", Vec3(60, 0, 0));
    std::vector<GameObject*> candidates;
    // The order of tags is part of the check. The gun must number its candidates as this list
    // does, or the same random draw would pick a different object.
    for (const char* tag : {"Team1", "Team3", "Team4"}) {
        for (GameObject* c : world().FindAllWithTag(tag)) {
            if (glm::length(c->Position() - o->Position()) < 150.0f) candidates.push_back(c);
        }
    }
    ASSERT_EQ(candidates.size(), 3u);
    std::vector<int> picks(candidates.size(), 0);
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        Random::Seed(seed);
        const int expected = Random::Range(0, static_cast<int>(candidates.size()));
        // Seeding again gives the gun the same draw as the line above. That works only if its
        // choice is the first use of the generator within FindTarget.
        Random::Seed(seed);
        Access::SetTarget(H(o), nullptr);
        Access::FindTarget(H(o));
        ASSERT_TRUE(H(o).Target());
        EXPECT_EQ(H(o).Target().Get(), candidates[expected]) << seed;
        ++picks[expected];
    }
    // An even choice gives about 100 picks for each of the three over 300 seeds. The seeds are
    // fixed, so the counts do not vary between runs.
    for (int n : picks)
        EXPECT_GT(n, 60);
}

TEST_F(HardPointTest, FiresAlongItsMuzzleAtShotSpeedWithItsTeamOnly) {
    GameObject* o = MakeHardPoint();
    Thing("Team1", Vec3(0, 0, 100));
    Step();
    H(o).Setup(carrier, 3);
    carrier->GetComponent<RigidBody>()->SetVelocity(Vec3(7, 0, 0));  // not added to the shots
    GameObject* muzzle = o->FindChild("Muzzle");
    const double end = world().TimeExact() + 2.5;
    while (world().TimeExact() < end) {
        const size_t before = fired.size();
        Step();
        // Only frames that add a bolt are compared, because the gun turns and the muzzle moves
        // with it from frame to frame.
        if (fired.size() == before) continue;
        // It leaves the muzzle along the muzzle's facing of that moment.
        ExpectNear(fired.back().position, muzzle->Position());
        ExpectNear(fired.back().velocity, muzzle->Forward() * 40.0f);
    }
    ASSERT_FALSE(fired.empty());
    // Bolts carry a team but neither a parent nor a target, so they fly unguided and name no
    // shooter.
    for (const Fired& f : fired) {
        EXPECT_NEAR(glm::length(f.velocity), 40.0f, 1e-3f);
        EXPECT_EQ(f.team, 3);
        EXPECT_FALSE(f.hasParent);
        EXPECT_FALSE(f.hasTarget);
    }
}

TEST_F(HardPointTest, ATargetAt150OrBeyondIsDroppedWithoutAShot) {
    struct Case {
        float distance;
        bool fires;
    };
    const Case cases[] = {{150.0f, false}, {1000.0f, false}, {149.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        World::Get().Reset();
        // The reset also removed the templates and teams. The record of seen keys is cleared
        // below, so that a key used again in the new world is not taken for an old bolt.
        SetUp();
        fired.clear();
        seen.clear();
        GameObject* o = MakeHardPoint();
        // The object has no team tag, so the search cannot find it. It becomes a target only by
        // being set directly.
        GameObject* player = Thing("", Vec3(0, 0, c.distance));
        H(o).Setup(carrier, 1);
        Step();
        Access::SetTarget(H(o), player);  // as a look from the player at any distance leaves it
        // Just past the first attempt at 2 s and well before the next, 0.2 s later, so exactly one
        // attempt has been made.
        RunTo(2.0 + 2 * kDt);
        EXPECT_EQ(fired.size(), c.fires ? 1u : 0u);
        EXPECT_EQ(static_cast<bool>(H(o).Target()), c.fires);
        EXPECT_EQ(H(o).BurstNumber(), 1);  // the attempt counts either way
    }
}

TEST_F(HardPointTest, DropsATargetThatJoinedItsTeam) {
    GameObject* o = MakeHardPoint();
    GameObject* enemy = Thing("Team2", Vec3(0, 0, 50));
    Step();
    H(o).Setup(carrier, 0);
    RunTo(world().TimeExact() + 2.05);
    ASSERT_EQ(H(o).Target(), enemy);
    enemy->SetTag("Team1");
    const size_t before = fired.size();
    // Slightly more than the 0.2 s between attempts, so the gun has looked at its target again and
    // noticed the new tag. One more shot at most is accepted.
    RunTo(world().TimeExact() + 0.21);
    EXPECT_FALSE(H(o).Target());
    EXPECT_LE(fired.size(), before + 1);
}

TEST_F(HardPointTest, BurstsOfFourThenAPauseOfOneToThreeSeconds) {
    GameObject* o = MakeHardPoint();
    Thing("Team2", Vec3(0, 0, 60));
    H(o).Setup(carrier, 0);
    Step();
    const double t0 = world().TimeExact();
    // The coarser step of 1/32 s shortens the long run, and the tolerances below widen to match. A
    // cycle takes about 2.6 s on average, so 80 s hold some thirty pauses.
    RunTo(t0 + 80.0, 1.0f / 32.0f);
    ASSERT_GT(fired.size(), 40u);
    // The first search comes at 2 s, as does the first attempt, so the first burst is whole.
    EXPECT_NEAR(fired[0].time - t0, 2.0, 1.0 / 32.0 + 1e-4);
    double shortest = 10.0, longest = 0.0;
    for (size_t i = 1; i < fired.size(); ++i) {
        const double gap = fired[i].time - fired[i - 1].time;
        // Shots 0 to 3 form the first burst, so the gap before shot 4, and before each further
        // multiple of four, is a pause.
        if (i % 4 != 0) {
            EXPECT_NEAR(gap, 0.2, 1.0 / 32.0 + 1e-4) << i;
        } else {
            EXPECT_GE(gap, 1.0 - 1e-4) << i;
            EXPECT_LE(gap, 3.0 + 1.0 / 32.0 + 1e-4) << i;
            shortest = std::min(shortest, gap);
            longest = std::max(longest, gap);
        }
    }
    // Staying within 1 to 3 s would also hold for a fixed pause. These two checks require short
    // and long ones, so the length must vary.
    EXPECT_LT(shortest, 1.6);
    EXPECT_GT(longest, 2.4);
}

TEST_F(HardPointTest, NumBurstsSetsTheBurstLength) {
    GameObject* o = MakeHardPoint();
    // A burst holds one shot more than this number, so 1 means two shots, at about 2.0 s and 2.2
    // s.
    H(o).numBursts = 1;
    Thing("Team2", Vec3(0, 0, 60));
    H(o).Setup(carrier, 0);
    Step();
    const double t0 = world().TimeExact();
    RunTo(t0 + 2.3);
    EXPECT_EQ(fired.size(), 2u);
    // The pause lasts at least a second from the shot at 2.2 s, so nothing may fire before about
    // 3.2 s.
    RunTo(t0 + 3.1);
    EXPECT_EQ(fired.size(), 2u);  // in the pause
}

// --- aim --------------------------------------------------------------------------------------------

TEST_F(HardPointTest, LeadsFromItsMuzzleWithTheCarriersVelocity) {
    GameObject* o = MakeHardPoint();
    GameObject* enemy = Thing("Team2", Vec3(30, 0, 80), true);
    // Target and carrier move along different axes, so leaving out either velocity or swapping the
    // two would change the aim point.
    enemy->GetComponent<RigidBody>()->SetVelocity(Vec3(0, 5, 0));
    carrier->GetComponent<RigidBody>()->SetVelocity(Vec3(3, 0, 0));
    Step();
    H(o).Setup(carrier, 0);
    RunTo(world().TimeExact() + 2.05);
    ASSERT_EQ(H(o).Target(), enemy);
    // Refreshed every 0.2 s; check right after one.
    Vec3 aim = H(o).TargetPoint();
    while (H(o).TargetPoint() == aim)
        Step();
    const Vec3 muzzle = o->FindChild("Muzzle")->Position();
    ExpectNear(H(o).TargetPoint(),
               Helper::FirstOrderIntercept(muzzle, Vec3(3, 0, 0), 40.0f, enemy->Position(), Vec3(0, 5, 0)),
               1e-3f);
}

TEST_F(HardPointTest, AimsStraightAtATargetWithoutABody) {
    GameObject* o = MakeHardPoint();
    GameObject* enemy = Thing("Team2", Vec3(30, 0, 80));
    Step();
    H(o).Setup(carrier, 0);
    RunTo(world().TimeExact() + 2.5);
    // With no velocity to lead and the carrier at rest, the aim point is simply the target's
    // position.
    ExpectNear(H(o).TargetPoint(), enemy->Position());
}

TEST_F(HardPointTest, TurnsTowardItsAimPointEachFrame) {
    GameObject* o = MakeHardPoint();
    Thing("Team2", Vec3(80, 0, 0));
    Step();
    H(o).Setup(carrier, 0);
    // This falls between the aim refreshes at about 2.2 s and 2.4 s, so the aim point read next is
    // the one the following frame uses.
    RunTo(world().TimeExact() + 2.3);
    const Vec3 aim = H(o).TargetPoint();
    const Quat before = o->Rotation();
    const Vec3 from = o->FindChild("Muzzle")->Position();
    Step();
    // One frame turns the gun 5/64, about 8%, of the way from its rotation before the step towards
    // the aim direction.
    EXPECT_LT(Angle(o->Rotation(), Slerp(before, LookRotation(NormalizedOrZero(aim - from)), kDt * 5.0f)),
              1e-4f);
    RunTo(world().TimeExact() + 3.0);
    EXPECT_GT(o->Forward().x, 0.99f);
}

// --- the bar --------------------------------------------------------------------------------------

TEST_F(HardPointTest, TheBarShowsWhileLookedAtAndGoesHalfASecondAfter) {
    GameObject* o = MakeHardPoint();
    GameObject* player = Thing("", Vec3(0, 0, 40));
    Step();
    // Looking for 20 frames takes about 0.31 s. The bar must then last another half second, so the
    // time runs from the latest look and not from the first.
    for (int i = 0; i < 20; ++i) {
        H(o).ShowHealth(player);
        Step();
        EXPECT_TRUE(H(o).ShowingHealth());
    }
    const double left = world().TimeExact();
    while (H(o).ShowingHealth())
        Step();
    EXPECT_NEAR(world().TimeExact() - left, 0.5, kDt + 1e-4);
    H(o).ShowHealth(player);
    H(o).ClearHealth();
    EXPECT_FALSE(H(o).ShowingHealth());
}

TEST_F(HardPointTest, ALookTurnsAnEnemyHardPointOnThePlayerThreeTimesInTen) {
    GameObject* enemy = MakeHardPoint();
    GameObject* friendly = MakeHardPoint();
    // The player is untagged and 400 units away, so a search could not pick it. A target seen here
    // comes from the look itself.
    GameObject* player = Thing("", Vec3(0, 0, 400));
    Step();
    H(enemy).Setup(carrier, 2);
    int turned = 0;
    for (int i = 0; i < 1000; ++i) {
        Access::SetTarget(H(enemy), nullptr);
        // Hiding the bar makes the next look count as a new one. The draw is made only when the
        // bar was not already showing.
        Access::HideHealth(H(enemy));
        H(enemy).ShowHealth(player);
        if (H(enemy).Target() == player) ++turned;
        Access::SetTarget(H(enemy), nullptr);
        H(enemy).ShowHealth(player);  // already showing: no draw can change it
        EXPECT_FALSE(H(enemy).Target());

        Access::HideHealth(H(friendly));
        H(friendly).ShowHealth(player);  // team 0 never turns, but shows its bar
        EXPECT_FALSE(H(friendly).Target());
        EXPECT_TRUE(H(friendly).ShowingHealth());
    }
    // About 300 turns are expected. The spread of such a count is near 14, so the limits of 250
    // and 350 leave more than three times that on either side.
    EXPECT_GT(turned, 250);
    EXPECT_LT(turned, 350);
}

// --- damage and death -------------------------------------------------------------------------------

class HardPointDamageTest : public HardPointTest {
  protected:
    // The HUD and its match are made before any gun, because MakeHardPoint copies the match
    // pointer into the gun when it is built.
    void SetUp() override {
        HardPointTest::SetUp();
        hud = world().Create("HUD");
        hud->SetTag("UserInterface");
        ui = &hud->AddComponent<UserInterface>();
        match = &hud->AddComponent<Match>();
        match->view = hud;
        ui->match = match;
        player = world().Create("Player");
        // Switched off before Player3D is added, so the object serves only as the shooter that a
        // shot names.
        player->SetActive(false);
        player->AddComponent<Player3D>();
    }
    GameObject* hud = nullptr;
    UserInterface* ui = nullptr;
    GameObject* player = nullptr;
};

TEST_F(HardPointDamageTest, TwoPlayerShotsDestroyItAndScoreItsStartingHealth) {
    GameObject* o = MakeHardPoint();
    const ObjectRef ref = o;
    Step();
    H(o).Setup(carrier, 1);
    GameObject* first = MakeShot(0, 5, player);
    H(o).OnTriggerEnter(*first);
    // Damage counts in full here: 10 health less 5 leaves 5, and the bar shows that as 50 percent.
    EXPECT_EQ(H(o).health, 5);
    EXPECT_FLOAT_EQ(H(o).HealthBar()->Status(), 50.0f);
    EXPECT_TRUE(first->IsDestroying());
    H(o).OnCollisionEnter(*MakeShot(0, 5, player));
    EXPECT_TRUE(o->IsDestroying());
    // The score is the gun's starting health of 10, whatever the last shot's damage was.
    EXPECT_EQ(ui->playerScore, 10);
    EXPECT_EQ(Count("Spark"), 2);
    EXPECT_EQ(Count("Boom"), 1);
    Step();
    // The gun is only marked at the killing hit. Its reference becomes empty once the next step
    // has removed it.
    EXPECT_FALSE(ref);
    EXPECT_TRUE(carrier->Ref());  // the carrier fights on
}

// The shot names the player as its parent, yet its team decides: the spark appears, but health
// stays at 10 and the shot flies on.
TEST_F(HardPointDamageTest, AShotOfItsOwnTeamShowsItsHitAndDoesNoDamage) {
    GameObject* o = MakeHardPoint();
    Step();
    H(o).Setup(carrier, 1);
    GameObject* s = MakeShot(1, 5, player);
    H(o).OnTriggerEnter(*s);
    EXPECT_EQ(H(o).health, 10);
    EXPECT_FALSE(s->IsDestroying());
    EXPECT_EQ(Count("Spark"), 1);
}

TEST_F(HardPointDamageTest, OneExplosionDestroysItAndScoresNothing) {
    GameObject* o = MakeHardPoint();
    // Set before the first step, so 400 also becomes the starting health that the bar measures
    // against.
    H(o).health = 400;
    Step();
    GameObject* blast = world().Create("Blast");
    blast->SetTag("Explosion");
    H(o).OnTriggerEnter(*blast);
    EXPECT_TRUE(o->IsDestroying());
    // An explosion takes 500, so 400 falls to -100. Health is not held at zero, and the bar shows
    // -100 of 400 as -25 percent.
    EXPECT_EQ(H(o).health, -100);
    EXPECT_FLOAT_EQ(H(o).HealthBar()->Status(), -25.0f);
    EXPECT_EQ(ui->playerScore, 0);
}

TEST_F(HardPointDamageTest, KillsByAIShotsScoreNothing) {
    GameObject* o = MakeHardPoint();
    Step();
    H(o).Setup(carrier, 1);
    // This shot has no parent, so there is no player to credit, although its 50 damage kills a gun
    // with 10 health.
    H(o).OnTriggerEnter(*MakeShot(2, 50));
    EXPECT_TRUE(o->IsDestroying());
    EXPECT_EQ(ui->playerScore, 0);
}

TEST_F(HardPointDamageTest, DeathEffectFollowsTheStoredSettings) {
    struct Case {
        int useExplosions, lowQuality;
        int booms, flashes;
    };
    // Effects appear only when the first setting is exactly 1, so 2 gives none. The flash needs
    // the second to be exactly 1, and a value of 3 still gives the full explosion.
    const Case cases[] = {{1, 0, 1, 0}, {1, 1, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 0}, {2, 1, 0, 0}, {1, 3, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.useExplosions << "/" << c.lowQuality);
        Settings::SetInt(Keys::UseExplosions, c.useExplosions);
        Settings::SetInt(Keys::LowQualityExplosions, c.lowQuality);
        GameObject* o = MakeHardPoint(Vec3(4, 5, 6));
        Step();
        // Effects from earlier cases may still be in the world, so each case compares the counts
        // before and after its own kill.
        const int booms = Count("Boom"), flashes = Count("Flash");
        H(o).TakeDamage(nullptr, 10);
        EXPECT_TRUE(o->IsDestroying());
        EXPECT_EQ(Count("Boom") - booms, c.booms);
        EXPECT_EQ(Count("Flash") - flashes, c.flashes);
        Step();
    }
}

// The object stays in the world until the next step, so more hits can still reach it. Those after
// the first kill must change nothing: the score is 10 and not 20, and health stays at 0.
TEST_F(HardPointDamageTest, DiesOnceWhenStruckAgainBeforeItsRemoval) {
    GameObject* o = MakeHardPoint();
    Step();
    H(o).Setup(carrier, 1);
    H(o).TakeDamage(player, 10);
    H(o).TakeDamage(player, 10);
    GameObject* blast = world().Create("Blast");
    blast->SetTag("Explosion");
    H(o).OnTriggerEnter(*blast);
    EXPECT_TRUE(H(o).Dead());
    EXPECT_EQ(ui->playerScore, 10);
    EXPECT_EQ(Count("Boom"), 1);
    EXPECT_EQ(H(o).health, 0);
}

// The bar is made in the first step, so earlier damage must cope with a null bar. Starting health
// is also taken then, which makes it 7 and not 10.
TEST_F(HardPointDamageTest, DamageBeforeItsCreationStepSkipsTheBar) {
    GameObject* o = MakeHardPoint();
    H(o).TakeDamage(nullptr, 3);
    EXPECT_EQ(H(o).health, 7);
    EXPECT_EQ(H(o).HealthBar(), nullptr);
    Step();
    EXPECT_EQ(H(o).StartHealth(), 7.0f);
}

}  // namespace
}  // namespace qd
