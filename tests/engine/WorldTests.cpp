// The engine core: weak references, the tag index, templates and clones, creation-step order,
// destruction, scheduled calls and time.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics.h"

namespace qd::test {
namespace {

/// Records every step it gets into a shared journal.
struct Journal {
    std::vector<std::string> lines;
};
Journal journal;

class Recorder : public Component {
  public:
    std::string label = "r";
    int value = 0;
    void Load() override { journal.lines.push_back(label + ".load"); }
    void Start() override { journal.lines.push_back(label + ".start(" + std::to_string(value) + ")"); }
    void Update() override { ++updates; }
    void OnDestroy() override { journal.lines.push_back(label + ".destroy"); }
    int updates = 0;
};

class Ticker : public Component {
  public:
    std::vector<float> onceTimes;
    std::vector<float> repeatTimes;
    void Once() { onceTimes.push_back(World::Get().Time()); }
    void Repeat() { repeatTimes.push_back(World::Get().Time()); }
};

using WorldCore = WorldTest;

TEST_F(WorldCore, ReferenceToRemovedObjectTestsAsNoneEverywhere) {
    GameObject* a = world().Create("a");
    ObjectRef ref = a;
    Ref<Recorder> comp = &a->AddComponent<Recorder>();
    ASSERT_TRUE(ref);
    world().Destroy(a);
    // Removal happens at the end of the frame: until then the object is still there, marked.
    EXPECT_TRUE(ref);
    EXPECT_TRUE(ref->IsDestroying());
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_FALSE(comp);
    // A new object reusing the slot does not revive the old handle.
    GameObject* b = world().Create("b");
    EXPECT_FALSE(ref);
    EXPECT_FALSE(ref == ObjectRef(b));
    EXPECT_TRUE(ObjectRef(b));
}

TEST_F(WorldCore, DestroyingAParentRemovesItsChildren) {
    GameObject* parent = world().Create("parent");
    GameObject* child = world().Create("child", parent);
    GameObject* grandchild = world().Create("grandchild", child);
    ObjectRef c = child, g = grandchild;
    world().Destroy(parent);
    EXPECT_TRUE(g->IsDestroying());
    Frames(1);
    EXPECT_FALSE(c);
    EXPECT_FALSE(g);
    EXPECT_EQ(world().ObjectCount(), 0u);
}

/// Makes two objects when its own is removed (wreckage left behind): the blocks freed last are
/// handed out again first, so the second takes the memory of the first object removed before.
class LeavesWreck : public Component {
  public:
    ObjectRef* wreck = nullptr;
    void OnDestroy() override {
        World::Get().Create("wreck");
        *wreck = World::Get().Create("wreck");
    }
};

TEST_F(WorldCore, AQueuedChildRemovedWithItsParentIsNotRemovedAgain) {
    // The child is made under a parent already asked to go, then asked itself: the queue holds it
    // after its parent, whose removal takes it along. An object made by a later removal's handler,
    // perhaps in the child's memory, must stay.
    GameObject* parent = world().Create("parent");
    GameObject* other = world().Create("other");
    ObjectRef wreck;
    other->AddComponent<LeavesWreck>().wreck = &wreck;
    world().Destroy(parent);
    world().Destroy(other);
    GameObject* child = world().Create("child", parent);
    const ObjectRef childRef = child;
    world().Destroy(child);
    Frames(1);
    EXPECT_FALSE(childRef);
    ASSERT_TRUE(wreck);
    EXPECT_FALSE(wreck->IsDestroying());
    Frames(1);
    EXPECT_TRUE(wreck);
    EXPECT_EQ(world().ObjectCount(), 2u);
}

TEST_F(WorldCore, TagIndexFollowsRetagDeactivationAndDestruction) {
    GameObject* a = world().Create("a");
    GameObject* b = world().Create("b");
    GameObject* c = world().Create("c", b);  // child of b
    a->SetTag("Team1");
    b->SetTag("Team2");
    c->SetTag("Team2");
    auto count = [&](std::string_view tag) { return world().FindAllWithTag(tag).size(); };
    EXPECT_EQ(count("Team1"), 1u);
    EXPECT_EQ(count("Team2"), 2u);

    a->SetTag("Team2");  // retag
    EXPECT_EQ(count("Team1"), 0u);
    EXPECT_EQ(count("Team2"), 3u);
    EXPECT_EQ(world().FindWithTag("Team1"), nullptr);

    b->SetActive(false);  // deactivates c with it
    EXPECT_EQ(count("Team2"), 1u);
    EXPECT_EQ(world().FindWithTag("Team2"), a);
    c->SetTag("Team3");  // retagging an inactive object keeps it out of the index
    EXPECT_EQ(count("Team3"), 0u);
    b->SetActive(true);
    EXPECT_EQ(count("Team2"), 2u);
    EXPECT_EQ(count("Team3"), 1u);

    world().Destroy(a);
    Frames(1);
    EXPECT_EQ(count("Team2"), 1u);
    EXPECT_EQ(world().FindWithTag("Team2"), b);
    EXPECT_EQ(count("Nothing"), 0u);
}

TEST_F(WorldCore, TagIndexAgreesWithAFullScanUnderRandomChurn) {
    // A randomised soak of the index: after every operation the index lists exactly the active,
    // tagged, live objects.
    std::vector<ObjectRef> objects;
    const std::vector<std::string> tags = {"Team1", "Team2", "Team3", "Team4", ""};
    Random::Seed(99);
    for (int step = 0; step < 2000; ++step) {
        const int op = Random::Range(0, 5);
        if (op == 0 || objects.size() < 5) {
            GameObject* parent = objects.empty() || Random::Range(0, 3) ? nullptr : objects[0].Get();
            GameObject* o = world().Create("o", parent);
            o->SetTag(tags[Random::Range(0, 5)]);
            objects.push_back(o);
        } else {
            GameObject* o = objects[Random::Range(0, static_cast<int>(objects.size()))].Get();
            if (!o) continue;
            if (op == 1) o->SetTag(tags[Random::Range(0, 5)]);
            if (op == 2) o->SetActive(!o->ActiveSelf());
            if (op == 3) world().Destroy(o);
            if (op == 4) Frames(1);
        }
        for (const auto& tag : tags) {
            if (tag.empty()) continue;
            size_t expected = 0;
            for (GameObject* o : world().LiveObjects()) {
                if (o->Tag() == tag && o->ActiveInHierarchy()) ++expected;
            }
            ASSERT_EQ(world().FindAllWithTag(tag).size(), expected) << "step " << step << " tag " << tag;
            for (GameObject* o : world().FindAllWithTag(tag))
                ASSERT_EQ(o->Tag(), tag);
        }
    }
}

TEST_F(WorldCore, CloneRunsLoadAtOnceAndCreationBeforeItsFirstFrame) {
    journal.lines.clear();
    Template* t = world().AddTemplate("thing", [] {
        GameObject* root = World::Get().Create("thing");
        auto& r = root->AddComponent<Recorder>();
        r.label = "root";
        GameObject* child = World::Get().Create("part", root);
        child->AddComponent<Recorder>().label = "child";
        return root;
    });
    GameObject* clone = world().Instantiate(*t, Vec3(1, 2, 3), kIdentity);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"root.load", "child.load"}));
    // A launcher sets fields of the clone before it runs.
    clone->GetComponent<Recorder>()->value = 42;
    EXPECT_EQ(clone->Position(), Vec3(1, 2, 3));
    Frames(1);
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"root.load", "child.load", "root.start(42)", "child.start(0)"}));
    EXPECT_EQ(clone->GetComponent<Recorder>()->updates, 1);
    Frames(2);
    EXPECT_EQ(std::count(journal.lines.begin(), journal.lines.end(), "root.start(42)"), 1);
}

TEST_F(WorldCore, TemplatePrototypeIsReadableButNeverRunsOrIsFound) {
    journal.lines.clear();
    Template* t = world().AddTemplate("tagged", [] {
        GameObject* o = World::Get().Create("tagged");
        o->SetTag("Team3");
        o->AddComponent<Recorder>().value = 7;
        return o;
    });
    EXPECT_EQ(t->Get<Recorder>()->value, 7);  // read without cloning
    Frames(3);
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_EQ(world().FindAllWithTag("Team3").size(), 0u);
    GameObject* clone = world().Instantiate(*t, Vec3(0.0f), kIdentity);
    EXPECT_EQ(world().FindAllWithTag("Team3").size(), 1u);
    EXPECT_NE(clone, t->Prototype());
}

TEST_F(WorldCore, ReferencesInsideACloneIntoTheClone) {
    struct Holder : Component {
        ObjectRef muzzle;
    };
    Template* t = world().AddTemplate("ship", [] {
        GameObject* root = World::Get().Create("ship");
        GameObject* muzzle = World::Get().Create("muzzle", root);
        muzzle->SetLocalPosition(Vec3(0, 0, 2));
        root->AddComponent<Holder>().muzzle = muzzle;
        return root;
    });
    GameObject* a = world().Instantiate(*t, Vec3(10, 0, 0), kIdentity);
    GameObject* b = world().Instantiate(*t, Vec3(-10, 0, 0), kIdentity);
    GameObject* ma = a->GetComponent<Holder>()->muzzle.Get();
    GameObject* mb = b->GetComponent<Holder>()->muzzle.Get();
    ASSERT_TRUE(ma && mb);
    EXPECT_NE(ma, mb);
    EXPECT_EQ(ma->Parent(), a);
    EXPECT_EQ(ma->Position(), Vec3(10, 0, 2));
    EXPECT_EQ(mb->Position(), Vec3(-10, 0, 2));
}

TEST_F(WorldCore, InactiveObjectStartsWhenFirstActivated) {
    journal.lines.clear();
    GameObject* o = world().Create("weapon");
    o->AddComponent<Recorder>().label = "w";
    o->SetActive(false);
    Frames(3);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"w.load"}));
    o->SetActive(true);
    Frames(1);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"w.load", "w.start(0)"}));
    EXPECT_EQ(o->GetComponent<Recorder>()->updates, 1);
}

TEST_F(WorldCore, DelayedDestructionComesInGameTime) {
    GameObject* o = world().Create("o");
    ObjectRef ref = o;
    world().Destroy(o, 1.0f);
    RunUntil(0.9);
    EXPECT_TRUE(ref);
    world().SetTimeScale(0.0f);
    Frames(200);
    EXPECT_TRUE(ref) << "no game time passes at time scale 0";
    world().SetTimeScale(1.0f);
    RunUntil(1.05);
    EXPECT_FALSE(ref);
}

TEST_F(WorldCore, ScheduledCallsComeDueInGameTimeAndFreezeAtScaleZero) {
    GameObject* o = world().Create("o");
    auto& t = o->AddComponent<Ticker>();
    world().Invoke(&t, &Ticker::Once, 0.5f);
    world().InvokeRepeating(&t, &Ticker::Repeat, 1.0f, 0.25f);
    const float dt = 0.05f;
    RunUntil(1.3, dt);
    ASSERT_EQ(t.onceTimes.size(), 1u);
    EXPECT_NEAR(t.onceTimes[0], 0.5f, dt + 1e-4f);
    ASSERT_EQ(t.repeatTimes.size(), 2u);  // 1.0 and 1.25
    world().SetTimeScale(0.0f);
    Frames(100, dt);
    EXPECT_EQ(t.repeatTimes.size(), 2u);
    world().SetTimeScale(1.0f);
    RunUntil(2.01, dt);
    // 1.0, 1.25, ..., 2.0: five calls, each in the first frame at or after its time.
    ASSERT_EQ(t.repeatTimes.size(), 5u);
    for (size_t i = 0; i < t.repeatTimes.size(); ++i)
        EXPECT_NEAR(t.repeatTimes[i], 1.0f + 0.25f * i, dt + 1e-4f);
}

TEST_F(WorldCore, ScheduledCallsEndWithTheirObject) {
    GameObject* o = world().Create("o");
    auto& t = o->AddComponent<Ticker>();
    world().InvokeRepeating(&t, &Ticker::Repeat, 0.1f, 0.1f);
    world().Invoke(&t, &Ticker::Once, 1.0f);
    RunUntil(0.35);
    world().Destroy(o);
    Frames(1);
    // The object is gone; its pending calls must neither run nor crash (ASan would tell).
    RunUntil(2.0);
    EXPECT_EQ(world().ObjectCount(), 0u);
}

TEST_F(WorldCore, DueCallsRunInDueOrderThenRegistrationOrder) {
    struct Order : Component {
        std::vector<int>* out = nullptr;
        void A() { out->push_back(1); }
        void B() { out->push_back(2); }
        void C() { out->push_back(3); }
    };
    std::vector<int> order;
    GameObject* o = world().Create("o");
    auto& c = o->AddComponent<Order>();
    c.out = &order;
    world().Invoke(&c, &Order::C, 0.2f);
    world().Invoke(&c, &Order::B, 0.1f);
    world().Invoke(&c, &Order::A, 0.1f);
    RunUntil(0.5, 0.25f);  // all three come due in the same frame
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
}

// Calls wait minutes as well as moments, and a long frame (a stall, a fast-forward) runs all that
// came due in it in their order, a repeat as many times as its period fits.
TEST_F(WorldCore, CallsDueFarAheadOrManyInOneLongFrameKeepTheirOrder) {
    struct Log : Component {
        std::vector<std::pair<std::string, double>> calls;
        void Note(const char* what) { calls.emplace_back(what, World::Get().TimeExact()); }
        void Far() { Note("far"); }
        void Twenty() { Note("twenty"); }
        void AlsoTwenty() { Note("also-twenty"); }
        void Soon() { Note("soon"); }
        void Every7() { Note("every7"); }
    };
    GameObject* o = world().Create("o");
    auto& log = o->AddComponent<Log>();
    GameObject* doomed = world().Create("doomed");
    ObjectRef doomedRef = doomed;
    world().Invoke(&log, &Log::Far, 100.0f);  // beyond what the schedule keeps close at hand
    world().Invoke(&log, &Log::Twenty, 20.0f);
    world().Invoke(&log, &Log::Soon, 0.3f);
    world().Invoke(&log, &Log::AlsoTwenty, 20.0f);
    world().InvokeRepeating(&log, &Log::Every7, 0.5f, 7.0f);
    world().Destroy(doomed, 40.0f);
    EXPECT_EQ(world().ScheduledCount(), 6u);

    Frames(1, 30.0f);
    const std::vector<std::string> first{"soon",   "every7",      "every7", "every7",
                                         "twenty", "also-twenty", "every7", "every7"};
    std::vector<std::string> names;
    for (const auto& [name, at] : log.calls) {
        names.push_back(name);
        EXPECT_NEAR(at, 30.0, 1e-4) << "all in the one long frame";
    }
    EXPECT_EQ(names, first);

    RunUntil(39.4, 0.5f);  // 39.5
    EXPECT_TRUE(doomedRef);
    RunUntil(40.0, 0.5f);
    EXPECT_FALSE(doomedRef);
    log.calls.clear();
    RunUntil(100.6, 0.5f);
    ASSERT_FALSE(log.calls.empty());
    EXPECT_EQ(log.calls.back().first, "far");
    EXPECT_NEAR(log.calls.back().second, 100.0, 0.51);
    for (size_t i = 0; i + 1 < log.calls.size(); ++i) {
        EXPECT_EQ(log.calls[i].first, "every7");
        EXPECT_NEAR(std::fmod(log.calls[i].second - 0.5, 7.0), 0.0, 0.51);
    }

    // A reset drops what waits and starts the clock again; the schedule starts with it.
    world().Reset();
    EXPECT_EQ(world().ScheduledCount(), 0u);
    GameObject* again = world().Create("again");
    auto& fresh = again->AddComponent<Log>();
    world().Invoke(&fresh, &Log::Soon, 0.3f);
    RunUntil(0.2);
    EXPECT_TRUE(fresh.calls.empty());
    RunUntil(0.35);
    ASSERT_EQ(fresh.calls.size(), 1u);
    EXPECT_EQ(world().ScheduledCount(), 0u);
}

// A clock put far ahead (a replay's start time, a time scale or frame time beyond any play) never
// keeps the due calls running round within one frame: a repeat fallen that far behind goes on from
// now, and a call asked for later than a clock that can no longer tell later from now waits for the
// next frame. Each call stops itself after many runs, so a loop that would never end fails here.
TEST_F(WorldCore, AClockFarAheadNeverKeepsTheDueCallsRunningRound) {
    struct Counts {
        int repeats = 0, shots = 0;
    };
    struct Runaway : Component {
        Counts* counts = nullptr;  // outlives the unit, which a runaway loop destroys
        void Stop() { World::Get().Destroy(&Object()); }
        void Repeat() {
            if (++counts->repeats > 100000) Stop();
        }
        void Shot() {
            if (++counts->shots > 100000) return Stop();
            World::Get().Invoke(this, &Runaway::Shot, 0.5f);  // a unit's next shot
        }
    };
    struct Case {
        const char* what;
        double start;
        float scale, dt;
    };
    const Case cases[] = {
        {"a start time of 1e300", 1e300, 1.0f, 1.0f / 60.0f},
        {"a start time of 1e30", 1e30, 1.0f, 1.0f / 60.0f},
        {"a time scale of infinity", 0.0, std::numeric_limits<float>::infinity(), 1.0f / 60.0f},
        {"a time scale of 1e30", 0.0, 1e30f, 1.0f / 60.0f},
        {"a frame time of infinity", 0.0, 1.0f, std::numeric_limits<float>::infinity()},
        {"a frame time of 1e30", 0.0, 1.0f, 1e30f},
    };
    for (const Case& c : cases) {
        world().Reset();
        Counts r;
        GameObject* o = world().Create("unit");
        auto& unit = o->AddComponent<Runaway>();
        unit.counts = &r;
        world().InvokeRepeating(&unit, &Runaway::Repeat, 0.2f, 0.2f);
        world().Invoke(&unit, &Runaway::Shot, 0.1f);
        Frames(1);
        world().RestoreClock(c.start, 1, c.scale);
        Frames(1, c.dt);
        EXPECT_LE(r.repeats, 3) << c.what;
        EXPECT_LE(r.shots, 3) << c.what;
        // Neither call is lost: both run again in the next frame, and again only a few times.
        const int repeats = r.repeats, shots = r.shots;
        Frames(1, c.dt);
        EXPECT_GT(r.repeats, repeats) << c.what;
        EXPECT_LE(r.repeats, repeats + 3) << c.what;
        EXPECT_GT(r.shots, shots) << c.what;
        EXPECT_LE(r.shots, shots + 3) << c.what;
    }
    // A frame of ordinary length still runs a repeat as many times as its period fits.
    world().Reset();
    Counts r;
    GameObject* o = world().Create("unit");
    auto& unit = o->AddComponent<Runaway>();
    unit.counts = &r;
    world().InvokeRepeating(&unit, &Runaway::Repeat, 0.0001f, 0.0001f);
    Frames(1, 0.1f);
    EXPECT_NEAR(r.repeats, 1000, 2);
}

// Objects go every frame in a battle; the list of live objects closes its gaps only now and then,
// but whoever asks sees every live object once, in creation order, and the count is always right.
TEST_F(WorldCore, TheLiveObjectsAreListedInCreationOrderWhateverGoesAndComes) {
    std::vector<GameObject*> made;
    for (int i = 0; i < 40; ++i)
        made.push_back(world().Create("o"));
    const auto expect = [&](const char* when) {
        std::vector<GameObject*> live;
        for (GameObject* o : made) {
            if (o) live.push_back(o);
        }
        EXPECT_EQ(world().ObjectCount(), live.size()) << when;
        const std::span<GameObject* const> listed = world().LiveObjects();
        EXPECT_EQ(std::vector<GameObject*>(listed.begin(), listed.end()), live) << when;
    };
    const auto destroy = [&](size_t i) {
        world().Destroy(made[i]);
        made[i] = nullptr;
    };
    destroy(3);
    destroy(30);
    Frames(1);
    EXPECT_EQ(world().ObjectCount(), 38u) << "counted before anyone asks for the list";
    made.push_back(world().Create("late"));  // made behind the gaps
    destroy(0);
    Frames(1);
    expect("a few gone, one made");
    for (size_t i = 5; i < 25; i += 2)
        destroy(i);  // enough to be closed at the end of the frame
    Frames(1);
    expect("many gone");
    made.push_back(world().Create("later"));
    Frames(1);
    expect("one more made");
}

TEST_F(WorldCore, TimeScaleScalesFrameTime) {
    Frames(10, 0.1f);
    EXPECT_NEAR(world().Time(), 1.0f, 1e-5f);
    world().SetTimeScale(0.5f);
    Frames(10, 0.1f);
    EXPECT_NEAR(world().Time(), 1.5f, 1e-5f);
    EXPECT_NEAR(world().DeltaTime(), 0.05f, 1e-6f);
    world().SetTimeScale(0.0f);
    Frames(10, 0.1f);
    EXPECT_NEAR(world().Time(), 1.5f, 1e-5f);
    EXPECT_EQ(world().DeltaTime(), 0.0f);
}

TEST_F(WorldCore, SceneLoadsAtTheEndOfTheFrameAndReloads) {
    int builds = 0;
    World::RegisterScene("TestArena", [&] {
        ++builds;
        World::Get().Create("arena")->SetTag("Team1");
    });
    ASSERT_TRUE(world().LoadSceneNow("TestArena"));
    EXPECT_EQ(world().ActiveScene(), "TestArena");
    ObjectRef first = world().FindWithTag("Team1");
    EXPECT_TRUE(world().LoadScene("TestArena"));
    EXPECT_TRUE(first) << "the switch waits for the end of the frame";
    Frames(1);
    EXPECT_FALSE(first);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(world().FindAllWithTag("Team1").size(), 1u);
    EXPECT_FALSE(world().LoadScene("NoSuchScene"));
}

TEST_F(WorldCore, ComponentsMayDestroyAndCloneDuringUpdate) {
    // A spawner that clones a copy of itself each frame and destroys its older copies.
    struct Spawner : Component {
        TemplateRef self = nullptr;
        void Update() override {
            if (World::Get().FrameCount() > 20) return;
            World::Get().Instantiate(self, Object().Position() + Vec3(1, 0, 0), kIdentity);
            World::Get().Destroy(&Object());
        }
    };
    Template* t = nullptr;
    t = world().AddTemplate("spawner", [&t] {
        GameObject* o = World::Get().Create("spawner");
        o->AddComponent<Spawner>().self = t;
        return o;
    });
    world().Instantiate(*t, Vec3(0.0f), kIdentity);
    Frames(30);
    EXPECT_EQ(world().ObjectCount(), 1u);
}

// Component kinds for the look-up: a family with a base others derive from, and leaves that nothing
// derives from (found by their exact type).
class Hull : public Component {};
class ArmouredHull final : public Hull {};
class Beacon final : public Component {};
class Antenna final : public Component {};

TEST_F(WorldCore, ComponentLookUpFindsExactAndDerivedKinds) {
    GameObject* ship = world().Create("ship");
    GameObject* mast = world().Create("mast", ship);
    Recorder& recorder = ship->AddComponent<Recorder>();
    ArmouredHull& hull = ship->AddComponent<ArmouredHull>();
    Beacon& first = ship->AddComponent<Beacon>();
    ship->AddComponent<Beacon>();
    Antenna& antenna = mast->AddComponent<Antenna>();
    struct Case {
        const char* asked;
        const Component* found;
        const Component* expected;
    };
    const Case cases[] = {
        {"a base, through a derived kind", ship->GetComponent<Hull>(), &hull},
        {"the derived kind itself", ship->GetComponent<ArmouredHull>(), &hull},
        {"a leaf kind: the first of two", ship->GetComponent<Beacon>(), &first},
        {"a leaf kind the object lacks", ship->GetComponent<Antenna>(), nullptr},
        {"a leaf kind on a child", ship->GetComponentInChildren<Antenna>(), &antenna},
        {"a kind that is no leaf", ship->GetComponent<Recorder>(), &recorder},
        {"any component", ship->GetComponent<Component>(), &recorder},
        {"a base the child lacks", mast->GetComponent<Hull>(), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.found, c.expected) << c.asked;
}

TEST_F(WorldCore, TransformHierarchyGivesWorldPositionRotationAndAxes) {
    GameObject* ship = world().Create("ship");
    GameObject* gun = world().Create("gun", ship);
    gun->SetLocalPosition(Vec3(0, 0, 5));
    ship->SetPosition(Vec3(10, 0, 0));
    ship->SetRotation(EulerDegrees(Vec3(0, 90, 0)));  // nose to +x
    EXPECT_NEAR(glm::distance(ship->Forward(), Vec3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(ship->Right(), Vec3(0, 0, -1)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(gun->Position(), Vec3(15, 0, 0)), 0.0f, 1e-4f);
    gun->SetPosition(Vec3(10, 3, 0));
    EXPECT_NEAR(glm::distance(gun->LocalPosition(), Vec3(0, 3, 0)), 0.0f, 1e-4f);
    gun->SetRotation(kIdentity);
    EXPECT_NEAR(glm::distance(gun->Forward(), Vec3(0, 0, 1)), 0.0f, 1e-5f);
}

TEST_F(WorldCore, ChildPositionsAgreeWithTheWorldMatrixThroughScaledAndTurnedParents) {
    // Trails and emitters ask for their position every frame without building matrices: the
    // result must still be the matrix's, whatever scale and turn the chain above carries.
    GameObject* carrier = world().Create("carrier");
    GameObject* turret = world().Create("turret", carrier);
    GameObject* muzzle = world().Create("muzzle", turret);
    carrier->SetPosition(Vec3(100, -20, 5));
    carrier->SetRotation(EulerDegrees(Vec3(10, 70, -30)));
    carrier->SetLocalScale(Vec3(2.0f, 3.0f, 0.5f));
    turret->SetLocalPosition(Vec3(1, 2, 3));
    turret->SetLocalRotation(glm::normalize(EulerDegrees(Vec3(0, -45, 90))));
    turret->SetLocalScale(Vec3(1.5f));
    muzzle->SetLocalPosition(Vec3(0, 0, 4));
    for (const GameObject* o : {carrier, turret, muzzle}) {
        const Vec3 expected = Vec3(o->WorldMatrix() * Vec4(0.25f, -1.0f, 2.0f, 1.0f));
        EXPECT_NEAR(glm::distance(o->TransformPoint(Vec3(0.25f, -1.0f, 2.0f)), expected), 0.0f, 1e-3f)
            << o->Name();
        EXPECT_NEAR(glm::distance(o->Position(), Vec3(o->WorldMatrix()[3])), 0.0f, 1e-3f) << o->Name();
        const Vec3 world(-40.0f, 12.5f, 300.0f);
        const Vec3 local = o->InverseTransformPoint(world);
        EXPECT_NEAR(glm::distance(local, Vec3(glm::inverse(o->WorldMatrix()) * Vec4(world, 1.0f))), 0.0f,
                    1e-3f)
            << o->Name();
    }
    // Placing a child at a world point puts it there, through every scale and turn above it.
    muzzle->SetPosition(Vec3(7.0f, -3.0f, 11.0f));
    EXPECT_NEAR(glm::distance(muzzle->Position(), Vec3(7.0f, -3.0f, 11.0f)), 0.0f, 1e-3f);
}

TEST_F(WorldCore, NoContactReachesAComponentBeforeItsCreationStep) {
    // A shot cloned inside a target must not be handled by a component that has not started.
    struct Toucher : Component {
        bool startedAtContact = true;
        int contacts = 0;
        void OnTriggerEnter(GameObject&) override {
            ++contacts;
            startedAtContact = startedAtContact && Started();
        }
    };
    auto make = [](Vec3 at) {
        GameObject* o = World::Get().Create("sphere");
        o->SetPosition(at);
        o->AddComponent<RigidBody>();
        auto& c = o->AddComponent<SphereCollider>();
        c.isTrigger = true;
        c.radius = 1.0f;
        return &o->AddComponent<Toucher>();
    };
    Toucher* a = make(Vec3(0.0f));
    Toucher* b = make(Vec3(0.5f, 0, 0));
    Frames(3);
    EXPECT_EQ(a->contacts, 1);
    EXPECT_EQ(b->contacts, 1);
    EXPECT_TRUE(a->startedAtContact);
    EXPECT_TRUE(b->startedAtContact);
}

TEST(RotationMath, EulerSensesMatchTheGameConvention) {
    struct Case {
        Vec3 euler;
        Vec3 forward;  // where the nose ends up
        Vec3 up;
    };
    const Case cases[] = {
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // +x pitches the nose down
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},   // +y turns it right
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},  // +z rolls the top to the left
        {{0, 90, 90}, {1, 0, 0}, {0, 0, 1}},  // z first, then y
    };
    for (const Case& c : cases) {
        const Quat q = EulerDegrees(c.euler);
        EXPECT_NEAR(glm::distance(q * kForward, c.forward), 0.0f, 1e-5f)
            << c.euler.x << c.euler.y << c.euler.z;
        EXPECT_NEAR(glm::distance(q * kWorldUp, c.up), 0.0f, 1e-5f) << c.euler.x << c.euler.y << c.euler.z;
    }
}

TEST(RotationMath, LookRotationPointsForwardWithWorldUp) {
    const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, 1, 0}, {0, -1, 0}, {0.3f, -0.2f, 5}};
    for (Vec3 d : dirs) {
        const Quat q = LookRotation(d);
        EXPECT_NEAR(glm::distance(q * kForward, glm::normalize(d)), 0.0f, 1e-4f);
        if (std::abs(d.y) < 0.99f * glm::length(d)) {
            EXPECT_GT((q * kWorldUp).y, 0.0f);
        }
    }
    EXPECT_EQ(LookRotation(Vec3(0.0f)), kIdentity);
    EXPECT_EQ(NormalizedOrZero(Vec3(0.000001f, 0, 0)), Vec3(0.0f));
    const Quat half = Slerp(kIdentity, EulerDegrees(Vec3(0, 90, 0)), 0.5f);
    EXPECT_NEAR(glm::distance(half * kForward, glm::normalize(Vec3(1, 0, 1))), 0.0f, 1e-5f);
    const Quat clamped = Slerp(kIdentity, EulerDegrees(Vec3(0, 90, 0)), 7.0f);  // fraction clamped to 1
    EXPECT_NEAR(glm::distance(clamped * kForward, Vec3(1, 0, 0)), 0.0f, 1e-5f);
}

TEST(RandomDraws, RangesAndRepeatability) {
    Random::Seed(5);
    std::vector<int> first;
    bool sawMin = false, sawMaxMinusOne = false;
    for (int i = 0; i < 5000; ++i) {
        const int v = Random::Range(0, 100);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 99);
        sawMin |= v == 0;
        sawMaxMinusOne |= v == 99;
        if (i < 20) first.push_back(v);
        const float f = Random::Range(10.0f, 20.0f);
        ASSERT_GE(f, 10.0f);
        ASSERT_LE(f, 20.0f);
    }
    EXPECT_TRUE(sawMin && sawMaxMinusOne);
    EXPECT_EQ(Random::Range(3, 3), 3);
    EXPECT_EQ(Random::Range(1.0f, 1.0f), 1.0f);
    Random::Seed(5);
    for (int expected : first) {
        EXPECT_EQ(Random::Range(0, 100), expected);
        Random::Range(10.0f, 20.0f);
    }
}

}  // namespace
}  // namespace qd::test
