// Shots: life time, trails, the impact-effect rule, guidance and the wall rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestSupport.h"
#include "ai/AIUnit.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"
#include "projectiles/Shot.h"
#include "world/Intercept.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

// A power of two, so the step is exact in binary and adding it up brings no rounding error into
// the time limits checked below.
constexpr float kDt = 1.0f / 64.0f;

using test::Angle;
using test::ExpectNear;

// Tests make a shot with Launch, change its fields through S before the first frame, then run
// frames and compare target, velocity and effects. Shots are built directly rather than cloned by
// a weapon, so each field a launcher would set is under the test's control. Teams count from 0
// while tags count from 1: a shot of team 0 belongs to "Team1".
class ShotTest : public test::WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The two effects are marker templates, told apart later only by the names of their
        // clones.
        explosion = Marker("Explosion");
        flash = Marker("Flash");
    }
    /// A shot as a launcher leaves it: cloned at a point, its velocity and fields set, not yet started.
    GameObject* Launch(Vec3 position, Vec3 velocity, bool guided = false, int team = 0) {
        GameObject* o = world().Create("Shot");
        o->SetPosition(position);
        // The nose points along the flight, as guidance turns from this heading. A zero velocity
        // is allowed and gives a zero direction.
        o->SetRotation(LookRotation(NormalizedOrZero(velocity)));
        o->AddComponent<RigidBody>().SetVelocity(velocity);
        // The shot's own speed keeps its default, which the guidance tests expect to be 20.
        // Launching at another speed, such as 35 or 50, makes it visible when guidance takes over.
        Shot& s = o->AddComponent<Shot>();
        s.isGuided = guided;
        s.team = team;
        s.shotExplosion = explosion;
        s.shotFlash = flash;
        return o;
    }
    GameObject* MakeObject(const std::string& tag, Vec3 position, Vec3 velocity = Vec3(0.0f),
                           bool body = true) {
        GameObject* o = world().Create("Thing");
        o->SetTag(tag);
        o->SetPosition(position);
        // Without a body the object has no velocity to lead, so it is aimed at as standing still.
        if (body) o->AddComponent<RigidBody>().SetVelocity(velocity);
        return o;
    }
    // Neither helper checks for a missing component, so both need a live object made by Launch or,
    // for Body, one with a body.
    static Shot& S(GameObject* o) { return *o->GetComponent<Shot>(); }
    static RigidBody& Body(GameObject* o) { return *o->GetComponent<RigidBody>(); }
    int Count(const std::string& name) const {
        int n = 0;
        for (GameObject* o : World::Get().LiveObjects()) {
            if (o && o->Name() == name) ++n;
        }
        return n;
    }
    // Keeps the last match of the list, and returns null when there is none, so check the count
    // before using it.
    GameObject* Newest(const std::string& name) const {
        GameObject* found = nullptr;
        for (GameObject* o : World::Get().LiveObjects()) {
            if (o && o->Name() == name) found = o;
        }
        return found;
    }
    Template* explosion = nullptr;
    Template* flash = nullptr;
};

// --- life time and trails -------------------------------------------------------------------------

TEST_F(ShotTest, LivesForItsDestroyTime) {
    GameObject* o = Launch(Vec3(0.0f), Vec3(0, 0, 20));
    S(o).destroyTime = 3.0f;
    // The reference turns false once the object is gone, where the raw pointer would dangle.
    ObjectRef ref = o;
    Frames(1, kDt);
    // Taken after the first frame, because that frame starts the shot and its life counts from
    // there. The checks then stand two steps before 3 s and one step after.
    const double t0 = world().TimeExact();
    RunUntil(t0 + 3.0 - 2 * kDt, kDt);
    EXPECT_TRUE(ref);
    RunUntil(t0 + 3.0 + kDt, kDt);
    EXPECT_FALSE(ref);
}

TEST_F(ShotTest, ShowsItsEffectWhereItIsWhenItsLifeRunsOut) {
    GameObject* o = Launch(Vec3(0.0f), Vec3(0, 0, 20));
    S(o).destroyTime = 1.0f;
    S(o).explodeOnDestroy = true;
    Frames(1, kDt);
    Vec3 last;
    ObjectRef ref = o;
    while (ref) {
        // Holds the position from before the frame that ends the shot; the effect must match it,
        // so the shot does not fly on before it is shown.
        last = ref->Position();
        Frames(1, kDt);
    }
    ASSERT_EQ(Count("Explosion"), 1);
    ExpectNear(Newest("Explosion")->Position(), last);
    EXPECT_GT(last.z, 15.0f);  // it flew on the launcher's velocity
}

TEST_F(ShotTest, NoEffectOnDestructionUnlessAskedFor) {
    GameObject* o = Launch(Vec3(0.0f), Vec3(0, 0, 20));
    // The shot is gone halfway through the run. Both effect names are counted, so neither may
    // appear.
    S(o).destroyTime = 0.5f;
    RunUntil(1.0, kDt);
    EXPECT_EQ(Count("Explosion") + Count("Flash"), 0);
}

TEST_F(ShotTest, TrailIsHiddenOnlyWhenShowTrailsReadsZero) {
    struct Case {
        int stored;  // -1: nothing stored
        bool shown;
    };
    // Nothing stored counts as shown, and so does every listed value but 0, even the negative one.
    const Case cases[] = {{-1, true}, {0, false}, {1, true}, {2, true}, {-3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Cleared for each case, or the -1 row would read what an earlier test or row had stored.
        Settings::Clear();
        if (c.stored != -1) Settings::SetInt(Keys::ShowTrails, c.stored);
        GameObject* o = Launch(Vec3(0.0f), Vec3(0, 0, 20));
        GameObject* trail = world().Create("Trail", o);
        S(o).trailEffect = trail;
        Frames(1, kDt);
        EXPECT_EQ(trail->ActiveSelf(), c.shown);
    }
    // Without a trail the setting has nothing to hide.
    Settings::SetInt(Keys::ShowTrails, 0);
    // Nothing is compared here: it is enough that a shot with no trail gets through its first
    // frame with the setting at zero.
    Launch(Vec3(0.0f), Vec3(0, 0, 20));
    Frames(1, kDt);
}

// --- the impact-effect rule -----------------------------------------------------------------------

TEST_F(ShotTest, ImpactEffectRuleTable) {
    struct Case {
        int shotHits;  // -1: nothing stored
        bool playerShot;
        bool hasFlash;
        const char* expected;  // nullptr: no effect
    };
    // Nothing stored counts as 1, which gives the explosion to all shots. With other values only
    // the player's shots keep it; the rest show the flash, or nothing when they have none.
    const Case cases[] = {
        {-1, false, true, "Explosion"}, {1, false, true, "Explosion"}, {0, true, true, "Explosion"},
        {0, false, true, "Flash"},      {0, false, false, nullptr},    {2, false, true, "Flash"},
        {0, true, false, "Explosion"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shotHits << " " << c.playerShot << " " << c.hasFlash);
        Settings::Clear();
        if (c.shotHits != -1) Settings::SetInt(Keys::ShotHits, c.shotHits);
        GameObject* o = Launch(Vec3(0.0f), Vec3(0, 0, 20));
        S(o).isPlayerShot = c.playerShot;
        if (!c.hasFlash) S(o).shotFlash = nullptr;
        TemplateRef effect = S(o).ImpactEffect();
        if (c.expected) {
            ASSERT_NE(effect, nullptr);
            EXPECT_EQ(effect->Name(), c.expected);
        } else {
            EXPECT_EQ(effect, nullptr);
        }
        // The same rule at destruction.
        S(o).explodeOnDestroy = true;
        // Effects of earlier rows are still in the world, so only the difference is compared.
        const int before = Count("Explosion") + Count("Flash");
        // The shot is destroyed without having run a frame, and flushing carries out the
        // destruction at once, so the rule must work for a shot that was never started.
        world().Destroy(o);
        world().FlushDestroyed();
        EXPECT_EQ(Count("Explosion") + Count("Flash") - before, c.expected ? 1 : 0);
    }
}

// --- guidance -------------------------------------------------------------------------------------

TEST_F(ShotTest, GuidedShotWithoutATargetFliesStraightUntilItsFirstSearch) {
    // Launched at 35, not at its own 20, with the enemy off to the side: any early steering would
    // show in both speed and heading.
    GameObject* o = Launch(Vec3(0.0f), Vec3(0, 0, 35), true, 0);
    GameObject* enemy = MakeObject("Team2", Vec3(200, 0, 0));
    Frames(1, kDt);
    const double t0 = world().TimeExact();
    const Quat heading = o->Rotation();
    // Stops two steps short of the first search at 2 s, so rounding at the limit cannot let the
    // search slip into the loop.
    while (world().TimeExact() < t0 + 2.0 - 2 * kDt) {
        Frames(1, kDt);
        EXPECT_FALSE(S(o).Target());
        ExpectNear(Body(o).Velocity(), Vec3(0, 0, 35));
        EXPECT_LT(Angle(o->Rotation(), heading), 1e-6f);
    }
    RunUntil(t0 + 2.0 + kDt, kDt);
    EXPECT_EQ(S(o).Target(), enemy);
    // The search only sets the target; the steered velocity is checked one frame later.
    Frames(1, kDt);
    // Now nose first at exactly its own speed.
    EXPECT_NEAR(glm::length(Body(o).Velocity()), 20.0f, 1e-4f);
    ExpectNear(Body(o).Velocity(), o->Forward() * 20.0f, 1e-4f);
}

TEST_F(ShotTest, HandedTargetGetsAnAimPointBeforeTheFirstFrameAndIsSteeredAtShotSpeed) {
    GameObject* enemy = MakeObject("Team3", Vec3(100, 0, 100), Vec3(0, 0, 5));
    GameObject* o = Launch(Vec3(0.0f), Vec3(0, 0, 50), true, 0);
    S(o).SetTarget(enemy);
    const Quat before = o->Rotation();
    Frames(1, kDt);
    // The aim point was worked out at creation, from the shot's own velocity, before the first turn.
    const Vec3 from = o->Position();
    // The launcher's 50 along z goes in as the shot's velocity and its own 20 as the speed. Taking
    // the already steered velocity here would give another aim point.
    const Vec3 expectedAim =
        Helper::FirstOrderIntercept(from, Vec3(0, 0, 50), 20.0f, enemy->Position(), Vec3(0, 0, 5));
    ExpectNear(S(o).TargetPoint(), expectedAim, 1e-3f);
    // Each frame turns by a share of the remaining angle, the step times 5: at 1/64 s that is
    // 5/64, about 8 percent.
    const Quat turned = Slerp(before, LookRotation(NormalizedOrZero(expectedAim - from)), kDt * 5.0f);
    EXPECT_LT(Angle(o->Rotation(), turned), 1e-3f);
    for (int i = 0; i < 60; ++i) {
        Frames(1, kDt);
        // From the first frame on the speed is held at 20 and only the direction changes, always
        // along the nose.
        EXPECT_NEAR(glm::length(Body(o).Velocity()), 20.0f, 1e-4f);
        ExpectNear(Body(o).Velocity(), o->Forward() * 20.0f, 1e-4f);
    }
    EXPECT_GT(o->Position().x, 1.0f);  // it has turned toward the target
}

TEST_F(ShotTest, AimPointIsRefreshedEveryFifthOfASecondOnly) {
    GameObject* enemy = MakeObject("Team2", Vec3(0, 0, 300), Vec3(0.0f), false);
    GameObject* o = Launch(Vec3(0.0f), Vec3(0, 0, 20), true, 0);
    S(o).SetTarget(enemy);
    Frames(1, kDt);
    const double t0 = world().TimeExact();
    Frames(2, kDt);
    // Moved between two refreshes, so the aim point must stay where it was for the rest of the
    // interval.
    enemy->SetPosition(Vec3(0, 50, 300));
    const Vec3 aim = S(o).TargetPoint();
    while (S(o).TargetPoint() == aim)
        Frames(1, kDt);
    // 0.2 s is 12.8 steps, so no frame falls exactly on it; the refresh may be off by up to one
    // step.
    EXPECT_NEAR(world().TimeExact() - t0, 0.2, kDt + 1e-4);
    // Worked out from the shot's own position and velocity as they are at the refresh.
    ExpectNear(S(o).TargetPoint(), Helper::FirstOrderIntercept(o->Position(), Body(o).Velocity(), 20.0f,
                                                               enemy->Position(), Vec3(0.0f)));
    // The target rose from y = 0 to 50, so a higher aim point shows that its new position was
    // used.
    EXPECT_GT(S(o).TargetPoint().y, 1.0f);
}

TEST_F(ShotTest, LosingItsTargetLeavesItOnItsLastVelocityUntilANewOneIsFound) {
    GameObject* first = MakeObject("Team2", Vec3(60, 0, 200));
    GameObject* o = Launch(Vec3(0.0f), Vec3(0, 0, 20), true, 0);
    S(o).SetTarget(first);
    RunUntil(1.0, kDt);
    world().Destroy(first);
    Frames(1, kDt);
    const Vec3 v = Body(o).Velocity();
    const Quat r = o->Rotation();
    // Placed far to the other side of the lost target, so that steering toward it before a search
    // would change velocity and heading at once.
    GameObject* second = MakeObject("Team4", Vec3(-300, 0, 0));
    // No target until the next whole-second search.
    while (!S(o).Target()) {
        Frames(1, kDt);
        // Asked again after the frame, because the frame that finds the target may already change
        // the flight.
        if (!S(o).Target()) {
            ExpectNear(Body(o).Velocity(), v, 1e-5f);
            EXPECT_LT(Angle(o->Rotation(), r), 1e-6f);
        }
    }
    EXPECT_EQ(S(o).Target(), second);
    // The target was lost just after 1 s, which leaves the searches at 2 s and at 3 s to find the
    // new one.
    EXPECT_LE(world().TimeExact(), 3.0 + kDt);
}

TEST_F(ShotTest, ATargetThatChangesTeamStaysTheTarget) {
    GameObject* enemy = MakeObject("Team2", Vec3(0, 0, 200));
    GameObject* o = Launch(Vec3(0.0f), Vec3(0, 0, 20), true, 0);
    S(o).SetTarget(enemy);
    Frames(1, kDt);
    // The enemy now wears the shot's own team tag. Teams matter when a target is searched for; one
    // already held is kept, here past the searches at 2 s and 3 s.
    enemy->SetTag("Team1");
    RunUntil(3.0, kDt);
    EXPECT_EQ(S(o).Target(), enemy);
}

TEST_F(ShotTest, SearchSkipsTheShootersOwnTeam) {
    // A team-2 shot ("Team3") picks among "Team1", "Team2" and "Team4" alike.
    MakeObject("Team1", Vec3(100, 0, 0));
    MakeObject("Team2", Vec3(0, 100, 0));
    // All four stand 100 away from the shots, so distance cannot explain why this one is never
    // picked.
    MakeObject("Team3", Vec3(0, 0, 100));
    MakeObject("Team4", Vec3(-100, 0, 0));
    std::vector<GameObject*> shots;
    for (int i = 0; i < 300; ++i)
        shots.push_back(Launch(Vec3(0.0f), Vec3(0, 0, 1), true, 2));
    // Just past the first search at 2 s, so every shot has chosen once.
    RunUntil(2.0 + 2 * kDt, kDt);
    int counts[4] = {0, 0, 0, 0};
    for (GameObject* o : shots) {
        ASSERT_TRUE(S(o).Target());
        const std::string& tag = S(o).Target()->Tag();
        // The tag's last digit gives the index, so "Team3" counts in slot 2, the shots' own team.
        ++counts[tag.back() - '1'];
    }
    EXPECT_EQ(counts[2], 0);
    for (int t : {0, 1, 3}) {
        // Three candidates share 300 shots, about 100 each with a spread of about 8, so an even
        // choice very rarely falls to 70.
        EXPECT_GT(counts[t], 70) << t;
    }
}

TEST_F(ShotTest, NoCandidatesLeaveItFlyingStraight) {
    MakeObject("Team1", Vec3(0, 0, 100));  // its own team only
    GameObject* o = Launch(Vec3(0.0f), Vec3(0, 0, 7), true, 0);
    // Long enough for the searches at 2, 3 and 4 s to come up empty; the launch speed of 7 must
    // survive them all.
    RunUntil(4.5, kDt);
    EXPECT_FALSE(S(o).Target());
    ExpectNear(Body(o).Velocity(), Vec3(0, 0, 7));
}

TEST_F(ShotTest, OnItsAimPointTheDirectionIsZeroAndNothingBreaks) {
    GameObject* enemy = MakeObject("Team2", Vec3(5, 5, 5), Vec3(0.0f), false);
    // Shot and target share one point and the shot has no velocity, so both the launch heading and
    // the direction to the aim point are zero vectors, which a plain normalization would turn into
    // NaN.
    GameObject* o = Launch(Vec3(5, 5, 5), Vec3(0.0f), true, 0);
    S(o).SetTarget(enemy);
    Frames(3, kDt);
    const Vec3 v = Body(o).Velocity();
    EXPECT_FALSE(std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z));
    // Even with no direction to turn to, the shot flies along its nose at its own speed.
    EXPECT_NEAR(glm::length(v), 20.0f, 1e-3f);
    EXPECT_FALSE(std::isnan(o->Rotation().w));
}

TEST_F(ShotTest, UnguidedShotsAreLeftAlone) {
    GameObject* enemy = MakeObject("Team2", Vec3(100, 0, 0));
    GameObject* o = Launch(Vec3(0.0f), Vec3(0, 0, 33), false, 0);
    // A target alone does not steer a shot: with guidance off it is ignored, also past the time of
    // the first search.
    S(o).SetTarget(enemy);
    RunUntil(3.0, kDt);
    ExpectNear(Body(o).Velocity(), Vec3(0, 0, 33));
}

// --- the wall rule ---------------------------------------------------------------------------------

TEST_F(ShotTest, WallRuleTable) {
    struct Case {
        const char* name;
        bool destroyOnWall;
        const char* tag;
        int unitTeam;  // -1: no AI unit on the wall
        bool destroyed;
    };
    // A shot is destroyed only when its rule is on, the object is tagged "Wall" and it carries a
    // unit of another team. Each later row breaks one of these conditions.
    const Case cases[] = {
        {"enemy wall unit", true, "Wall", 2, true}, {"own team", true, "Wall", 0, false},
        {"plain wall", true, "Wall", -1, false},    {"not a wall", true, "Team3", 2, false},
        {"rule off", false, "Wall", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* wall = world().Create("Wall");
        wall->SetTag(c.tag);
        if (c.unitTeam >= 0) wall->AddComponent<AIUnit>().myTeam = c.unitTeam;
        GameObject* o = Launch(Vec3(3, 4, 5), Vec3(0, 0, 20));
        S(o).destroyOnWall = c.destroyOnWall;
        const int before = Count("Explosion");
        // Called directly, without physics, on a shot that has not run a frame, so it still stands
        // at its launch point.
        S(o).OnCollisionEnter(*wall);
        EXPECT_EQ(o->IsDestroying(), c.destroyed);
        // Counted before the flush: this effect comes from the collision itself, not from the
        // shot's destruction.
        EXPECT_EQ(Count("Explosion") - before, c.destroyed ? 1 : 0);
        if (c.destroyed) ExpectNear(Newest("Explosion")->Position(), Vec3(3, 4, 5));
        // Removes the marked shot before the next row; the walls stay, which does no harm as each
        // row passes its own.
        world().FlushDestroyed();
    }
}

TEST_F(ShotTest, WallRuleWithExplodeOnDestroyShowsTwoEffects) {
    GameObject* wall = world().Create("Wall");
    wall->SetTag("Wall");
    wall->AddComponent<AIUnit>().myTeam = 3;
    GameObject* o = Launch(Vec3(0.0f), Vec3(0, 0, 20));
    S(o).destroyOnWall = true;
    S(o).explodeOnDestroy = true;
    S(o).OnCollisionEnter(*wall);
    world().FlushDestroyed();
    // One effect comes from the collision and a second from the destruction carried out by the
    // flush; neither rule holds the other back.
    EXPECT_EQ(Count("Explosion"), 2);
}

}  // namespace
}  // namespace qd
