// Mines, contact destroyers, timed destroyers, spinners and team dress; and shots meeting units
// through real contacts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "TestSupport.h"
#include "ai/AIUnit.h"
#include "ai/DroneBuilder.h"
#include "ai/HardPoint.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "player/Player3D.h"
#include "projectiles/Mine.h"
#include "projectiles/Shot.h"
#include "projectiles/WorldEffects.h"
#include "scenes/Props.h"
#include "ui/UserInterface.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

// Covers components that act on contact, time, rotation or team tag. Most contact cases call
// OnTriggerEnter or OnCollisionEnter directly, so the outcome hangs on the handler alone; the last
// two cases let physics find the contacts. Effects are recognised by the names of the objects they
// leave in the world, and destruction by IsDestroying or by an ObjectRef turning false. The step
// of 1/64 s is a power of two, so a float holds it exactly and sums of steps do not drift.
constexpr float kDt = 1.0f / 64.0f;

using test::Angle;
using test::ExpectNear;

// Gives each effect a template of its own name, so a test can tell which one was spawned: Blast
// belongs to mines, Spark is a shot's shotExplosion and Glint its shotFlash.
class WorldEffectsTest : public test::WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Puts the layer table back first, so contacts do not depend on layer pairs that an
        // earlier test switched off.
        Physics::ResetLayers();
        blast = Marker("Blast");
        spark = Marker("Spark");
        glint = Marker("Glint");
    }
    // The tag carries the side: "Team1" is team 0 and "Team4" is team 3. It is set before AIUnit
    // is added, so the component finds it in place whenever it first looks.
    GameObject* MakeUnit(const std::string& tag, Vec3 position = Vec3(0.0f)) {
        GameObject* o = world().Create("Unit");
        o->SetTag(tag);
        o->SetPosition(position);
        o->AddComponent<RigidBody>();
        o->AddComponent<AIUnit>();
        return o;
    }
    GameObject* MakeMine(int team, Vec3 position = Vec3(0.0f)) {
        GameObject* o = world().Create("Mine");
        o->SetPosition(position);
        // The turn of 30 degrees makes the rotation check mean something: a blast left at the
        // identity rotation would differ from the mine's.
        o->SetRotation(EulerDegrees(Vec3(0, 30, 0)));
        Mine& m = o->AddComponent<Mine>();
        m.team = team;
        m.explosion = blast;
        return o;
    }
    // The shot gets a body but no collider, so it meets nothing by itself. A test either hands it
    // to a handler or adds a collider for a real contact.
    GameObject* MakeShot(Vec3 position, int team = 0) {
        GameObject* o = world().Create("Shot");
        o->SetPosition(position);
        o->AddComponent<RigidBody>();
        Shot& s = o->AddComponent<Shot>();
        s.team = team;
        s.shotExplosion = spark;
        s.shotFlash = glint;
        return o;
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (GameObject* o : World::Get().LiveObjects()) {
            if (o && o->Name() == name) ++n;
        }
        return n;
    }
    // Keeps overwriting the match, so the result is the last one in LiveObjects order, or null
    // when there is none. Callers first assert that exactly one exists, before they read through
    // the pointer.
    GameObject* Newest(const std::string& name) const {
        GameObject* found = nullptr;
        for (GameObject* o : World::Get().LiveObjects()) {
            if (o && o->Name() == name) found = o;
        }
        return found;
    }
    Template *blast = nullptr, *spark = nullptr, *glint = nullptr;
};

// --- mines ----------------------------------------------------------------------------------------

TEST_F(WorldEffectsTest, AMineIgnoresItsOwnTeamAndGoesOffOnAnotherTeamsUnit) {
    GameObject* mine = MakeMine(0, Vec3(4, 5, 6));
    GameObject* friendUnit = MakeUnit("Team1");
    GameObject* enemyUnit = MakeUnit("Team3");
    Frames(1, kDt);
    // The friend enters first, on the same mine. If team were ignored, the mine would already be
    // going here, and the enemy's entry afterwards would prove nothing.
    mine->GetComponent<Mine>()->OnTriggerEnter(*friendUnit);
    EXPECT_FALSE(mine->IsDestroying());
    EXPECT_EQ(Count("Blast"), 0);
    mine->GetComponent<Mine>()->OnTriggerEnter(*enemyUnit);
    EXPECT_TRUE(mine->IsDestroying());
    ASSERT_EQ(Count("Blast"), 1);
    ExpectNear(Newest("Blast")->Position(), Vec3(4, 5, 6));
    EXPECT_LT(Angle(Newest("Blast")->Rotation(), mine->Rotation()), 1e-5f);
    // The mine does no damage itself.
    EXPECT_EQ(enemyUnit->GetComponent<AIUnit>()->health, 10);
}

// Four of the five intruders carry another side's tag or team number, so what spares the mine is
// their lack of an AIUnit and not a matching team.
TEST_F(WorldEffectsTest, AMineIsNotSetOffByAnythingButAnAIUnit) {
    GameObject* mine = MakeMine(0);
    GameObject* player = world().Create("Player");
    // Switched off before Player3D is added, because this ship has none of the references a battle
    // scene gives it. The handler is called directly, so being inactive does not keep it from the
    // mine.
    player->SetActive(false);
    player->AddComponent<Player3D>();
    GameObject* builder = world().Create("Builder");
    builder->SetTag("Team2");
    builder->AddComponent<DroneBuilder>();
    GameObject* hardPoint = world().Create("Gun");
    hardPoint->SetTag("Team2");
    hardPoint->AddComponent<HardPoint>().myTeam = 1;
    GameObject* enemyShot = MakeShot(Vec3(0.0f), 2);
    GameObject* otherMine = MakeMine(1);
    for (GameObject* o : {player, builder, hardPoint, enemyShot, otherMine}) {
        mine->GetComponent<Mine>()->OnTriggerEnter(*o);
    }
    EXPECT_FALSE(mine->IsDestroying());
    EXPECT_EQ(Count("Blast"), 0);
}

TEST_F(WorldEffectsTest, AMineGoesOffOnceWhenTwoUnitsEnterTogether) {
    GameObject* mine = MakeMine(0);
    GameObject* a = MakeUnit("Team2");
    GameObject* b = MakeUnit("Team4");
    mine->GetComponent<Mine>()->OnTriggerEnter(*a);
    // No frame runs between the two calls, so the mine is marked for destruction but still there
    // to receive the second one. That call must not spawn another blast.
    mine->GetComponent<Mine>()->OnTriggerEnter(*b);
    EXPECT_EQ(Count("Blast"), 1);
}

// --- contact destroyer ----------------------------------------------------------------------------

TEST_F(WorldEffectsTest, AContactDestroyerWrecksAUnitOfAnyTeam) {
    GameObject* rock = world().Create("Rock");
    DestroyOnCollision& d = rock->AddComponent<DestroyOnCollision>();
    for (const char* tag : {"Team1", "Team2", "Team3", "Team4"}) {
        SCOPED_TRACE(tag);
        GameObject* u = MakeUnit(tag);
        // Health is raised so the size of the hit can be read: 2500 less 2000 leaves 500. The
        // trigger contact that follows is more than the remaining 500 can bear, so the unit goes
        // inactive. With the starting 10, the first contact would already have ended it.
        u->GetComponent<AIUnit>()->health = 2500;
        Frames(1, kDt);
        d.OnCollisionEnter(*u);
        EXPECT_EQ(u->GetComponent<AIUnit>()->health, 500);
        d.OnTriggerEnter(*u);
        EXPECT_TRUE(u->GetComponent<AIUnit>()->inactive);
    }
}

TEST_F(WorldEffectsTest, AKillByAContactDestroyerScoresNothing) {
    GameObject* hud = world().Create("HUD");
    hud->SetTag("UserInterface");
    UserInterface& ui = hud->AddComponent<UserInterface>();
    Match& match = hud->AddComponent<Match>();
    // The HUD and the match are linked both ways and the unit is given the match, so a score would
    // have a path to playerScore. Without these links, a zero would prove nothing.
    match.view = hud;
    ui.match = &match;
    GameObject* rock = world().Create("Rock");
    DestroyOnCollision& d = rock->AddComponent<DestroyOnCollision>();
    GameObject* u = MakeUnit("Team2");
    u->GetComponent<AIUnit>()->match = &match;
    // A unit of another side stays on the field, so the kill does not remove the last enemy.
    MakeUnit("Team3");
    Frames(1, kDt);
    d.OnTriggerEnter(*u);
    EXPECT_TRUE(u->IsDestroying());
    EXPECT_EQ(ui.playerScore, 0);
}

TEST_F(WorldEffectsTest, AContactDestroyerSwallowsShotsWithTheirFullHitWhateverShotHitsSays) {
    // Zero selects the light effect for shot hits, so a Spark can only come from the destroyer
    // passing over the setting.
    Settings::SetInt(Keys::ShotHits, 0);
    GameObject* rock = world().Create("Rock");
    DestroyOnCollision& d = rock->AddComponent<DestroyOnCollision>();
    GameObject* s = MakeShot(Vec3(7, 8, 9), 2);
    // Asks the shot for a second effect when it is really destroyed. That happens in the next
    // frame, which is why Spark is counted before it and Glint after it.
    s->GetComponent<Shot>()->explodeOnDestroy = true;
    Frames(1, kDt);
    d.OnTriggerEnter(*s);
    EXPECT_TRUE(s->IsDestroying());
    ASSERT_EQ(Count("Spark"), 1);
    ExpectNear(Newest("Spark")->Position(), s->Position());
    Frames(1, kDt);
    // Then the shot's own destruction effect, by the setting: the light one.
    EXPECT_EQ(Count("Glint"), 1);
    EXPECT_EQ(Count("Spark"), 1);
}

TEST_F(WorldEffectsTest, AContactDestroyerLeavesEverythingElseAlone) {
    GameObject* rock = world().Create("Rock");
    DestroyOnCollision& d = rock->AddComponent<DestroyOnCollision>();
    GameObject* builder = world().Create("Builder");
    builder->SetTag("Team2");
    DroneBuilder& b = builder->AddComponent<DroneBuilder>();
    GameObject* gun = world().Create("Gun");
    HardPoint& h = gun->AddComponent<HardPoint>();
    GameObject* mine = MakeMine(0);
    Frames(1, kDt);
    for (GameObject* o : {builder, gun, mine}) {
        d.OnTriggerEnter(*o);
        d.OnCollisionEnter(*o);
        EXPECT_FALSE(o->IsDestroying());
    }
    // The two health values are the ones the components start with, and the four objects are the
    // rock, builder, gun and mine. A hit, a removal or a spawned effect would change one of these
    // numbers.
    EXPECT_EQ(b.Health(), 5);
    EXPECT_EQ(h.health, 10);
    EXPECT_EQ(world().ObjectCount(), 4u);
}

// --- timed destroyer ------------------------------------------------------------------------------

TEST_F(WorldEffectsTest, ATimedDestroyerRemovesItsObjectAfterItsTime) {
    for (float t : {1.0f, 0.25f, 3.0f}) {
        SCOPED_TRACE(t);
        GameObject* o = world().Create("Smoke");
        o->AddComponent<DestroyByTime>().destroyTime = t;
        // The object is deleted during the run, so a raw pointer would dangle. The reference can
        // still be asked and then reads false.
        ObjectRef ref = o;
        Frames(1, kDt);
        // Measured after one frame, so the component has had its start. For 0.25 s the object must
        // still exist 0.21875 s after this point and be gone by 0.265625 s; the slack covers the
        // frame in which counting begins.
        const double start = world().TimeExact();
        RunUntil(start + t - 2 * kDt, kDt);
        EXPECT_TRUE(ref);
        RunUntil(start + t + kDt, kDt);
        EXPECT_FALSE(ref);
    }
    GameObject* o = world().Create("Default");
    EXPECT_EQ(o->AddComponent<DestroyByTime>().destroyTime, 1.0f);
}

TEST_F(WorldEffectsTest, ATimedDestroyerWaitsWhileTimeStands) {
    GameObject* o = world().Create("Smoke");
    o->AddComponent<DestroyByTime>().destroyTime = 0.5f;
    ObjectRef ref = o;
    Frames(1, kDt);
    world().SetTimeScale(0.0f);
    // 200 frames of 1/64 s are 3.125 s, over six times the object's life, yet none of it may
    // count. The 40 frames after the scale returns to one give 0.625 s, enough to pass 0.5 s.
    Frames(200, kDt);
    EXPECT_TRUE(ref);
    world().SetTimeScale(1.0f);
    Frames(40, kDt);
    EXPECT_FALSE(ref);
}

// --- spinner --------------------------------------------------------------------------------------

TEST_F(WorldEffectsTest, SpinnerTurnsTheSameAngleAtAnyFrameRateAboutItsOwnAxis) {
    struct Case {
        bool rotateUp;
        Vec3 eulerPerSecond;
    };
    const Case cases[] = {{true, Vec3(0, 1, 0)}, {false, Vec3(-5, 0, 0)}};
    const Quat start = EulerDegrees(Vec3(20, 40, 60));
    for (const Case& c : cases) {
        for (float fps : {24.0f, 64.0f, 240.0f}) {
            SCOPED_TRACE(testing::Message() << c.rotateUp << " " << fps);
            // Clears the prop of the previous case, so each rate starts with an empty world.
            World::Get().Reset();
            GameObject* o = world().Create("Prop");
            o->SetRotation(start);
            o->AddComponent<SlowlyRotate>().rotateUp = c.rotateUp;
            Frames(static_cast<int>(fps * 6.0f), 1.0f / fps);
            // The vector's length is the speed and its direction the axis: (-5, 0, 0) over 6 s
            // gives 30 degrees about negative x. Multiplying on the right turns about the prop's
            // own axis; since the start is tilted, a turn about the world's axis would end
            // elsewhere.
            const Quat expected = start * glm::angleAxis(glm::radians(glm::length(c.eulerPerSecond) * 6.0f),
                                                         glm::normalize(c.eulerPerSecond));
            EXPECT_LT(Angle(o->Rotation(), expected), 1e-3f);
        }
    }
}

TEST_F(WorldEffectsTest, SpinnerStandsStillWhenPaused) {
    GameObject* o = world().Create("Prop");
    o->AddComponent<SlowlyRotate>();
    Frames(1, kDt);
    const Quat before = o->Rotation();
    world().SetTimeScale(0.0f);
    Frames(100, kDt);
    // Exact equality is meant: a paused spinner must not write even a rounded copy of its
    // rotation.
    EXPECT_EQ(o->Rotation(), before);
}

// --- team dress -----------------------------------------------------------------------------------

TEST_F(WorldEffectsTest, TeamDressFollowsTheTagOnlyWhenItChanges) {
    GameObject* o = world().Create("Ship");
    o->SetTag("Team1");
    auto& renderer = o->AddComponent<MeshRenderer>();
    auto& dress = o->AddComponent<TeamDress>();
    // One material for each side, indexed by team: Team1 wears entry 0 and Team3 entry 2. The
    // checks compare pointers, not colours.
    for (int i = 0; i < 4; ++i)
        dress.materials.push_back(MakeMaterial(Vec4(0.2f * static_cast<float>(i), 0.3f, 0.4f, 1.0f)));
    dress.renderers = {&renderer};
    Frames(1, kDt);
    EXPECT_EQ(renderer.material, dress.materials[0]);

    o->SetTag("Team3");
    Frames(1, kDt);
    EXPECT_EQ(renderer.material, dress.materials[2]);

    // Dressed once per change: the same tag set again, or a tag changed and changed back before the
    // dress looked, leaves what others set since.
    const MaterialPtr painted = MakeMaterial(Vec4(1.0f));
    renderer.SetMaterial(painted);
    o->SetTag("Team3");
    Frames(1, kDt);
    o->SetTag("Mine");
    o->SetTag("Team3");
    Frames(1, kDt);
    EXPECT_EQ(renderer.material, painted);

    // A real change after the quiet ones shows that the dress still watches the tag and has not
    // merely stopped.
    o->SetTag("Team4");
    Frames(1, kDt);
    EXPECT_EQ(renderer.material, dress.materials[3]);

    // A change made while the ship is switched off is worn when it comes back.
    o->SetActive(false);
    o->SetTag("Team2");
    Frames(2, kDt);
    EXPECT_EQ(renderer.material, dress.materials[3]);
    o->SetActive(true);
    Frames(1, kDt);
    EXPECT_EQ(renderer.material, dress.materials[1]);
}

// --- real contacts --------------------------------------------------------------------------------

TEST_F(WorldEffectsTest, AShotFlyingIntoAUnitsTriggerDamagesItAndIsDestroyed) {
    // The trigger's near face is at z = 8. The shot's radius is 0.2 and it covers 0.625 a frame,
    // so they touch once its centre passes 7.8, in about 13 frames; the loop's 60 leave ample
    // room.
    GameObject* unit = MakeUnit("Team2", Vec3(0, 0, 10));
    unit->AddComponent<SphereCollider>().radius = 2.0f;
    unit->GetComponent<SphereCollider>()->isTrigger = true;
    MakeUnit("Team3", Vec3(500, 0, 0));
    GameObject* s = MakeShot(Vec3(0.0f), 0);
    s->GetComponent<RigidBody>()->SetVelocity(Vec3(0, 0, 40));
    s->GetComponent<RigidBody>()->continuous = true;
    s->AddComponent<SphereCollider>().radius = 0.2f;
    ObjectRef shotRef = s;
    for (int i = 0; i < 60 && shotRef; ++i)
        Frames(1, kDt);
    EXPECT_FALSE(shotRef);
    EXPECT_EQ(unit->GetComponent<AIUnit>()->health, 5);
    EXPECT_EQ(Count("Spark"), 1);
}

TEST_F(WorldEffectsTest, AnEnemyUnitEnteringAMineSetsItOffAndTheBlastHurtsIt) {
    // This blast has a trigger and the Explosion tag, so it can meet the unit through physics, and
    // it removes itself after half a second.
    Template* boom = world().AddTemplate("Boom", [] {
        GameObject* o = World::Get().Create("Boom");
        o->SetTag("Explosion");
        SphereCollider& c = o->AddComponent<SphereCollider>();
        c.radius = 6.0f;
        c.isTrigger = true;
        o->AddComponent<DestroyByTime>().destroyTime = 0.5f;
        return o;
    });
    GameObject* mine = MakeMine(0, Vec3(0, 0, 20));
    mine->GetComponent<Mine>()->explosion = boom;
    SphereCollider& field = mine->AddComponent<SphereCollider>();
    field.radius = 3.0f;
    field.isTrigger = true;
    GameObject* unit = MakeUnit("Team2", Vec3(0.0f));
    unit->GetComponent<AIUnit>()->health = 150;
    unit->AddComponent<SphereCollider>().radius = 1.0f;
    MakeUnit("Team3", Vec3(900, 0, 0));
    ObjectRef mineRef = mine;
    // The unit has no target and stops each frame, so carry it in by hand.
    for (int i = 0; i < 200 && mineRef; ++i) {
        // The mine's field and the unit touch when the unit's centre passes z = 16, which is 20
        // less the radii 3 and 1. At 10 units a second that takes 1.6 s, about 103 of the 200
        // frames allowed.
        unit->SetPosition(unit->Position() + Vec3(0, 0, 10.0f * kDt));
        Frames(1, kDt);
    }
    EXPECT_FALSE(mineRef);
    // Gives the new blast time to find the unit. Five frames are about 0.08 s, so the blast is
    // still there and overlapping, yet the fall from 150 to 50 is a single hit of 100.
    Frames(5, kDt);
    EXPECT_EQ(unit->GetComponent<AIUnit>()->health, 50);
}

}  // namespace
}  // namespace qd
