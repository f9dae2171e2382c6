// Rigid bodies, colliders, contact entries and the ray cast, through the World's frame loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/core/Jobs.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"

namespace qd::test {
namespace {

struct ContactRecord {
    std::string self;
    std::string other;
    bool trigger;
};

std::vector<ContactRecord>& Log() {
    static std::vector<ContactRecord> log;
    return log;
}

/// Records every contact entry it is told of; an optional action runs inside the handler.
class Recorder : public Component {
  public:
    std::function<void(GameObject& self, GameObject& other)> action;

    // Runs after a physics step on a new trigger pair; records, then runs the action.
    void OnTriggerEnter(GameObject& other) override { Record(other, true); }
    // Runs after a physics step on a new solid pair; records, then runs the action.
    void OnCollisionEnter(GameObject& other) override { Record(other, false); }

  private:
    void Record(GameObject& other, bool trigger) {
        Log().push_back({Object().Name(), other.Name(), trigger});
        if (action) action(Object(), other);
    }
};

class PhysicsTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        Log().clear();
        Physics::ResetLayers();
    }
    void TearDown() override {
        Physics::ResetLayers();
        WorldTest::TearDown();
    }

    struct BodyShape {
        Vec3 position{0.0f};
        float radius = 1.0f;
        bool trigger = false;
        bool body = true;  // false: static scenery
        bool kinematic = false;
        Vec3 velocity{0.0f};
    };
    GameObject* Sphere(const std::string& name, BodyShape shape) {
        GameObject* o = world().Create(name);
        o->SetPosition(shape.position);
        if (shape.body) {
            auto& rb = o->AddComponent<RigidBody>();
            rb.kinematic = shape.kinematic;
            rb.SetVelocity(shape.velocity);
        }
        auto& c = o->AddComponent<SphereCollider>();
        c.radius = shape.radius;
        c.isTrigger = shape.trigger;
        o->AddComponent<Recorder>();
        return o;
    }
    static int Count(const std::string& self, const std::string& other = "") {
        int n = 0;
        for (const auto& r : Log()) {
            if (r.self == self && (other.empty() || r.other == other)) ++n;
        }
        return n;
    }
    static bool Near(Vec3 a, Vec3 b, float eps = 1e-3f) { return glm::length(a - b) < eps; }
};

// --- motion ----------------------------------------------------------------------------------------

TEST_F(PhysicsTest, VelocitySetBeforeEnteringIsKeptWithoutGravityOrDamping) {
    GameObject* o = world().Create("drifter");
    o->SetPosition({1.0f, 2.0f, 3.0f});
    auto& rb = o->AddComponent<RigidBody>();
    rb.SetVelocity({0.0f, 0.0f, 30.0f});  // before the first flush: the body is not in the world yet
    o->AddComponent<SphereCollider>();
    Frames(60);
    EXPECT_TRUE(Near(o->Position(), {1.0f, 2.0f, 33.0f}, 1e-2f)) << o->Position().z;
    EXPECT_TRUE(Near(rb.Velocity(), {0.0f, 0.0f, 30.0f}));

    rb.SetVelocity({-6.0f, 0.0f, 0.0f});
    Frames(30);
    EXPECT_TRUE(Near(o->Position(), {-2.0f, 2.0f, 33.0f}, 1e-2f));
    EXPECT_TRUE(Near(rb.Velocity(), {-6.0f, 0.0f, 0.0f}));
}

TEST_F(PhysicsTest, BodyWithoutCollidersStillMoves) {
    GameObject* o = world().Create("ghost");
    o->AddComponent<RigidBody>().SetVelocity({0.0f, 6.0f, 0.0f});
    Frames(10);
    EXPECT_TRUE(Near(o->Position(), {0.0f, 1.0f, 0.0f}, 1e-3f));
}

TEST_F(PhysicsTest, CodeMovesBodiesBySettingPositions) {
    GameObject* o = Sphere("moved", {.velocity = {0.0f, 0.0f, 6.0f}});
    Frames(1);
    o->SetPosition({100.0f, 0.0f, 0.0f});
    Frames(10);
    EXPECT_TRUE(Near(o->Position(), {100.0f, 0.0f, 1.0f}, 1e-3f)) << o->Position().z;
}

// The step reads a flying body's object only when code has written to it since the last step: each
// way code can move the object in mid-flight must still reach the physics world, seen by a ray cast
// and by a contact at the new place, across several steps in one frame too.
TEST_F(PhysicsTest, EveryWayCodeMovesAFlyingBodyReachesThePhysicsWorld) {
    struct Case {
        const char* name;
        std::function<void(GameObject& flyer, GameObject& carrier)> move;
        Vec3 expected;  // the flyer's position after the move and 10 frames at 6 units/s along z
    };
    const Case cases[] = {
        {"SetPosition",
         [](GameObject& f, GameObject&) {
             f.SetPosition({100.0f, 0.0f, 0.0f});
         },
         {100.0f, 0.0f, 1.0f}},
        {"SetLocalPosition",
         [](GameObject& f, GameObject&) {
             f.SetLocalPosition({0.0f, 100.0f, 0.0f});
         },
         {0.0f, 100.0f, 1.0f}},
        // Re-parenting keeps the local transform: the flyer lands at the carrier's place plus its own.
        {"SetParent", [](GameObject& f, GameObject& c) { f.SetParent(&c); }, {-100.0f, 0.0f, 1.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().Reset();
        Log().clear();
        GameObject* carrier = world().Create("carrier");
        carrier->SetPosition({-100.0f, 0.0f, 0.0f});
        GameObject* flyer = Sphere("flyer", {.velocity = {0.0f, 0.0f, 6.0f}});
        Frames(1);  // 0.1 units along z
        c.move(*flyer, *carrier);
        Frames(10);
        EXPECT_TRUE(Near(flyer->Position(), c.expected, 1e-3f))
            << flyer->Position().x << " " << flyer->Position().y << " " << flyer->Position().z;
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.expected - Vec3(0.0f, 0.0f, 10.0f), {0.0f, 0.0f, 1.0f}, 20.0f, &hit));
        EXPECT_EQ(hit.object, flyer);
        // A body waiting where the flyer now goes is struck there.
        Sphere("wall", {.position = flyer->Position() + Vec3(0.0f, 0.0f, 2.5f), .body = false});
        world().SetTimeScale(3.0f);  // three steps a frame
        Frames(10);
        world().SetTimeScale(1.0f);
        EXPECT_EQ(Count("flyer", "wall"), 1);
    }
}

TEST_F(PhysicsTest, CollisionsNeverSpinBodiesAndChangeTheirVelocity) {
    const Quat turned = EulerDegrees({0.0f, 30.0f, 0.0f});
    GameObject* mover = Sphere("mover", {.position = {0.0f, 0.0f, -5.0f}, .velocity = {0.0f, 0.0f, 20.0f}});
    mover->SetRotation(turned);
    // An off-centre hit on a box: a free body would pick up spin here.
    GameObject* box = world().Create("box");
    box->SetPosition({0.8f, 0.0f, 2.0f});
    auto& boxBody = box->AddComponent<RigidBody>();
    box->AddComponent<BoxCollider>().size = Vec3(2.0f);
    box->AddComponent<Recorder>();
    Frames(60);
    EXPECT_EQ(Count("mover", "box"), 1);
    EXPECT_EQ(Count("box", "mover"), 1);
    const Quat after = mover->Rotation();
    EXPECT_NEAR(std::fabs(glm::dot(after, turned)), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(glm::dot(box->Rotation(), kIdentity)), 1.0f, 1e-6f);
    // The box was pushed; the mover no longer flies at its old speed.
    EXPECT_GT(glm::length(boxBody.Velocity()), 1.0f);
    EXPECT_LT(mover->GetComponent<RigidBody>()->Velocity().z, 19.0f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsObjectAndPushesOthers) {
    GameObject* pusher = Sphere("pusher", {.position = {0.0f, 0.0f, -5.0f}, .kinematic = true});
    GameObject* ball = Sphere("ball", {.position = {0.0f, 0.0f, 0.0f}});
    for (int i = 0; i < 30; ++i) {
        pusher->SetPosition(pusher->Position() + Vec3(0.0f, 0.0f, 0.25f));
        Frames(1);
    }
    EXPECT_NEAR(pusher->Position().z, 2.5f, 1e-4f);  // the kinematic body is never moved by contacts
    EXPECT_GT(ball->Position().z, 2.0f);             // the ball was pushed ahead of it
    EXPECT_EQ(Count("ball", "pusher"), 1);
    EXPECT_NEAR(pusher->GetComponent<RigidBody>()->Velocity().z, 15.0f, 1e-2f);
}

TEST_F(PhysicsTest, ChildBodyPositionIsWrittenBackThroughItsParent) {
    GameObject* carrier = world().Create("carrier");
    carrier->SetPosition({10.0f, 0.0f, 0.0f});
    carrier->SetRotation(EulerDegrees({0.0f, 90.0f, 0.0f}));
    GameObject* child = world().Create("child", carrier);
    child->AddComponent<RigidBody>().SetVelocity({0.0f, 0.0f, 6.0f});
    Frames(10);
    EXPECT_TRUE(Near(child->Position(), {10.0f, 0.0f, 1.0f}, 1e-3f));
}

// --- contact entries -------------------------------------------------------------------------------

TEST_F(PhysicsTest, TriggerPairsEnterTriggersAndSolidPairsCollideOnBothObjects) {
    struct Case {
        bool aTrigger, bTrigger, bBody;
        bool expectTrigger;
    };
    const Case cases[] = {
        {false, false, true, false}, {true, false, true, true},    {false, true, true, true},
        {true, true, true, true},    {false, false, false, false}, {false, true, false, true},
    };
    for (const Case& c : cases) {
        world().Reset();
        Log().clear();
        Sphere("a",
               {.position = {0.0f, 0.0f, -3.0f}, .trigger = c.aTrigger, .velocity = {0.0f, 0.0f, 12.0f}});
        Sphere("b", {.position = {0.0f, 0.0f, 3.0f}, .trigger = c.bTrigger, .body = c.bBody});
        Frames(60);
        ASSERT_EQ(Log().size(), 2u) << c.aTrigger << c.bTrigger << c.bBody;
        EXPECT_EQ(Count("a", "b"), 1);
        EXPECT_EQ(Count("b", "a"), 1);
        for (const auto& r : Log())
            EXPECT_EQ(r.trigger, c.expectTrigger);
    }
}

TEST_F(PhysicsTest, OneEntryPerNewPairNotPerStep) {
    GameObject* a = Sphere("a", {.trigger = true});
    Sphere("b", {.position = {0.5f, 0.0f, 0.0f}});
    Frames(30);
    EXPECT_EQ(Count("a"), 1);
    EXPECT_EQ(Count("b"), 1);
    a->SetPosition({50.0f, 0.0f, 0.0f});
    Frames(5);
    a->SetPosition({0.0f, 0.0f, 0.0f});
    Frames(5);
    EXPECT_EQ(Count("a"), 2);  // separated and touching again: a new pair
}

TEST_F(PhysicsTest, APairApartForAStepOrTwoIsNotNewWhenItTouchesAgain) {
    // A resting contact flickers out for a step now and then; only a real parting makes the next
    // touch a new pair.
    struct Case {
        int stepsApart;
        int entries;  // for "a", the first touch included
    };
    const Case cases[] = {{1, 1}, {2, 1}, {6, 2}, {30, 2}};
    for (const Case& c : cases) {
        world().Reset();
        Log().clear();
        GameObject* a = Sphere("a", {.trigger = true});
        Sphere("b", {.position = {0.5f, 0.0f, 0.0f}});
        Frames(3, Physics::kFixedStep);
        ASSERT_EQ(Count("a"), 1) << c.stepsApart;
        a->SetPosition({50.0f, 0.0f, 0.0f});
        Frames(c.stepsApart, Physics::kFixedStep);  // one physics step a frame
        a->SetPosition({0.0f, 0.0f, 0.0f});
        Frames(3, Physics::kFixedStep);
        EXPECT_EQ(Count("a"), c.entries) << c.stepsApart << " steps apart";
        EXPECT_EQ(Count("b"), c.entries) << c.stepsApart << " steps apart";
    }
}

TEST_F(PhysicsTest, ReportedObjectsAreTheBodyOwners) {
    // Ship with a trigger hull on a child: contacts name the ship.
    GameObject* ship = world().Create("ship");
    ship->AddComponent<RigidBody>();
    ship->AddComponent<Recorder>();
    GameObject* hull = world().Create("hull", ship);
    hull->SetLocalPosition({0.0f, 0.0f, 4.0f});
    hull->AddComponent<SphereCollider>().isTrigger = true;
    hull->AddComponent<Recorder>();
    Sphere("rock", {.position = {0.0f, 0.0f, 4.5f}, .body = false});
    Frames(2);
    EXPECT_EQ(Count("ship", "rock"), 1);
    EXPECT_EQ(Count("rock", "ship"), 1);
    EXPECT_EQ(Count("hull"), 0);
}

TEST_F(PhysicsTest, BodiesOfOneHierarchyNeverTouchEachOther) {
    // A capital ship with a kinematic hard point sitting inside its hull.
    GameObject* ship = Sphere("ship", {.radius = 5.0f, .velocity = {0.0f, 0.0f, 3.0f}});
    GameObject* gun = world().Create("gun", ship);
    gun->SetLocalPosition({0.0f, 0.0f, 4.0f});
    gun->AddComponent<RigidBody>().kinematic = true;
    gun->AddComponent<SphereCollider>().radius = 1.0f;
    gun->AddComponent<Recorder>();
    Sphere("buoy", {.position = {0.0f, 0.0f, 8.5f}, .trigger = true, .body = false});
    Frames(60);
    EXPECT_EQ(Count("ship", "gun"), 0);
    EXPECT_EQ(Count("gun", "ship"), 0);
    EXPECT_TRUE(Near(ship->Position(), {0.0f, 0.0f, 3.0f}, 1e-3f));  // not pushed by its own gun
    EXPECT_EQ(Count("gun", "buoy"), 1);  // the gun is a body of its own for everything else
    EXPECT_EQ(Count("buoy", "gun"), 1);
}

TEST_F(PhysicsTest, MixedTriggerAndSolidBodyReportsEachKind) {
    GameObject* ship = world().Create("ship");
    ship->AddComponent<RigidBody>().SetVelocity({0.0f, 0.0f, 6.0f});
    ship->AddComponent<SphereCollider>().radius = 1.0f;
    auto& sensor = ship->AddComponent<SphereCollider>();
    sensor.radius = 4.0f;
    sensor.isTrigger = true;
    ship->AddComponent<Recorder>();
    GameObject* rock = Sphere("rock", {.position = {0.0f, 0.0f, 10.0f}, .body = false});
    Frames(60);
    // The sensor meets the rock first (a trigger entry), the hull later (a collision that stops it).
    ASSERT_EQ(Count("ship", "rock"), 1);
    EXPECT_TRUE(Log().front().trigger);
    Frames(60);
    ASSERT_EQ(Count("ship", "rock"), 2);
    EXPECT_FALSE(Log().back().trigger);
    EXPECT_LT(ship->Position().z, rock->Position().z - 1.9f);
}

TEST_F(PhysicsTest, HandlersMayDestroyCloneAndRetagDuringDispatch) {
    Template* debris = world().AddTemplate("debris", [this] {
        GameObject* o = world().Create("debris");
        o->AddComponent<RigidBody>();
        o->AddComponent<SphereCollider>();
        o->AddComponent<Recorder>();
        return o;
    });
    // a overlaps both the mine and b; the mine's pair comes first (creation order).
    Sphere("mine", {.trigger = true, .body = false});
    Sphere("a", {.position = {0.5f, 0.0f, 0.0f}});
    Sphere("b", {.position = {-0.5f, 0.0f, 0.0f}});
    GameObject* a = world().LiveObjects()[1];
    a->GetComponent<Recorder>()->action = [this, debris](GameObject& self, GameObject& other) {
        other.SetTag("Spent");
        world().Destroy(&other);
        world().Instantiate(*debris, self.Position() + Vec3(-1.0f, 0.0f, 0.0f), kIdentity);
        self.SetTag("Wreck");
        world().Destroy(&self);
    };
    Frames(1);
    ASSERT_EQ(Log().size(), 2u);  // the mine heard of a, a heard of the mine; then both were gone
    EXPECT_EQ(Count("mine", "a"), 1);
    EXPECT_EQ(Count("a", "mine"), 1);
    Frames(3);
    EXPECT_EQ(world().ObjectCount(), 2u);  // b and the debris
    EXPECT_EQ(Count("debris", "b"), 1);    // the clone overlaps b and gets its own entry
    EXPECT_EQ(Count("b", "debris"), 1);
    EXPECT_EQ(Count("b", "a"), 0);
    EXPECT_EQ(Count("a"), 1);
}

TEST_F(PhysicsTest, DestroyedObjectNeverAppearsInALaterContact) {
    // A long frame runs several steps; the shot is destroyed by the first target it meets.
    Sphere("shot", {.position = {0.0f, 0.0f, -2.0f}, .radius = 0.3f, .velocity = {0.0f, 0.0f, 60.0f}});
    GameObject* t1 = Sphere("t1", {.position = {0.0f, 0.0f, 0.0f}, .trigger = true, .body = false});
    t1->GetComponent<Recorder>()->action = [this](GameObject&, GameObject& other) {
        world().Destroy(&other);
    };
    Sphere("t2", {.position = {0.0f, 0.0f, 3.0f}, .trigger = true, .body = false});
    Sphere("t3", {.position = {0.0f, 0.0f, 6.0f}, .trigger = true, .body = false});
    world().Step(0.13f);  // 7 steps
    EXPECT_EQ(Physics::LastStepCount(), 7);
    EXPECT_EQ(Count("shot"), 1);
    EXPECT_EQ(Count("t1", "shot"), 1);
    EXPECT_EQ(Count("t2", "shot"), 0);
    EXPECT_EQ(Count("t3", "shot"), 0);
}

TEST_F(PhysicsTest, DeactivatingRemovesTheBodyAtOnceAndReactivatingAddsIt) {
    GameObject* a = Sphere("a", {.trigger = true});
    GameObject* b = Sphere("b", {.position = {0.5f, 0.0f, 0.0f}});
    Frames(1);
    ASSERT_EQ(Count("a", "b"), 1);
    b->SetActive(false);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({0.5f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f, &hit));
    EXPECT_EQ(hit.object, a);  // only the trigger is left to hit
    a->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0.5f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f, &hit));
    Frames(3);
    a->SetActive(true);
    b->SetActive(true);
    Frames(1);
    EXPECT_EQ(Count("a", "b"), 2);  // back in the world: a new pair
}

TEST_F(PhysicsTest, DeactivatedCompoundChildLeavesItsBody) {
    GameObject* ship = world().Create("ship");
    ship->AddComponent<RigidBody>();
    GameObject* wing = world().Create("wing", ship);
    wing->SetLocalPosition({5.0f, 0.0f, 0.0f});
    wing->AddComponent<SphereCollider>();
    world().FlushLoads();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({5.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f, &hit));
    EXPECT_EQ(hit.object, ship);
    wing->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({5.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f, &hit));
}

TEST_F(PhysicsTest, SceneryGivenABodyLaterMovesWithIt) {
    GameObject* rock = Sphere("rock", {.body = false});
    Frames(1);
    rock->AddComponent<RigidBody>().SetVelocity({0.0f, 0.0f, 60.0f});
    Frames(10);  // the collider joined the new body: it moved 10 units
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 20.0f, &hit));
    ASSERT_TRUE(Physics::Raycast({0.0f, 10.0f, 10.0f}, {0.0f, -1.0f, 0.0f}, 20.0f, &hit));
    EXPECT_EQ(hit.object, rock);
    // A collider added to a flying body joins its compound.
    GameObject* fin = world().Create("fin", rock);
    fin->SetLocalPosition({5.0f, 0.0f, 0.0f});
    fin->AddComponent<SphereCollider>();
    Frames(1);
    ASSERT_TRUE(Physics::Raycast({5.0f, 10.0f, rock->Position().z}, {0.0f, -1.0f, 0.0f}, 20.0f, &hit));
    EXPECT_EQ(hit.object, rock);
}

// --- shots cloned near a target ------------------------------------------------------------------

/// A fast continuous shot cloned the way weapons clone it: from a template, its velocity set right
/// after the clone, `gap` units short of the target's surface (negative: overlapping it).
struct ShotCase {
    const char* where;
    float gap;
};
constexpr float kShotSpeed = 180.0f;  // three units per fixed step
constexpr float kShotRadius = 0.25f;
constexpr float kTargetRadius = 1.5f;
constexpr float kInside = -100.0f;  // the shot's centre on the target's centre

TemplateRef AddShotTemplate(bool trigger) {
    return World::Get().AddTemplate("shot", [trigger] {
        GameObject* o = World::Get().Create("shot");
        auto& rb = o->AddComponent<RigidBody>();
        rb.mass = 0.05f;
        rb.continuous = true;
        auto& c = o->AddComponent<SphereCollider>();
        c.radius = kShotRadius;
        c.isTrigger = trigger;
        o->AddComponent<Recorder>();
        return o;
    });
}

GameObject* FireShot(TemplateRef shot, const GameObject& target, float gap, Vec3 direction) {
    const Vec3 at = gap == kInside ? target.Position()
                                   : target.Position() - direction * (kTargetRadius + kShotRadius + gap);
    GameObject* clone = World::Get().Instantiate(shot, at, LookRotation(direction));
    clone->GetComponent<RigidBody>()->SetVelocity(direction * kShotSpeed);
    return clone;
}

TEST_F(PhysicsTest, ShotClonedNearATargetEntersItOnce) {
    const ShotCase gaps[] = {
        {"inside", kInside}, {"overlapping", -0.3f}, {"0.5 short", 0.5f},
        {"1.5 short", 1.5f}, {"3 short", 3.0f},
    };
    enum TargetKind { kScenery, kStill, kOncoming };
    const char* kinds[] = {"scenery", "still body", "oncoming body"};
    const Vec3 direction = glm::normalize(Vec3(0.3f, -0.2f, 1.0f));
    for (int fps : {30, 60}) {
        for (const ShotCase& gap : gaps) {
            for (bool shotTrigger : {true, false}) {
                for (bool targetTrigger : {true, false}) {
                    for (int kind : {kScenery, kStill, kOncoming}) {
                        world().Reset();
                        Log().clear();
                        const float dt = 1.0f / static_cast<float>(fps);
                        TemplateRef shot = AddShotTemplate(shotTrigger);
                        GameObject* target = Sphere(
                            "target", {.position = {3.0f, 1.0f, 20.0f},
                                       .radius = kTargetRadius,
                                       .trigger = targetTrigger,
                                       .body = kind != kScenery,
                                       .velocity = kind == kOncoming ? -20.0f * direction : Vec3(0.0f)});
                        Frames(3, dt);  // the target has been in the world for a while
                        FireShot(shot, *target, gap.gap, direction);
                        Frames(fps, dt);  // a second: long enough for a resting contact to be told again
                        const std::string what = std::to_string(fps) + " fps, " + gap.where + ", " +
                                                 (shotTrigger ? "trigger" : "solid") + " shot, " +
                                                 (targetTrigger ? "trigger " : "solid ") + kinds[kind];
                        EXPECT_EQ(Count("target", "shot"), 1) << what;
                        EXPECT_EQ(Count("shot", "target"), 1) << what;
                        for (const auto& r : Log())
                            EXPECT_EQ(r.trigger, shotTrigger || targetTrigger) << what;
                    }
                }
            }
        }
    }
}

TEST_F(PhysicsTest, ShotClonedInsideATargetAnotherShotStillOverlapsEntersItOnce) {
    for (bool targetTrigger : {true, false}) {
        world().Reset();
        Log().clear();
        TemplateRef shot = AddShotTemplate(true);
        GameObject* target = Sphere("target", {.position = {0.0f, 0.0f, 10.0f},
                                               .radius = kTargetRadius,
                                               .trigger = targetTrigger,
                                               .body = false});
        Frames(2);
        GameObject* first = FireShot(shot, *target, kInside, {0.0f, 0.0f, 1.0f});
        first->GetComponent<RigidBody>()->SetVelocity(Vec3(0.0f));  // stays inside
        first->SetName("first");
        Frames(2);
        ASSERT_EQ(Count("target", "first"), 1);
        GameObject* second = FireShot(shot, *target, kInside, {0.0f, 0.0f, 1.0f});
        second->SetName("second");
        Frames(30);
        EXPECT_EQ(Count("target", "first"), 1) << targetTrigger;
        EXPECT_EQ(Count("target", "second"), 1) << targetTrigger;
        EXPECT_EQ(Count("first", "target"), 1) << targetTrigger;
        EXPECT_EQ(Count("second", "target"), 1) << targetTrigger;
        EXPECT_EQ(Count("first", "second"), 1) << targetTrigger;  // the two shots touch each other too
    }
}

// --- ray cast ----------------------------------------------------------------------------------------

TEST_F(PhysicsTest, RaycastReportsBodyOwnersAndStaticCollidersThemselves) {
    GameObject* ship = world().Create("ship");
    ship->SetPosition({0.0f, 0.0f, 20.0f});
    ship->AddComponent<RigidBody>();
    GameObject* turret = world().Create("turret", ship);
    turret->SetLocalPosition({0.0f, 0.0f, -2.0f});
    turret->AddComponent<BoxCollider>().size = Vec3(2.0f);
    GameObject* wall = world().Create("wall");
    wall->SetPosition({0.0f, 0.0f, 40.0f});
    wall->AddComponent<BoxCollider>().size = Vec3(10.0f, 10.0f, 1.0f);
    GameObject* zone = Sphere("zone", {.position = {30.0f, 0.0f, 0.0f}, .trigger = true, .body = false});
    world().FlushLoads();

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f, &hit));
    EXPECT_EQ(hit.object, ship);  // the struck collider is the turret's; the body is the ship's
    EXPECT_NEAR(hit.distance, 17.0f, 1e-3f);
    EXPECT_TRUE(Near(hit.normal, {0.0f, 0.0f, -1.0f}));
    EXPECT_TRUE(Near(hit.point, {0.0f, 0.0f, 17.0f}));

    ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f, 30.0f}, {0.0f, 0.0f, 2.0f}, 100.0f, &hit));
    EXPECT_EQ(hit.object, wall);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);

    ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, &hit));
    EXPECT_EQ(hit.object, zone);  // triggers are hit too
    EXPECT_FALSE(Physics::Raycast({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 28.0f, &hit));  // out of reach
    EXPECT_FALSE(Physics::Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 100.0f, &hit));
    EXPECT_FALSE(Physics::Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 100.0f, &hit));
}

TEST_F(PhysicsTest, RayFromInsideABodyPassesThroughIt) {
    GameObject* player = world().Create("player");
    player->AddComponent<RigidBody>();
    player->AddComponent<CapsuleCollider>();  // 2 long along z
    auto& shield = player->AddComponent<SphereCollider>();
    shield.radius = 3.0f;
    shield.isTrigger = true;
    GameObject* rayPoint = world().Create("rayPoint", player);
    rayPoint->SetLocalPosition({0.0f, 0.0f, 0.9f});
    GameObject* target = Sphere("target", {.position = {0.0f, 0.0f, 50.0f}});
    world().FlushLoads();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(rayPoint->Position(), rayPoint->Forward(), 8000.0f, &hit));
    EXPECT_EQ(hit.object, target);
    EXPECT_NEAR(hit.distance, 50.0f - 1.0f - 0.9f, 1e-3f);
    // From outside, the same body is hit.
    ASSERT_TRUE(Physics::Raycast({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 1.0f}, 8000.0f, &hit));
    EXPECT_EQ(hit.object, player);
}

TEST_F(PhysicsTest, RaycastFollowsBodiesAndHonoursItsLayerMask) {
    GameObject* unit = Sphere("unit", {.position = {0.0f, 0.0f, 10.0f}, .velocity = {0.0f, 60.0f, 0.0f}});
    Frames(6);  // moved up 6 units
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f, &hit));
    ASSERT_TRUE(Physics::Raycast({0.0f, 6.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f, &hit));
    EXPECT_EQ(hit.object, unit);
    unit->GetComponent<RigidBody>()->layer = 4;  // read when the body enters the world
    unit->SetActive(false);
    unit->SetActive(true);
    EXPECT_FALSE(Physics::Raycast({0.0f, 6.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f, &hit, ~(1u << 4)));
    EXPECT_TRUE(Physics::Raycast({0.0f, 6.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 100.0f, &hit, 1u << 4));
}

TEST_F(PhysicsTest, ScenerySpunByCodeStaysInSync) {
    GameObject* bar = world().Create("bar");
    auto& box = bar->AddComponent<BoxCollider>();
    box.size = {10.0f, 1.0f, 1.0f};
    box.center = {0.0f, 0.0f, 0.0f};
    Frames(1);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({-20.0f, 0.0f, 4.0f}, {1.0f, 0.0f, 0.0f}, 40.0f, &hit));
    bar->Rotate({0.0f, 90.0f, 0.0f});  // now along z
    Frames(1);
    ASSERT_TRUE(Physics::Raycast({-20.0f, 0.0f, 4.0f}, {1.0f, 0.0f, 0.0f}, 40.0f, &hit));
    EXPECT_EQ(hit.object, bar);
    EXPECT_NEAR(hit.point.x, -0.5f, 1e-3f);
    bar->SetPosition({0.0f, 50.0f, 0.0f});
    Frames(1);
    EXPECT_FALSE(Physics::Raycast({-20.0f, 0.0f, 4.0f}, {1.0f, 0.0f, 0.0f}, 40.0f, &hit));
}

TEST_F(PhysicsTest, ColliderCentreAndScaleShapeTheBody) {
    GameObject* o = world().Create("scaled");
    o->SetLocalScale(Vec3(2.0f));
    o->AddComponent<RigidBody>();
    auto& c = o->AddComponent<SphereCollider>();
    c.center = {0.0f, 0.0f, 3.0f};  // 6 units ahead once scaled
    c.radius = 1.0f;                // radius 2 once scaled
    world().FlushLoads();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.0f, 20.0f, 6.0f}, {0.0f, -1.0f, 0.0f}, 40.0f, &hit));
    EXPECT_EQ(hit.object, o);
    EXPECT_NEAR(hit.distance, 18.0f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({0.0f, 20.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 40.0f, &hit));
}

// --- layers ------------------------------------------------------------------------------------------

TEST_F(PhysicsTest, LayersThatDoNotCollideNeverTouch) {
    constexpr int kShots = 1;
    Physics::SetLayersCollide(kShots, kShots, false);
    EXPECT_FALSE(Physics::LayersCollide(kShots, kShots));
    EXPECT_TRUE(Physics::LayersCollide(kShots, 0));
    GameObject* s1 = Sphere("s1", {.position = {0.0f, 0.0f, -3.0f}, .velocity = {0.0f, 0.0f, 12.0f}});
    GameObject* s2 = Sphere("s2", {.position = {0.0f, 0.0f, 3.0f}, .velocity = {0.0f, 0.0f, -12.0f}});
    s1->GetComponent<RigidBody>()->layer = kShots;
    s2->GetComponent<RigidBody>()->layer = kShots;
    Sphere("unit", {.position = {0.0f, 0.0f, 8.0f}, .body = false});
    Frames(60);
    EXPECT_EQ(Count("s1", "s2"), 0);
    EXPECT_EQ(Count("s1", "unit"), 1);  // shots still meet the rest
    EXPECT_LT(s1->Position().z, 8.0f);
    EXPECT_LT(s2->Position().z, -5.0f);  // flew through s1 untouched
}

// --- fixed steps ---------------------------------------------------------------------------------------

TEST_F(PhysicsTest, ContinuousShotsNeverPassThroughSmallTargets) {
    const int rates[] = {30, 60, 120, 144, 240};
    for (int fps : rates) {
        for (bool solid : {false, true}) {
            for (float offset : {0.0f, 1.1f, 2.2f}) {
                world().Reset();
                Log().clear();
                GameObject* shot = Sphere("shot", {.position = {offset, 0.0f, -40.0f},
                                                   .radius = 0.3f,
                                                   .trigger = !solid,
                                                   .velocity = {0.0f, 0.0f, 200.0f}});
                shot->GetComponent<RigidBody>()->continuous = true;
                Sphere("target", {.position = {0.0f, 0.0f, 0.0f}, .radius = 2.0f, .body = false});
                Frames(fps / 2, 1.0f / static_cast<float>(fps));
                EXPECT_EQ(Count("target", "shot"), 1)
                    << fps << " fps, solid " << solid << ", offset " << offset;
                EXPECT_EQ(Count("shot", "target"), 1) << fps << " fps";
                if (solid) {
                    // Never inside the target: stopped by a head-on hit, glanced off by the others.
                    EXPECT_GT(glm::length(shot->Position()), 2.25f) << fps << " fps, offset " << offset;
                    if (offset == 0.0f) {
                        EXPECT_LT(shot->Position().z, 0.0f) << fps << " fps";
                    }
                }
            }
        }
    }
}

TEST_F(PhysicsTest, NoStepAtTimeScaleZeroAndAtMostEightPerFrame) {
    GameObject* o = Sphere("o", {.velocity = {0.0f, 0.0f, 60.0f}});
    world().SetTimeScale(0.0f);
    Frames(10);
    EXPECT_EQ(Physics::LastStepCount(), 0);
    EXPECT_EQ(o->Position(), Vec3(0.0f));
    world().SetTimeScale(1.0f);
    world().Step(1.0f);  // a stall: eight steps, the rest dropped
    EXPECT_EQ(Physics::LastStepCount(), Physics::kMaxStepsPerFrame);
    EXPECT_NEAR(o->Position().z, 8.0f, 1e-3f);
    Frames(1);
    EXPECT_EQ(Physics::LastStepCount(), 1);
    int steps = 0;
    for (int i = 0; i < 240; ++i) {
        world().Step(1.0f / 240.0f);
        steps += Physics::LastStepCount();
    }
    EXPECT_EQ(steps, 60);
}

TEST_F(PhysicsTest, SeededRunsAreIdentical) {
    auto run = [this] {
        world().Reset();
        Random::Seed(77);
        std::vector<GameObject*> bodies;
        for (int i = 0; i < 120; ++i) {
            const Vec3 p{Random::Range(-15.0f, 15.0f), Random::Range(-15.0f, 15.0f),
                         Random::Range(-15.0f, 15.0f)};
            const Vec3 v{Random::Range(-8.0f, 8.0f), Random::Range(-8.0f, 8.0f), Random::Range(-8.0f, 8.0f)};
            std::string name = "b";
            name += std::to_string(i);
            bodies.push_back(Sphere(name, {.position = p,
                                           .radius = Random::Range(0.5f, 2.0f),
                                           .trigger = Random::Range(0, 4) == 0,
                                           .velocity = v}));
        }
        Frames(120);
        std::vector<Vec3> out;
        for (GameObject* b : bodies)
            out.push_back(b->Position());
        return std::make_pair(out, Log().size());
    };
    const auto first = run();
    Log().clear();
    const auto second = run();
    EXPECT_GT(first.second, 0u);
    EXPECT_EQ(first.second, second.second);
    ASSERT_EQ(first.first.size(), second.first.size());
    for (size_t i = 0; i < first.first.size(); ++i)
        EXPECT_EQ(first.first[i], second.first[i]) << i;
}

/// A crowd large enough that the physics step shares its passes out to the workers, with every kind
/// of body the shared passes leave to the step's own thread: boxes (Bullet's own bounds), a body
/// with a collider on a descendant moved by code, bodies whose object goes, bodies sped up into a
/// coarser level of the grid, a runaway, and for a while a moving body that is another's child.
/// Returns every position, the contact log and what a fan of rays strikes.
std::vector<float> StepACrowd(World& world, int threads) {
    world.Reset();
    Log().clear();
    Jobs::SetThreads(threads);
    Random::Seed(5);
    std::vector<ObjectRef> crowd;
    const auto add = [&](const char* name, Vec3 at, Vec3 velocity) {
        GameObject* o = world.Create(name);
        o->SetPosition(at);
        auto& body = o->AddComponent<RigidBody>();
        body.SetVelocity(velocity);
        o->AddComponent<Recorder>();
        crowd.push_back(o);
        return o;
    };
    const auto anywhere = [] {
        return Vec3{Random::Range(-120.0f, 120.0f), Random::Range(-120.0f, 120.0f),
                    Random::Range(-120.0f, 120.0f)};
    };
    for (int i = 0; i < 6000; ++i) {
        const Vec3 v{Random::Range(-10.0f, 10.0f), Random::Range(-10.0f, 10.0f),
                     Random::Range(-10.0f, 10.0f)};
        GameObject* o = add(i % 16 == 0 ? "shot" : "ship", anywhere(), i % 16 == 0 ? v * 40.0f : v);
        o->GetComponent<RigidBody>()->continuous = i % 16 == 0;
        if (i % 200 == 7) {
            o->AddComponent<BoxCollider>().size = Vec3(3.0f, 1.0f, 2.0f);
            continue;
        }
        auto& c = o->AddComponent<SphereCollider>();
        c.radius = i % 16 == 0 ? 0.2f : Random::Range(0.5f, 2.0f);
        c.isTrigger = i % 8 == 3;
    }
    GameObject* carrier = add("carrier", {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    carrier->AddComponent<SphereCollider>().radius = 4.0f;
    GameObject* arm = world.Create("arm", carrier);
    GameObject* hand = world.Create("hand", arm);
    hand->SetLocalPosition({0.0f, 6.0f, 0.0f});
    hand->AddComponent<SphereCollider>().radius = 1.0f;
    GameObject* runaway = add("runaway", {50.0f, 50.0f, 50.0f}, {1e7f, 0.0f, 0.0f});
    runaway->AddComponent<SphereCollider>();
    GameObject* rider = nullptr;
    for (int frame = 0; frame < 40; ++frame) {
        arm->SetLocalRotation(EulerDegrees({0.0f, 0.0f, 9.0f * static_cast<float>(frame)}));
        if (frame == 10) {
            for (size_t i = 0; i < 6000; i += 50)
                world.Destroy(crowd[i].Get());
            for (size_t i = 3; i < crowd.size(); i += 97) {
                if (GameObject* o = crowd[i].Get()) {
                    RigidBody& body = *o->GetComponent<RigidBody>();
                    body.SetVelocity(body.Velocity() * 60.0f);
                }
            }
        }
        if (frame == 20) {
            rider = world.Create("rider", carrier);
            rider->AddComponent<RigidBody>().SetVelocity({0.0f, 3.0f, 0.0f});
            rider->AddComponent<SphereCollider>();
        }
        if (frame == 30) world.Destroy(rider);
        world.Step(1.0f / 60.0f);
    }
    std::vector<float> out;
    for (const ObjectRef& ref : crowd) {
        const GameObject* o = ref.Get();
        const Vec3 p = o ? o->Position() : Vec3(-1.0f);
        out.insert(out.end(), {p.x, p.y, p.z});
    }
    for (const ContactRecord& r : Log())
        out.insert(out.end(), {static_cast<float>(r.self.size()), static_cast<float>(r.other.size()),
                               r.trigger ? 1.0f : 0.0f});
    for (int k = 0; k < 64; ++k) {
        RaycastHit hit;
        const float a = static_cast<float>(k) * 0.1f;
        const bool struck =
            Physics::Raycast({0.0f, 0.0f, 0.0f}, {std::cos(a), std::sin(a), 0.3f}, 400.0f, &hit);
        out.insert(out.end(), {struck ? hit.distance : -1.0f, struck ? hit.point.x : 0.0f});
    }
    out.push_back(static_cast<float>(Log().size()));
    return out;
}

TEST_F(PhysicsTest, ACrowdStepsTheSameOnOneThreadOrSeveral) {
    const std::vector<float> alone = StepACrowd(world(), 1);
    ASSERT_GT(alone.back(), 100.0f);  // the crowd did meet
    for (int threads : {2, 4})
        EXPECT_EQ(StepACrowd(world(), threads), alone) << threads << " threads";
    Jobs::SetThreads(1);
}

}  // namespace
// --- trace -----------------------------------------------------------------------------------------

/// The records of a trace of sphere parts: per step, each record's letter and part serial, and the
/// flags of the parts that entered.
struct TraceRecords {
    std::vector<std::vector<std::pair<char, uint32_t>>> steps;
    std::vector<uint8_t> flags;  // of the 'A' records, in order
};

TraceRecords ReadSphereTrace(const std::string& bytes) {
    TraceRecords t;
    size_t at = 0;
    auto take = [&](auto* v) {
        std::memcpy(v, bytes.data() + at, sizeof *v);
        at += sizeof *v;
    };
    EXPECT_EQ(bytes.substr(0, 6), "QDPT1\n");
    at = 6 + 4;
    while (at < bytes.size()) {
        char c = 0;
        take(&c);
        if (c == 'S') {
            t.steps.emplace_back();
            continue;
        }
        if (c == 'E') continue;
        uint32_t serial = 0;
        take(&serial);
        t.steps.back().push_back({c, serial});
        if (c == 'A') {
            uint8_t flags = 0, depth = 0, shape = 0;
            at += 4 + 4 + 4;  // body, group, mask
            take(&flags);
            at += 4 + 4;  // reach, mass
            take(&depth);
            at += 4u * depth;
            take(&shape);
            EXPECT_EQ(shape, 0) << "a sphere";
            at += 4 + 4 + 40;  // radius, then the pose: serial, position, rotation, velocity
            t.flags.push_back(flags);
        } else if (c == 'P') {
            at += 40;
        }
    }
    return t;
}

// The floor benchmark steps the bodies of a recorded battle again: each part is written when it
// enters, again only when it does not fly straight on, and once when it leaves.
TEST_F(PhysicsTest, TraceRecordsWhatEntersTurnsAndLeaves) {
    TempDir dir;
    const std::string path = dir.File("battle.qdpt");
    GameObject* cruiser = Sphere("cruiser", {.velocity = {0.0f, 0.0f, 6.0f}});
    GameObject* steered = Sphere("steered", {.position = {50, 0, 0}, .velocity = {6.0f, 0.0f, 0.0f}});
    GameObject* doomed = Sphere("doomed", {.position = {-50, 0, 0}, .velocity = {0.0f, 6.0f, 0.0f}});
    Sphere("rock", {.position = {0, 80, 0}, .radius = 5.0f, .body = false});
    Frames(1);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    Physics::TraceSteps(file);
    Frames(3);
    steered->GetComponent<RigidBody>()->SetVelocity({0.0f, 0.0f, -3.0f});
    world().Destroy(doomed);
    Frames(3);
    Physics::TraceSteps(nullptr);
    std::fclose(file);
    Frames(2);  // no longer written

    const TraceRecords t = ReadSphereTrace(ReadFile(path));
    ASSERT_EQ(t.steps.size(), 6u);
    ASSERT_EQ(t.steps[0].size(), 4u) << "every part enters at the first step";
    for (const auto& [letter, serial] : t.steps[0])
        EXPECT_EQ(letter, 'A');
    EXPECT_EQ(t.flags, (std::vector<uint8_t>{0, 0, 0, 2})) << "three bodies, then the scenery";
    EXPECT_TRUE(t.steps[1].empty() && t.steps[2].empty()) << "straight flight is not written";
    const uint32_t steeredSerial = t.steps[0][1].second, doomedSerial = t.steps[0][2].second;
    EXPECT_EQ(t.steps[3],
              (std::vector<std::pair<char, uint32_t>>{{'P', steeredSerial}, {'R', doomedSerial}}));
    EXPECT_TRUE(t.steps[4].empty() && t.steps[5].empty());
    EXPECT_NEAR(cruiser->Position().z, 6.0f * 9.0f / 60.0f, 1e-3f) << "tracing leaves the motion be";
}

}  // namespace qd::test
