// AI units: set-up, the per-frame driver, targeting, fire control, damage, death and team changes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "TestSupport.h"
#include "ai/AIUnit.h"
#include "ai/DroneBuilder.h"
#include "ai/HardPoint.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/gui/Gui.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "player/Player3D.h"
#include "projectiles/Shot.h"
#include "ui/UserInterface.h"
#include "world/Intercept.h"
#include "world/Vocabulary.h"

namespace qd {

// Opens three members of AIUnit to the tests: one target draw on demand, a target set by hand, and
// a health bar put back to hidden. Tests can then repeat a single decision hundreds of times
// without stepping frames. It stands outside the unnamed namespace, so other files can name it as
// qd::AIUnitTestAccess.
struct AIUnitTestAccess {
    static void FindTarget(AIUnit& u) { u.FindTarget(); }
    static void SetTarget(AIUnit& u, ObjectRef t) { u.target = t; }
    static void HideHealth(AIUnit& u) { u.showingHealth = false; }
};

namespace {

using Access = AIUnitTestAccess;
// A delay of 0.2 seconds is 12.8 such frames, so timed events land up to one frame late. That is
// why many time checks below allow a tolerance of kDt.
constexpr float kDt = 1.0f / 64.0f;  // exact in binary, so frame times add up without drift

// A snapshot taken at the end of the frame in which a shot first shows up. Position and velocity
// are copies, so the shot's later flight does not alter them, while `object`, `target` and
// `parent` are references that turn empty once what they point to is gone.
struct ShotRecord {
    double time;
    Vec3 position;
    Vec3 velocity;
    ObjectRef object;
    ObjectRef target;  // as the launcher left it, before the shot's creation step
    int team;
    ObjectRef parent;
    std::string name;
};

using test::Angle;
using test::ExpectNear;

class AIUnitTest : public test::WorldTest {
  protected:
    // The base set-up goes first because it resets the World that the shot template is then added
    // to. Four materials are made, one per team index, with red values of 0, 0.1, 0.2 and 0.3, so
    // a wrong index shows up as a different material.
    void SetUp() override {
        WorldTest::SetUp();
        shotTemplate = MakeShotTemplate("Shot", 30.0f, false);
        for (int i = 0; i < 4; ++i)
            materials.push_back(MakeMaterial(Vec4(0.1f * i, 0.5f, 0.5f, 1.0f)));
    }

    // Registers a builder under `name`. The lambda copies its three values because it can run long
    // after this call has returned; capturing by reference would leave it reading dead parameters.
    Template* MakeShotTemplate(const std::string& name, float speed, bool guided) {
        return world().AddTemplate(name, [name, speed, guided] {
            GameObject* o = World::Get().Create(name);
            o->AddComponent<RigidBody>();
            Shot& s = o->AddComponent<Shot>();
            s.shotSpeed = speed;
            s.isGuided = guided;
            return o;
        });
    }
    // A bare named object standing in for an explosion, hit effect or pickup. Tests find it
    // through CountNamed, so the name matters. Ask for a body when the test reads the velocity it
    // was given.
    Template* MakeMarker(const std::string& name, bool withBody = false) {
        return world().AddTemplate(name, [name, withBody] {
            GameObject* o = World::Get().Create(name);
            if (withBody) o->AddComponent<RigidBody>();
            return o;
        });
    }

    /// A unit with a rigid body, a muzzle one unit ahead and a shot template for every team.
    GameObject* MakeUnit(const std::string& tag, Vec3 position, Quat rotation = kIdentity) {
        // No frame runs in here, so a test can still change the unit's fields after the call. The
        // unit reads its tag and checks its lists in the first Step.
        GameObject* o = world().Create("Unit");
        o->SetTag(tag);
        o->SetPosition(position);
        o->SetRotation(rotation);
        o->AddComponent<RigidBody>();
        // The muzzle is a child of the unit, so it turns and moves with the hull. For an unturned
        // unit at the origin, shots start at (0, 0, 1).
        GameObject* muzzle = world().Create("Muzzle", o);
        muzzle->SetLocalPosition(Vec3(0, 0, 1));
        AIUnit& u = o->AddComponent<AIUnit>();
        u.firePoint = muzzle;
        // Four entries, because the list is indexed by team: "Team1" uses entry 0 and "Team4"
        // entry 3.
        u.possibleShots = {shotTemplate, shotTemplate, shotTemplate, shotTemplate};
        u.teamMaterials = materials;
        return o;
    }
    // Without a body the target has no velocity to lead, so the unit aims at its position. Pass
    // `withBody` when the test needs a moving target.
    GameObject* MakeTarget(const std::string& tag, Vec3 position, bool withBody = false) {
        GameObject* o = world().Create("Target");
        o->SetTag(tag);
        o->SetPosition(position);
        if (withBody) o->AddComponent<RigidBody>();
        return o;
    }
    static AIUnit& Unit(GameObject* o) { return *o->GetComponent<AIUnit>(); }
    static RigidBody& Body(GameObject* o) { return *o->GetComponent<RigidBody>(); }

    /// One frame, then notes every shot that appeared in it.
    void Step(float dt = kDt) {
        // Shots are looked for after the frame, so a recorded time is the time at the end of the
        // step that made the shot. A shot that appears and is gone again within one step is not
        // recorded.
        world().Step(dt);
        for (GameObject* o : world().LiveObjects()) {
            // The list of live objects can hold empty entries, so each one is checked before use.
            if (!o) continue;
            Shot* s = o->GetComponent<Shot>();
            // The insert does two jobs: it marks the shot as known and reports whether it was new.
            // The null test stands before it, so objects without a Shot component do not get into
            // `seen`.
            if (!s || !seen.insert(o->Ref().Key()).second) continue;
            RigidBody* b = o->GetComponent<RigidBody>();
            shots.push_back({world().TimeExact(), o->Position(), b ? b->Velocity() : Vec3(0.0f), o,
                             s->Target(), s->team, s->parent, o->Name()});
        }
    }
    // Use this rather than the base class's RunUntil when shots matter, since that one steps the
    // World directly and records nothing. The 1e-9 keeps a sum that falls a hair short of `t` from
    // costing an extra frame.
    void RunTo(double t, float dt = kDt) {
        while (world().TimeExact() < t - 1e-9)
            Step(dt);
    }
    /// Steps until the unit has a target; returns the time it got one.
    double RunUntilTarget(AIUnit& u, double limit = 10.0) {
        // `limit` is a point in game time, not a duration, so callers later in a test pass
        // something like `lost + 2.0`. If no target turns up, the loop just ends and the time
        // returned is that of giving up; the caller has to check Target() itself.
        while (!u.Target() && world().TimeExact() < limit)
            Step();
        return world().TimeExact();
    }
    int CountNamed(const std::string& name) const {
        int n = 0;
        for (GameObject* o : World::Get().LiveObjects()) {
            // A destroyed object stays in the list until a later Step, so those already marked are
            // left out. Counts are therefore right immediately after a kill, with no frame in
            // between.
            if (o && o->Name() == name && !o->IsDestroying()) ++n;
        }
        return n;
    }

    Template* shotTemplate = nullptr;
    std::vector<MaterialPtr> materials;
    // In order of appearance. Tests that reset the World inside a loop clear this and `seen`
    // together, so that each case counts from nothing.
    std::vector<ShotRecord> shots;
    std::unordered_set<uint64_t> seen;
};

// --- set-up and the per-frame driver ----------------------------------------------------------------

TEST_F(AIUnitTest, TakesItsTeamFromItsTagAndShowsThatMaterial) {
    GameObject* o = MakeUnit("Team3", Vec3(0.0f));
    GameObject* hull = world().Create("Hull", o);
    GameObject* wing = world().Create("Wing", o);
    MeshRenderer& hullRenderer = hull->AddComponent<MeshRenderer>();
    MeshRenderer& wingRenderer = wing->AddComponent<MeshRenderer>();
    AIUnit& u = Unit(o);
    u.teamMeshes = {hull, wing};
    Step();
    // Tags count from one and team indices from zero, so "Team3" is team 2 and takes materials[2].
    EXPECT_EQ(u.myTeam, 2);
    EXPECT_EQ(hullRenderer.material, materials[2]);
    EXPECT_EQ(wingRenderer.material, materials[2]);
    EXPECT_EQ(u.StartHealth(), 10.0f);
    ASSERT_NE(u.HealthBar(), nullptr);
    // The bar holds a percentage of the starting health: 10 of 10 gives 100.
    EXPECT_EQ(u.HealthBar()->Status(), 100.0f);
}

TEST_F(AIUnitTest, StandsStillUntilItHasATargetThenSetsOffAlongItsNose) {
    // The nose points along +x while the target lies along +z. With the two a quarter turn apart,
    // flying along the nose cannot be mistaken for flying toward the target.
    const Quat facingRight = EulerDegrees(Vec3(0, 90, 0));
    GameObject* o = MakeUnit("Team1", Vec3(0.0f), facingRight);
    AIUnit& u = Unit(o);
    MakeTarget("Team2", Vec3(0, 0, 300));
    Step();
    // Times are measured from the end of the creation step, since the unit's two-second wait for
    // its first search starts there.
    const double t0 = world().TimeExact();
    // The creation step's forward x speed is cancelled by the first frame without a target.
    ExpectNear(Body(o).Velocity(), Vec3(0.0f));
    // Stops two frames short of the first search, so rounding to whole frames cannot let the
    // search slip in before the checks.
    RunTo(t0 + 2.0 - 2 * kDt);
    EXPECT_FALSE(u.Target());
    ExpectNear(Body(o).Velocity(), Vec3(0.0f));
    EXPECT_LT(Angle(o->Rotation(), facingRight), 1e-5f);
    ExpectNear(o->Position(), Vec3(0.0f));

    const double acquired = RunUntilTarget(u);
    EXPECT_NEAR(acquired, t0 + 2.0, kDt + 1e-6);
    // The aim refresh runs at once: off along the heading the unit had, not yet toward the target.
    ExpectNear(Body(o).Velocity(), Vec3(10, 0, 0));
    Step();
    // The turn shows one frame after the target was found: the first refresh set the velocity from
    // the old heading.
    EXPECT_GT(Angle(o->Rotation(), facingRight), 1e-4f);
}

TEST_F(AIUnitTest, FliesStraightLegsRefreshedEveryFifthOfASecond) {
    GameObject* o = MakeUnit("Team1", Vec3(0.0f), EulerDegrees(Vec3(0, 90, 0)));
    AIUnit& u = Unit(o);
    // Far enough away that the unit stays well beyond its 80-unit stopping distance: at 10 units a
    // second it covers about 15 in the time watched. It is also off the nose, so the heading keeps
    // changing.
    MakeTarget("Team2", Vec3(0, 40, 400));
    Step();
    const double t0 = world().TimeExact();
    RunUntilTarget(u);
    Vec3 previous = Body(o).Velocity();
    int refreshes = 0, lagging = 0;
    while (world().TimeExact() < t0 + 3.5) {
        Step();
        const Vec3 v = Body(o).Velocity();
        if (glm::length(v - previous) > 1e-5f) {
            ++refreshes;
            // Time since creation counted in refresh periods. A change in frame 141, at 2.203125
            // seconds, gives a phase of 11.015625; the nearest whole number is 11, and the
            // difference times 0.2 is 0.003125 seconds, well within one frame.
            const double phase = (world().TimeExact() - t0) / 0.2;
            EXPECT_LE(std::fabs(phase - std::round(phase)) * 0.2, kDt + 1e-4)
                << "velocity changed off a refresh";
            ExpectNear(v, o->Forward() * 10.0f, 1e-3f);  // along the nose as it is at the refresh
        } else if (glm::length(v - o->Forward() * 10.0f) > 1e-3f) {
            ++lagging;  // the nose has turned on since the last refresh; the leg stays straight
        }
        previous = v;
    }
    // The 1.5 seconds watched hold about seven refreshes of 0.2 seconds, so asking for five leaves
    // room at both ends.
    EXPECT_GE(refreshes, 5);
    // Guards against a velocity that follows the nose in every frame. Such a unit would hardly
    // ever reach the lagging branch, while straight legs spend most of their frames there.
    EXPECT_GT(lagging, 20);
}

TEST_F(AIUnitTest, StopsCloserThanEightyUnitsToItsAimPointButKeepsTurning) {
    struct Case {
        float distance;
        bool moves;
    };
    // The limit is a strict less-than: at exactly 80 the unit still moves, at 79.9 it stands.
    const Case cases[] = {{79.9f, false}, {80.0f, true}, {150.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        World::Get().Reset();
        // The reset before this empties the World, so the template has to be registered again
        // before MakeUnit puts it in the new unit's list.
        shotTemplate = MakeShotTemplate("Shot", 30.0f, false);
        GameObject* o = MakeUnit("Team1", Vec3(0.0f));
        AIUnit& u = Unit(o);
        // A direction 30 degrees off the nose, about (0.5, 0, 0.866). Its length is one, so
        // scaling it keeps the distance under test, and the offset gives the standing unit
        // something to turn toward.
        const float s = std::sin(glm::radians(30.0f)), k = std::cos(glm::radians(30.0f));
        // No rigid body: the aim point is the target itself.
        MakeTarget("Team2", Vec3(s, 0, k) * c.distance);
        Step();
        RunUntilTarget(u);
        if (c.moves) {
            ExpectNear(Body(o).Velocity(), o->Forward() * 10.0f);
        } else {
            ExpectNear(Body(o).Velocity(), Vec3(0.0f));
            const Quat before = o->Rotation();
            Step();
            EXPECT_GT(Angle(o->Rotation(), before), 1e-4f);
            ExpectNear(Body(o).Velocity(), Vec3(0.0f));
        }
    }
}

TEST_F(AIUnitTest, MovesOffAgainOnceTheAimPointIsFarEnough) {
    GameObject* o = MakeUnit("Team1", Vec3(0.0f));
    AIUnit& u = Unit(o);
    // At 50 units the target is inside the stopping distance, so the unit begins at rest. Moving
    // it to 120 later crosses the 80-unit limit without changing the direction.
    GameObject* target = MakeTarget("Team2", Vec3(0, 0, 50));
    Step();
    RunUntilTarget(u);
    ExpectNear(Body(o).Velocity(), Vec3(0.0f));
    target->SetPosition(Vec3(0, 0, 120));
    // Nothing changes between refreshes; the next one sets it moving.
    const double moved = world().TimeExact();
    // The one-second cap ends the loop if the unit stays put, so a failure shows in the checks
    // below and not as a hang.
    while (glm::length(Body(o).Velocity()) < 1e-3f && world().TimeExact() < moved + 1.0)
        Step();
    EXPECT_LE(world().TimeExact() - moved, 0.2 + kDt);
    ExpectNear(Body(o).Velocity(), Vec3(0, 0, 10));
}

TEST_F(AIUnitTest, TurretModelsTurnBeforeTheHullEachFromItsOwnPosition) {
    GameObject* o = MakeUnit("Team1", Vec3(0.0f));
    AIUnit& u = Unit(o);
    // With no speed the hull stays at the origin, which is why the expected hull direction below
    // can be written as aim minus zero.
    u.speed = 0.0f;
    GameObject* mount = world().Create("Mount", o);
    mount->SetLocalPosition(Vec3(5, 0, 0));
    // It has no parent, so the hull's turn does not carry it and its expected rotation is the
    // plain Slerp from its own position.
    GameObject* loose = world().Create("Loose");
    loose->SetPosition(Vec3(-30, 10, 0));
    u.turretObjects = {mount, loose};
    MakeTarget("Team2", Vec3(40, 0, 60));
    Step();
    RunUntilTarget(u);
    // Everything is read before the step because the expected rotations start from the old poses.
    // The target neither moves nor has a body, so the aim point stays valid through the next
    // frame.
    const Vec3 aim = u.TargetPoint();
    const Quat hullBefore = o->Rotation();
    const Quat mountBefore = mount->Rotation(), looseBefore = loose->Rotation();
    const Vec3 mountPosition = mount->Position();
    // The share of the remaining turn made in one frame, used as the Slerp factor for the hull and
    // both turret models.
    const float f = kDt * u.rotationSpeed;
    Step();
    const Quat hullAfter = Slerp(hullBefore, LookRotation(NormalizedOrZero(aim - Vec3(0.0f))), f);
    EXPECT_LT(Angle(o->Rotation(), hullAfter), 1e-4f);
    EXPECT_LT(Angle(loose->Rotation(),
                    Slerp(looseBefore, LookRotation(glm::normalize(aim - loose->Position())), f)),
              1e-4f);
    // The mount was aimed from where it stood before the hull turned, then carried by the hull.
    const Quat mountAimed = Slerp(mountBefore, LookRotation(glm::normalize(aim - mountPosition)), f);
    // Undoing the old hull rotation gives the mount's rotation local to the hull, and applying the
    // new one carries it along. If the hull turned first, the mount would be aimed from a position
    // already moved, and the result would differ.
    const Quat mountCarried = hullAfter * glm::inverse(hullBefore) * mountAimed;
    EXPECT_LT(Angle(mount->Rotation(), mountCarried), 1e-4f);
}

TEST_F(AIUnitTest, HandsItsTeamToItsHardPointsHalfASecondIn) {
    // Team4 is index 3, which differs from the hard point's initial 0, so the hand-over can be
    // seen. With Team1 the check on `myTeam` would pass even if nothing were handed over.
    GameObject* o = MakeUnit("Team4", Vec3(0.0f));
    GameObject* hp = world().Create("Gun", o);
    HardPoint& point = hp->AddComponent<HardPoint>();
    Unit(o).hardPoints = {hp};
    Step();
    const double t0 = world().TimeExact();
    // One frame before the half second the point must still be untouched, and one frame after it
    // must have team, parent and tag. The two checks pin the delay to a two-frame window.
    RunTo(t0 + 0.5 - kDt);
    EXPECT_EQ(point.myTeam, 0);
    EXPECT_FALSE(point.Parent());
    RunTo(t0 + 0.5 + kDt);
    EXPECT_EQ(point.myTeam, 3);
    EXPECT_EQ(point.Parent(), o);
    EXPECT_EQ(hp->Tag(), "Team4");
}

TEST_F(AIUnitTest, BrokenListsAreReportedAtSetUpAndSkipped) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*breakIt)(AIUnit&, GameObject& hull);
        const char* warning;  // part of the warning line, or nullptr for a sound unit
    };
    const Case cases[] = {
        {"sound", [](AIUnit&, GameObject&) {}, nullptr},
        {"no shots at all is allowed", [](AIUnit& u, GameObject&) { u.possibleShots.clear(); }, nullptr},
        {"shot list too short", [](AIUnit& u, GameObject&) { u.possibleShots.resize(2); }, "shot template"},
        {"empty shot entry", [](AIUnit& u, GameObject&) { u.possibleShots[3] = nullptr; }, "shot template"},
        {"material list too short",
         [](AIUnit& u, GameObject& hull) {
             // One material is left, yet the unit is Team4 and needs entry 3. The mesh is added as
             // well, so that there is something to paint with it.
             u.teamMaterials.resize(1);
             u.teamMeshes = {&hull};
         },
         "team material"},
        {"turret without muzzles",
         [](AIUnit& u, GameObject& hull) { u.turrets = {&hull.AddComponent<Turret>()}; }, "turret"},
        {"limited weapon without a shot",
         [](AIUnit& u, GameObject& hull) { u.limitedPoints = {&hull.AddComponent<LimitedWeaponPoint>()}; },
         "limited weapon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World::Get().Reset();
        shots.clear();
        seen.clear();
        shotTemplate = MakeShotTemplate("Shot", 30.0f, false);
        // Team4 uses the last index, so the shortened lists and the emptied entry 3 hit the very
        // entry this unit needs.
        GameObject* o = MakeUnit("Team4", Vec3(0.0f));
        GameObject* hull = world().Create("Hull", o);
        hull->AddComponent<MeshRenderer>();
        // The damage is done before the first Step, since that is when the unit checks its lists.
        // Capture starts just ahead of that step, so the log holds what set-up reports.
        c.breakIt(Unit(o), *hull);
        MakeTarget("Team1", Vec3(0, 0, 100));
        Log::StartCapture();
        Step();
        test::ExpectOneWarningOrNone(c.warning);
        // The unit still flies and fights with what it has.
        RunTo(world().TimeExact() + 4.0);
        // Four seconds cover the first search at two seconds, so a unit that has come through
        // set-up must have its target by now.
        EXPECT_TRUE(Unit(o).Target());
    }
}

// --- fire control ---------------------------------------------------------------------------------

TEST_F(AIUnitTest, BurstTimingTable) {
    struct Case {
        int numBursts;
        float burstRate, shotRate;
        std::vector<double> times;  // after creation
    };
    // `numBursts` counts the shots after the first one. With 3, 0.2 and 2.0, four shots leave at
    // 2.0, 2.2, 2.4 and 2.6, then the pause of 2.0 puts the next at 4.6. With 0 there are single
    // shots one pause apart.
    const Case cases[] = {
        {3, 0.2f, 2.0f, {2.0, 2.2, 2.4, 2.6, 4.6, 4.8, 5.0, 5.2, 7.2}},
        {0, 0.2f, 2.0f, {2.0, 4.0, 6.0, 8.0}},
        {1, 0.5f, 1.0f, {2.0, 2.5, 3.5, 4.0, 5.0, 5.5}},
        {2, 0.1f, 3.0f, {2.0, 2.1, 2.2, 5.2, 5.3, 5.4, 8.4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numBursts);
        World::Get().Reset();
        shots.clear();
        seen.clear();
        shotTemplate = MakeShotTemplate("Shot", 30.0f, false);
        GameObject* o = MakeUnit("Team1", Vec3(0.0f));
        AIUnit& u = Unit(o);
        u.numBursts = c.numBursts;
        u.burstRate = c.burstRate;
        u.shotRate = c.shotRate;
        MakeTarget("Team2", Vec3(0, 0, 50));
        Step();
        const double t0 = world().TimeExact();
        // The extra 0.05 seconds is about three frames: room for a late last shot, yet shorter
        // than the smallest gap of 0.1, so the count stays exact.
        RunTo(t0 + c.times.back() + 0.05);
        ASSERT_EQ(shots.size(), c.times.size());
        EXPECT_GE(shots[0].time - t0, 2.0 - 1e-6);
        EXPECT_LE(shots[0].time - t0, 2.0 + kDt);
        for (size_t i = 1; i < shots.size(); ++i) {
            // Compares gaps between neighbours and not absolute times. Each wait can end a little
            // late on a frame boundary, and over a long row those delays would add up beyond one
            // frame.
            EXPECT_NEAR(shots[i].time - shots[i - 1].time, c.times[i] - c.times[i - 1], kDt + 1e-6) << i;
        }
    }
}

TEST_F(AIUnitTest, MuzzlesAlternateBetweenFirePointAndTurretsInTurn) {
    GameObject* o = MakeUnit("Team1", Vec3(0.0f));
    AIUnit& u = Unit(o);
    GameObject* turretA = world().Create("TurretA", o);
    GameObject* turretB = world().Create("TurretB", o);
    GameObject* a0 = world().Create("A0", turretA);
    GameObject* a1 = world().Create("A1", turretA);
    GameObject* b0 = world().Create("B0", turretB);
    a0->SetLocalPosition(Vec3(-2, 0, 0));
    a1->SetLocalPosition(Vec3(-3, 0, 0));
    b0->SetLocalPosition(Vec3(2, 0, 0));
    Turret& ta = turretA->AddComponent<Turret>();
    ta.firePoints = {a0, a1};
    Turret& tb = turretB->AddComponent<Turret>();
    tb.firePoints = {b0};
    u.turrets = {&ta, &tb};
    // Dead ahead and inside 80 units: the unit neither moves nor turns, so the muzzles stay put.
    MakeTarget("Team2", Vec3(0, 0, 50));
    Step();
    RunTo(world().TimeExact() + 7.5);
    // Places indexed by `expected`: 0 is the fire point, 1 and 2 are A0 and A1 on the first
    // turret, and 3 is B0 on the second.
    const std::vector<Vec3> where = {Vec3(0, 0, 1), Vec3(-2, 0, 0), Vec3(-3, 0, 0), Vec3(2, 0, 0)};
    // Two alternations are nested. Even shots leave the fire point and odd ones a turret; the
    // turrets take turns A, B, A, B, A; and A steps through its own two muzzles. The odd entries
    // therefore read 1, 3, 2, 3, 1.
    const std::vector<int> expected = {0, 1, 0, 3, 0, 2, 0, 3, 0, 1};
    ASSERT_EQ(shots.size(), expected.size());
    for (size_t i = 0; i < shots.size(); ++i) {
        ExpectNear(shots[i].position, where[expected[i]]);
        // The unit is standing still here, so what gets added is its speed setting and not its
        // actual motion.
        ExpectNear(shots[i].velocity, Vec3(0, 0, 40));  // the template's 30 plus the unit's 10
        EXPECT_EQ(shots[i].team, 0);
        EXPECT_FALSE(shots[i].parent);
        EXPECT_FALSE(shots[i].target);
    }
}

TEST_F(AIUnitTest, FiresOnlyAtTargetsCloserThanItsFiringRange) {
    struct Case {
        float distance;
        bool fires;
    };
    // Again a strict limit: at 200.0 the unit holds fire, at 199.9 it shoots.
    const Case cases[] = {{200.0f, false}, {199.9f, true}, {260.0f, false}, {10.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        World::Get().Reset();
        shots.clear();
        seen.clear();
        shotTemplate = MakeShotTemplate("Shot", 30.0f, false);
        GameObject* o = MakeUnit("Team1", Vec3(0.0f));
        // Without this the unit would fly toward the target at 10 units a second, and the one
        // placed at exactly 200 would come into range before the check.
        Unit(o).speed = 0.0f;
        MakeTarget("Team2", Vec3(0, 0, c.distance));
        Step();
        RunTo(world().TimeExact() + 2.7);
        EXPECT_EQ(shots.size(), c.fires ? 4u : 0u);
        // The burst goes on either way: the next attempt is the pause's end.
        EXPECT_EQ(Unit(o).BurstNumber(), 0);
    }
}

TEST_F(AIUnitTest, UsesTheShotTemplateOfItsTeam) {
    Template* other = MakeShotTemplate("Team3Shot", 50.0f, false);
    GameObject* o = MakeUnit("Team3", Vec3(0.0f));
    // Only entry 2 is replaced, so a unit picking another team's entry would show the name "Shot"
    // and a speed of 40 instead of 60.
    Unit(o).possibleShots[2] = other;
    MakeTarget("Team1", Vec3(0, 0, 40));
    Step();
    RunTo(world().TimeExact() + 2.1);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].name, "Team3Shot");
    ExpectNear(shots[0].velocity, Vec3(0, 0, 60));
    EXPECT_EQ(shots[0].team, 2);
}

TEST_F(AIUnitTest, WithoutShotTemplatesItNeverFiresAndAimsWithoutLead) {
    GameObject* o = MakeUnit("Team1", Vec3(0.0f));
    AIUnit& u = Unit(o);
    u.possibleShots.clear();
    GameObject* t = MakeTarget("Team2", Vec3(0, 0, 150), true);
    Body(t).SetVelocity(Vec3(20, 0, 0));
    Step();
    RunUntilTarget(u);
    // The target moves 20 units a second, yet the aim point is its present position: with no
    // template there is no shot speed to work out a lead from. The comparison has to come in the
    // frame of the refresh, before the target moves on.
    ExpectNear(u.TargetPoint(), t->Position());
    RunTo(world().TimeExact() + 3.0);
    EXPECT_TRUE(shots.empty());
}

TEST_F(AIUnitTest, LeadsAMovingTargetFromItsMuzzle) {
    GameObject* o = MakeUnit("Team1", Vec3(0.0f));
    AIUnit& u = Unit(o);
    GameObject* t = MakeTarget("Team2", Vec3(0, 0, 100), true);
    Body(t).SetVelocity(Vec3(10, 0, 0));
    Step();
    RunUntilTarget(u);
    // At the first refresh the unit stands still; its shots fly at 30 + its speed 10, from the muzzle.
    const Vec3 rel = t->Position() - Vec3(0, 0, 1);
    const float tt = Helper::FirstOrderInterceptTime(40.0f, rel, Vec3(10, 0, 0));
    ASSERT_GT(tt, 0.0f);
    ExpectNear(u.TargetPoint(), t->Position() + Vec3(10, 0, 0) * tt, 1e-2f);
}

// --- targeting ------------------------------------------------------------------------------------

TEST_F(AIUnitTest, NeverPicksItsOwnTagAndDrawsAsTheCandidateListWould) {
    GameObject* o = MakeUnit("Team2", Vec3(0.0f));
    AIUnit& u = Unit(o);
    MakeTarget("Team1", Vec3(10, 0, 0));
    MakeTarget("Team1", Vec3(20, 0, 0));
    MakeTarget("Team2", Vec3(30, 0, 0));
    MakeTarget("Team3", Vec3(40, 0, 0));
    MakeTarget("Team4", Vec3(50, 0, 0));
    Step();
    std::vector<GameObject*> candidates;
    // Order matters: enemy tags ascending with the unit's own left out, and within a tag the order
    // FindAllWithTag gives. The unit's draw is an index into that same sequence.
    for (const char* tag : {"Team1", "Team3", "Team4"}) {
        for (GameObject* c : world().FindAllWithTag(tag))
            candidates.push_back(c);
    }
    ASSERT_EQ(candidates.size(), 4u);
    std::vector<int> picks(candidates.size(), 0);
    for (uint64_t seed = 1; seed <= 400; ++seed) {
        Random::Seed(seed);
        // The upper bound is exclusive, so four candidates give 0 to 3. Seeding again below makes
        // the unit draw the same number, which holds as long as FindTarget's first draw is this
        // choice with these bounds.
        const int expected = Random::Range(0, static_cast<int>(candidates.size()));
        Random::Seed(seed);
        Access::SetTarget(u, nullptr);
        Access::FindTarget(u);
        ASSERT_TRUE(u.Target());
        EXPECT_NE(u.Target()->Tag(), "Team2");
        EXPECT_EQ(u.Target().Get(), candidates[expected]) << seed;
        ++picks[expected];
    }
    // 400 seeds over four candidates give about 100 picks each.
    for (int n : picks)
        EXPECT_GT(n, 60);  // each of the four about a quarter of the time
}

TEST_F(AIUnitTest, KeepsItsTargetUntilItIsGoneThenFindsAnotherWithinASecond) {
    GameObject* o = MakeUnit("Team1", Vec3(0.0f));
    AIUnit& u = Unit(o);
    GameObject* first = MakeTarget("Team2", Vec3(0, 0, 50));
    Step();
    RunUntilTarget(u);
    EXPECT_EQ(u.Target(), first);
    // A second enemy appears while the first still stands. Two seconds pass, longer than the
    // one-second bound on a new search, and the unit must not have changed over.
    GameObject* second = MakeTarget("Team3", Vec3(0, 0, 60));
    RunTo(world().TimeExact() + 2.0);
    EXPECT_EQ(u.Target(), first);  // no search while it has a target
    world().Destroy(first);
    Step();
    EXPECT_FALSE(u.Target());
    const double lost = world().TimeExact();
    RunUntilTarget(u, lost + 2.0);
    EXPECT_EQ(u.Target(), second);
    // The search repeats once a second while there is no target, so the wait depends on where in
    // that second the loss falls. The test sets only the upper bound.
    EXPECT_LE(world().TimeExact() - lost, 1.0 + kDt);
}

TEST_F(AIUnitTest, DropsATargetThatCameOverToItsTeamAtTheNextAttempt) {
    GameObject* o = MakeUnit("Team1", Vec3(0.0f));
    AIUnit& u = Unit(o);
    GameObject* t = MakeTarget("Team2", Vec3(0, 0, 50));
    Step();
    RunUntilTarget(u);
    // A short run past the first shot, so the count taken next includes it and the following
    // attempt still lies ahead.
    RunTo(world().TimeExact() + 0.05);
    const size_t fired = shots.size();
    t->SetTag("Team1");
    // Reaches the next fire attempt. The unit must let go of the target there without shooting,
    // hence the unchanged shot count.
    RunTo(world().TimeExact() + 0.2);
    EXPECT_FALSE(u.Target());
    EXPECT_EQ(shots.size(), fired);
}

TEST_F(AIUnitTest, ShowHealthTurnsAnEnemyOnThePlayerThreeTimesInTen) {
    GameObject* o = MakeUnit("Team2", Vec3(0.0f));
    AIUnit& u = Unit(o);
    GameObject* player = world().Create("Player");
    Step();
    int turned = 0;
    for (int i = 0; i < 1000; ++i) {
        Access::SetTarget(u, nullptr);
        // Hiding the bar makes the next ShowHealth count as a first look, and a first look is when
        // the unit may turn on the player. No frames are stepped, so the ordinary target search
        // cannot interfere.
        Access::HideHealth(u);
        u.ShowHealth(player);
        if (u.Target() == player) ++turned;
        // While the bar is showing, further looks never change the target.
        Access::SetTarget(u, nullptr);
        for (int k = 0; k < 5; ++k)
            u.ShowHealth(player);
        EXPECT_FALSE(u.Target());
    }
    // Three in ten of 1000 looks is about 300, with a spread of some 14.5, so the bounds lie more
    // than three spreads away on either side.
    EXPECT_GT(turned, 250);
    EXPECT_LT(turned, 350);
}

TEST_F(AIUnitTest, ShowHealthNeverTurnsAPlayerSideUnit) {
    GameObject* o = MakeUnit("Team1", Vec3(0.0f));
    AIUnit& u = Unit(o);
    GameObject* player = world().Create("Player");
    Step();
    // At three chances in ten, 200 first looks without a single turn would be next to impossible
    // by luck, so passing means that the side is checked.
    for (int i = 0; i < 200; ++i) {
        Access::HideHealth(u);
        u.ShowHealth(player);
        EXPECT_FALSE(u.Target());
        EXPECT_TRUE(u.ShowingHealth());
    }
}

TEST_F(AIUnitTest, TheBarShowsWhileLookedAtAndGoesTwoTenthsAfter) {
    // The bar is drawn at a place on the screen, so this test needs a screen size and a camera
    // tagged as the main one.
    Screen::SetSize(800, 600);
    GameObject* cam = world().Create("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    GameObject* o = MakeUnit("Team1", Vec3(0, 0, 50));
    AIUnit& u = Unit(o);
    GameObject* player = world().Create("Player");
    Step();
    // Runs one GUI pass by hand and returns how many things it drew. A visible bar comes to two
    // draws, a hidden one to none.
    auto drawn = [&] {
        Gui::BeginPass();
        world().GuiPass();
        return Gui::Draws().size();
    };
    EXPECT_EQ(drawn(), 0u);
    for (int i = 0; i < 30; ++i) {
        u.ShowHealth(player);
        Step();
        EXPECT_EQ(drawn(), 2u);
    }
    const double left = world().TimeExact();
    // No more looks are given here, so the bar has to run out by itself. The time since the last
    // look should be 0.2 seconds to within a frame.
    while (u.ShowingHealth())
        Step();
    EXPECT_NEAR(world().TimeExact() - left, 0.2, kDt + 1e-4);
    EXPECT_EQ(drawn(), 0u);
}

// --- limited weapons --------------------------------------------------------------------------------

TEST_F(AIUnitTest, LimitedWeaponsLaunchOnceEachInListOrderTenToTwentySecondsApart) {
    Template* missile = MakeShotTemplate("Missile", 12.0f, false);
    GameObject* o = MakeUnit("Team3", Vec3(0.0f));
    AIUnit& u = Unit(o);
    u.speed = 10.0f;  // its target is within 80 units, so it stands; the speed must not reach the shots
    u.possibleShots.clear();  // no regular fire in the way
    // References and not raw pointers, so that after the launches they can be tested for having
    // gone empty.
    std::vector<ObjectRef> models;
    for (int i = 0; i < 3; ++i) {
        GameObject* point = world().Create("Point", o);
        point->SetLocalPosition(Vec3(static_cast<float>(i + 1), 0, 0));
        // The points face +x while the unit faces +z. A missile that took the unit's heading would
        // fly the wrong way.
        point->SetLocalRotation(EulerDegrees(Vec3(0, 90, 0)));
        GameObject* model = world().Create("Model", point);
        LimitedWeaponPoint& lp = point->AddComponent<LimitedWeaponPoint>();
        lp.weaponModel = model;
        lp.actualWeaponPrefab = missile;
        u.limitedPoints.push_back(&lp);
        models.push_back(model);
    }
    MakeTarget("Team1", Vec3(0, 0, 50));
    Step();
    const double t0 = world().TimeExact();
    // Three waits of at most 20 seconds come to 60, so 90 leaves ample time, and enough is left
    // over for a fourth launch to show if a point could fire twice.
    RunTo(t0 + 90.0, 1.0f / 32.0f);
    ASSERT_EQ(shots.size(), 3u);
    double previous = t0;
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(shots[i].time - previous, 10.0 - 1e-4);
        EXPECT_LE(shots[i].time - previous, 20.0 + 1.0 / 32.0 + 1e-4);
        previous = shots[i].time;
        // Point i sits at x = i + 1, so the position of each launch proves the list order.
        ExpectNear(shots[i].position, Vec3(static_cast<float>(i + 1), 0, 0));
        ExpectNear(shots[i].velocity, Vec3(12, 0, 0));  // its own speed, the unit's not added
        EXPECT_EQ(shots[i].team, 2);
    }
    // A launch removes the model that showed the weapon on its mount and empties the point's
    // reference to it.
    for (const ObjectRef& m : models)
        EXPECT_FALSE(m);
    for (const Ref<LimitedWeaponPoint>& lp : u.limitedPoints)
        EXPECT_FALSE(lp->weaponModel);
}

TEST_F(AIUnitTest, LimitedWeaponsWaitForATarget) {
    Template* missile = MakeShotTemplate("Missile", 12.0f, false);
    GameObject* o = MakeUnit("Team3", Vec3(0.0f));
    AIUnit& u = Unit(o);
    GameObject* point = world().Create("Point", o);
    GameObject* model = world().Create("Model", point);
    LimitedWeaponPoint& lp = point->AddComponent<LimitedWeaponPoint>();
    lp.weaponModel = model;
    lp.actualWeaponPrefab = missile;
    u.limitedPoints = {&lp};
    Step();
    // More than twice the longest wait of 20 seconds. There is no enemy in this world, so the
    // regular guns must stay silent too.
    RunTo(world().TimeExact() + 45.0, 1.0f / 32.0f);
    EXPECT_TRUE(shots.empty());
    EXPECT_TRUE(lp.weaponModel);
}

TEST_F(AIUnitTest, GuidedLimitedWeaponsAreHandedTheTargetThreeTimesInTen) {
    Template* missile = MakeShotTemplate("Missile", 12.0f, true);
    std::vector<GameObject*> targets;
    for (int i = 0; i < 200; ++i) {
        GameObject* o = MakeUnit("Team3", Vec3(static_cast<float>(i) * 1000.0f, 0, 0));
        // Regular fire is switched off and each unit has a single limited weapon, so 200 units
        // must give exactly 200 recorded shots.
        AIUnit& u = Unit(o);
        u.speed = 0.0f;
        u.possibleShots.clear();
        GameObject* point = world().Create("Point", o);
        LimitedWeaponPoint& lp = point->AddComponent<LimitedWeaponPoint>();
        lp.weaponModel = world().Create("Model", point);
        lp.actualWeaponPrefab = missile;
        u.limitedPoints = {&lp};
        GameObject* t = MakeTarget("Team1", Vec3(0.0f));
        // The target is given by hand before the first frame, so no unit has to wait for its own
        // search.
        Access::SetTarget(u, t);
        targets.push_back(t);
    }
    Step();
    // Just past the longest wait of 20 seconds, so each launch has happened, whatever delay was
    // drawn.
    RunTo(world().TimeExact() + 20.1, 1.0f / 16.0f);
    ASSERT_EQ(shots.size(), 200u);
    int handed = 0;
    for (const ShotRecord& s : shots) {
        if (s.target) {
            ++handed;
            EXPECT_EQ(s.target->Tag(), "Team1");
        }
    }
    // Three in ten of 200 is 60; the bounds leave about 25 on either side. `s.target` was read in
    // the frame the shot appeared, so it is what the launcher handed over and not something the
    // missile found for itself.
    EXPECT_GT(handed, 35);
    EXPECT_LT(handed, 85);
}

// --- damage, death and teams ------------------------------------------------------------------------

class AIUnitDamageTest : public AIUnitTest {
  protected:
    void SetUp() override {
        AIUnitTest::SetUp();
        boom = MakeMarker("Boom");
        flash = MakeMarker("Flash");
        spark = MakeMarker("Spark");
        hud = world().Create("HUD");
        hud->SetTag("UserInterface");
        ui = &hud->AddComponent<UserInterface>();
        match = &hud->AddComponent<Match>();
        match->view = hud;
        ui->match = match;
        // The player's ship is only asked whether it is one; it never runs here.
        player = world().Create("Player");
        player->SetActive(false);
        player->AddComponent<Player3D>();
        // A second team somewhere keeps the match from ending while the victims die.
        MakeTarget("Team4", Vec3(5000, 0, 0));
    }
    GameObject* MakeVictim(const std::string& tag = "Team2") {
        GameObject* o = MakeUnit(tag, Vec3(0, 0, 20));
        AIUnit& u = Unit(o);
        u.explosion = boom;
        u.explosionFlash = flash;
        u.match = match;
        return o;
    }
    /// A live shot object (not from a template) for calling contact handlers with.
    GameObject* MakeShot(int team, int damage, ObjectRef parent = nullptr) {
        GameObject* s = world().Create("LiveShot");
        // A fixed place away from the victim, so that the test of the hit effect can tell the
        // shot's position from the unit's.
        s->SetPosition(Vec3(1, 2, 3));
        s->AddComponent<RigidBody>();
        Shot& shot = s->AddComponent<Shot>();
        shot.team = team;
        shot.damage = damage;
        shot.parent = parent;
        shot.isPlayerShot =
            parent && parent->GetComponent<Player3D>();  // as the player's weapons mark theirs
        shot.shotExplosion = spark;
        return s;
    }
    Template *boom = nullptr, *flash = nullptr, *spark = nullptr;
    GameObject* hud = nullptr;
    UserInterface* ui = nullptr;
    Match* match = nullptr;
    GameObject* player = nullptr;
};

TEST_F(AIUnitDamageTest, TwoPlayerShotsKillADefaultUnitAndScoreItsStartingHealth) {
    GameObject* o = MakeVictim();
    // The raw pointer must not be used once the Step below has removed the unit; the reference can
    // still be asked whether it is gone.
    const ObjectRef ref = o;
    AIUnit& u = Unit(o);
    Step();
    // One hit comes in as a trigger and the other as a collision, so both handlers are shown to do
    // the same damage: 10 to 5, then 5 to 0.
    u.OnTriggerEnter(*MakeShot(0, 5, player));
    EXPECT_EQ(u.health, 5);
    EXPECT_FALSE(u.inactive);
    EXPECT_EQ(ui->playerScore, 0);
    u.OnCollisionEnter(*MakeShot(0, 5, player));
    EXPECT_TRUE(u.inactive);
    EXPECT_EQ(ui->playerScore, 10);
    // Destruction is only marked at this moment. The unit can still be read until the next Step,
    // which is why the checks come first.
    EXPECT_TRUE(o->IsDestroying());
    EXPECT_EQ(CountNamed("Spark"), 2);  // a hit effect per shot
    EXPECT_EQ(CountNamed("LiveShot"), 0);
    Step();
    EXPECT_FALSE(ref);
}

TEST_F(AIUnitDamageTest, HitEffectAppearsAtTheShot) {
    GameObject* o = MakeVictim();
    Step();
    GameObject* s = MakeShot(0, 1);
    s->SetRotation(EulerDegrees(Vec3(0, 45, 0)));
    Unit(o).OnTriggerEnter(*s);
    GameObject* effect = nullptr;
    for (GameObject* g : world().LiveObjects()) {
        if (g && g->Name() == "Spark") effect = g;
    }
    ASSERT_NE(effect, nullptr);
    ExpectNear(effect->Position(), Vec3(1, 2, 3));
    EXPECT_LT(Angle(effect->Rotation(), s->Rotation()), 1e-5f);
}

TEST_F(AIUnitDamageTest, AShotOfItsOwnTeamShowsItsHitButDoesNoDamageAndFliesOn) {
    GameObject* o = MakeVictim("Team2");
    AIUnit& u = Unit(o);
    Step();
    // Team index 1 is "Team2", the victim's own side. Being fired by the player makes no
    // difference; the team decides.
    GameObject* s = MakeShot(1, 5, player);
    u.OnTriggerEnter(*s);
    EXPECT_EQ(u.health, 10);
    EXPECT_FALSE(s->IsDestroying());
    EXPECT_EQ(CountNamed("Spark"), 1);
}

TEST_F(AIUnitDamageTest, ExplosionsCostAHundredAndScoreNothing) {
    GameObject* o = MakeVictim();
    AIUnit& u = Unit(o);
    // Set before the first Step, so 150 becomes the starting health. The first blast leaves 50 and
    // the second one kills.
    u.health = 150;
    Step();
    GameObject* blast = world().Create("Blast");
    blast->SetTag("Explosion");
    u.OnTriggerEnter(*blast);
    EXPECT_EQ(u.health, 50);
    u.OnCollisionEnter(*blast);
    EXPECT_TRUE(u.inactive);
    EXPECT_EQ(ui->playerScore, 0);
    // Anything else touching it does nothing.
    GameObject* o2 = MakeVictim();
    Step();
    Unit(o2).OnTriggerEnter(*world().Create("Rock"));
    EXPECT_EQ(Unit(o2).health, 10);
}

TEST_F(AIUnitDamageTest, KillsByOtherSourcesScoreNothing) {
    GameObject* ai = world().Create("OtherShip");
    // One source is an object that is not a player, the other is no source at all. Neither may
    // score, and the empty one must not trip the check for a player.
    for (ObjectRef source : {ObjectRef(ai), ObjectRef(nullptr)}) {
        GameObject* o = MakeVictim();
        Step();
        Unit(o).TakeDamage(source, 50);
        EXPECT_TRUE(Unit(o).inactive);
    }
    EXPECT_EQ(ui->playerScore, 0);
}

TEST_F(AIUnitDamageTest, DeathEffectFollowsTheStoredSettings) {
    struct Case {
        int useExplosions, lowQuality;
        int booms, flashes;
    };
    // Both settings count only when they are exactly 1. A useExplosions of 2 gives no effect at
    // all, and a lowQuality of 2 still gives the full explosion.
    const Case cases[] = {{1, 0, 1, 0}, {1, 1, 0, 1}, {0, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {1, 2, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.useExplosions << "/" << c.lowQuality);
        Settings::SetInt(Keys::UseExplosions, c.useExplosions);
        Settings::SetInt(Keys::LowQualityExplosions, c.lowQuality);
        GameObject* o = MakeVictim();
        o->SetPosition(Vec3(7, 8, 9));
        Step();
        // Effects from earlier cases are still in the world, so each case compares with the count
        // just before its own kill.
        const int boomsBefore = CountNamed("Boom"), flashesBefore = CountNamed("Flash");
        Unit(o).TakeDamage(nullptr, 10);
        EXPECT_EQ(CountNamed("Boom") - boomsBefore, c.booms);
        EXPECT_EQ(CountNamed("Flash") - flashesBefore, c.flashes);
        Step();
    }
    // With no settings stored, the full explosion.
    Settings::Clear();
    GameObject* o = MakeVictim();
    Step();
    const int before = CountNamed("Boom");
    Unit(o).TakeDamage(nullptr, 10);
    EXPECT_EQ(CountNamed("Boom") - before, 1);
}

TEST_F(AIUnitDamageTest, BarReadsTheShareOfStartingHealthEvenWhenOverkilled) {
    // The bar is not clamped: 15 damage on 10 health leaves -5, which reads as -50 percent.
    const std::pair<int, float> cases[] = {{5, 50.0f}, {15, -50.0f}, {1, 90.0f}, {10, 0.0f}};
    for (auto [damage, status] : cases) {
        GameObject* o = MakeVictim();
        Step();
        Unit(o).TakeDamage(nullptr, damage);
        EXPECT_FLOAT_EQ(Unit(o).HealthBar()->Status(), status) << damage;
    }
}

TEST_F(AIUnitDamageTest, DiesOnceWhenStruckAgainInTheFrameOfItsDeath) {
    GameObject* builderObject = world().Create("Builder");
    builderObject->SetTag("Team3");
    builderObject->AddComponent<DroneBuilder>();
    GameObject* o = MakeVictim("Team3");
    Unit(o).parent = builderObject;
    Step();
    // The second and third hits find the unit already dead. Were they counted, the score would
    // pass 10, a second Boom would appear and the health would drop below 0.
    Unit(o).TakeDamage(player, 10);
    Unit(o).TakeDamage(player, 10);
    Unit(o).OnTriggerEnter(*MakeShot(0, 5, player));
    EXPECT_EQ(ui->playerScore, 10);
    EXPECT_EQ(CountNamed("Boom"), 1);
    EXPECT_EQ(Unit(o).health, 0);
}

TEST_F(AIUnitDamageTest, ADeadUnitsFrameStepDoesNothing) {
    GameObject* o = MakeVictim();
    AIUnit& u = Unit(o);
    Step();
    // Set after the Step, because a live unit without a target has its velocity zeroed each frame.
    Body(o).SetVelocity(Vec3(0, 0, 30));
    u.TakeDamage(nullptr, 10);
    const Quat rotation = o->Rotation();
    // Update is called directly because a full Step would remove the dying unit before it could be
    // looked at.
    u.Update();  // without a target a live unit would stop
    ExpectNear(Body(o).Velocity(), Vec3(0, 0, 30));
    EXPECT_EQ(o->Rotation(), rotation);
}

TEST_F(AIUnitDamageTest, DropsAPickupEightyNineTimesInAHundredWithItsVelocity) {
    Template* health = MakeMarker("HealthPack", true);
    Template* ammo = MakeMarker("AmmoPack", true);
    int dropped = 0, trials = 0;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        GameObject* o = MakeVictim();
        Unit(o).droppables = {health, ammo};
        Step();
        Body(o).SetVelocity(Vec3(0, 0, 30));
        Random::Seed(seed);
        // The draws 11 to 99 are 89 of the 100 possible values, which gives the 89 in a hundred.
        // Seeding again before the kill means this must be the first number drawn on death.
        const bool expected = Random::Range(0, 100) >= 11;
        Random::Seed(seed);
        // Packs from earlier seeds stay in the world, so only the difference tells whether this
        // death dropped one.
        const int before = CountNamed("HealthPack") + CountNamed("AmmoPack");
        const Vec3 deathPlace = o->Position();
        Unit(o).TakeDamage(nullptr, 10);
        const int made = CountNamed("HealthPack") + CountNamed("AmmoPack") - before;
        EXPECT_EQ(made, expected ? 1 : 0) << seed;
        dropped += made;
        ++trials;
        if (made == 1) {
            // This relies on the pickup being made after the explosion effect; otherwise the last
            // object would be the effect, which has no body.
            GameObject* drop = world().LiveObjects().back();  // the newest object
            ExpectNear(drop->GetComponent<RigidBody>()->Velocity(), Vec3(0, 0, 30));
            ExpectNear(drop->Position(), deathPlace);
        }
        Step();
    }
    // 89 percent of 300 is 267, and the bounds are 240 and 291. The two kinds of pack should share
    // that about evenly, so 50 of each is a low bar.
    EXPECT_GT(dropped, trials * 80 / 100);
    EXPECT_LT(dropped, trials * 97 / 100);
    EXPECT_GT(CountNamed("HealthPack"), 50);
    EXPECT_GT(CountNamed("AmmoPack"), 50);
}

TEST_F(AIUnitDamageTest, NothingDropsFromAnEmptyList) {
    GameObject* o = MakeVictim();
    Step();
    const size_t before = world().ObjectCount();
    // With explosions off, death creates no effect. The dying unit still counts until the next
    // Step, so an unchanged total means that nothing was made.
    Settings::SetInt(Keys::UseExplosions, 0);
    Unit(o).TakeDamage(nullptr, 10);
    EXPECT_EQ(world().ObjectCount(), before);
}

TEST_F(AIUnitDamageTest, SwitchTeamsIsIgnoredForTwoSecondsAfterAChange) {
    GameObject* hull = nullptr;
    GameObject* o = MakeVictim("Team2");
    hull = world().Create("Hull", o);
    MeshRenderer& r = hull->AddComponent<MeshRenderer>();
    AIUnit& u = Unit(o);
    u.teamMeshes = {hull};
    // The argument is an index, so 2 makes the tag "Team3". The tag has to change along with
    // `myTeam`, because the creation step reads the team from it.
    u.SwitchTeams(2);  // as a builder does right after cloning
    EXPECT_EQ(o->Tag(), "Team3");
    EXPECT_EQ(u.myTeam, 2);
    EXPECT_EQ(r.material, materials[2]);
    Step();
    EXPECT_EQ(u.myTeam, 2);  // the creation step reads the same team back from the tag
    const double t = world().TimeExact();
    // Refused, since the unit has only just been created. The checks after 1.9 seconds cover this
    // call and the one to team 0 together.
    u.SwitchTeams(3);
    RunTo(t + 1.9);
    u.SwitchTeams(0);
    EXPECT_EQ(o->Tag(), "Team3");
    EXPECT_EQ(u.myTeam, 2);
    EXPECT_EQ(r.material, materials[2]);
    RunTo(t + 2.05);
    // The same request as before now succeeds. The refused call at 1.9 seconds did not restart the
    // wait, or this one would still be ignored.
    u.SwitchTeams(3);
    EXPECT_EQ(o->Tag(), "Team4");
    EXPECT_EQ(u.myTeam, 3);
    EXPECT_EQ(r.material, materials[3]);
}

}  // namespace
}  // namespace qd
