// The frame walks only objects that have a per-frame (or GUI) step, and still in creation order,
// however the components were added: a battle of mesh children must not cost a call per child, and
// a seeded run must repeat exactly.
#include <cstdio>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace qd::test {
namespace {

std::vector<std::string> updated;
std::vector<std::string> drawn;

class Recorder : public Component {
  public:
    void Update() override { updated.push_back(Object().Name()); }
    void OnGui() override { drawn.push_back(Object().Name()); }
};
class UpdateOnly : public Component {
  public:
    void Update() override { updated.push_back(Object().Name() + "*"); }
};
class Passive : public Component {};
// A component that spawns a clone of its own kind on its first frame and destroys a victim.
class Spawner : public Component {
  public:
    ObjectRef victim;
    bool done = false;
    void Update() override {
        updated.push_back(Object().Name());
        if (done) return;
        done = true;
        GameObject* o = World::Get().Create("spawned");
        o->AddComponent<Recorder>();
        World::Get().Destroy(victim);
    }
};

// Deactivates or destroys its own object on its first frame.
class SelfStopper : public Component {
  public:
    bool destroy = false;
    bool done = false;
    void Update() override {
        updated.push_back(Object().Name() + (destroy ? "-destroys" : "-deactivates"));
        if (done) return;
        done = true;
        if (destroy) {
            World::Get().Destroy(&Object());
        } else {
            Object().SetActive(false);
        }
    }
};

// Sleeps from its construction on, in both walks, until told otherwise; counts its tag changes.
class Sleeper : public Component {
  public:
    int tagChanges = 0;
    Sleeper() {
        SetUpdating(false);
        SetDrawingGui(false);
    }
    void Wake(bool update, bool gui) {
        SetUpdating(update);
        SetDrawingGui(gui);
    }
    void Update() override { updated.push_back(Object().Name()); }
    void OnGui() override { drawn.push_back(Object().Name()); }
    void OnTagChanged() override { ++tagChanges; }
};
// Wakes another object's sleeper on its first frame.
class Waker : public Component {
  public:
    ObjectRef sleeper;
    bool done = false;
    void Update() override {
        updated.push_back(Object().Name());
        if (done) return;
        done = true;
        if (GameObject* o = sleeper.Get()) o->GetComponent<Sleeper>()->Wake(true, true);
    }
};

// What the frame's servers and the steps around them did, in order (the servers stood in for).
std::vector<std::string> served;
void Note(const char* what, float dt) {
    char line[48];
    std::snprintf(line, sizeof line, "%s %.3f", what, dt);
    served.emplace_back(line);
}
class StepNoter : public Component {
  public:
    void Start() override {
        served.emplace_back("start");
        World::Get().Invoke(this, &StepNoter::Due, 0.0f);
    }
    void Update() override { served.emplace_back("update"); }
    void Due() { served.emplace_back("scheduled"); }
};
// Puts the real servers back however the test ends.
struct ServersStandIn {
    FrameServers real = World::Servers();
    ServersStandIn() {
        World::Servers() =
            FrameServers{[](float dt) { Note("physics", dt); }, [](float dt) { Note("effects", dt); },
                         [] { served.emplace_back("cleared"); }};
    }
    ~ServersStandIn() { World::Servers() = real; }
};

class FrameOrder : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        updated.clear();
        drawn.clear();
    }
};

TEST_F(FrameOrder, ObjectsStepInCreationOrderWhateverOrderTheirComponentsCameIn) {
    GameObject* a = world().Create("a");
    GameObject* b = world().Create("b");
    GameObject* c = world().Create("c");
    GameObject* d = world().Create("d");
    d->AddComponent<Recorder>();
    b->AddComponent<Passive>();
    c->AddComponent<UpdateOnly>();
    a->AddComponent<Recorder>();
    Frames(1);  // creation steps
    updated.clear();
    Frames(1);
    world().GuiPass();
    EXPECT_EQ(updated, (std::vector<std::string>{"a", "c*", "d"}));
    EXPECT_EQ(drawn, (std::vector<std::string>{"a", "d"}));

    // An old object gaining its first per-frame component takes its place by creation, not last.
    b->AddComponent<Recorder>();
    Frames(1);  // b's creation step
    updated.clear();
    drawn.clear();
    Frames(1);
    world().GuiPass();
    EXPECT_EQ(updated, (std::vector<std::string>{"a", "b", "c*", "d"}));
    EXPECT_EQ(drawn, (std::vector<std::string>{"a", "b", "d"}));
}

TEST_F(FrameOrder, ServersStepAtTheirPlacesWithScaledTimeAndASceneClearResetsThem) {
    served.clear();
    {
        ServersStandIn standIn;
        world().Create("a")->AddComponent<StepNoter>();
        world().SetTimeScale(0.5f);
        Frames(1, 0.1f);
        world().Reset();
    }
    EXPECT_EQ(served, (std::vector<std::string>{"start", "physics 0.050", "update", "effects 0.050",
                                                "scheduled", "cleared"}));
}

TEST_F(FrameOrder, ClonesJoinNextFrameAndTheDestroyedLeave) {
    GameObject* victim = world().Create("victim");
    victim->AddComponent<Recorder>();
    GameObject* s = world().Create("spawner");
    s->AddComponent<Spawner>().victim = victim;
    GameObject* inactive = world().Create("inactive");
    inactive->AddComponent<Recorder>();
    inactive->SetActive(false);
    Frames(1);
    EXPECT_EQ(updated, (std::vector<std::string>{"victim", "spawner"}));
    updated.clear();
    Frames(1);  // the clone's creation step, then its first per-frame step; the victim is gone
    EXPECT_EQ(updated, (std::vector<std::string>{"spawner", "spawned"}));
    updated.clear();
    inactive->SetActive(true);
    Frames(1);
    EXPECT_EQ(updated, (std::vector<std::string>{"spawner", "inactive", "spawned"}));
}

TEST_F(FrameOrder, TheDestroyedLeaveGapsThatNeitherReorderNorRunAsTheBattleGoesOn) {
    // Forty stepping objects; the gone leave gaps the walk steps over until there are enough of
    // them to close. Whatever joins in between, old objects or new, takes its place by creation.
    std::vector<GameObject*> objects;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "o%d", i);
        objects.push_back(world().Create(name));
        if (i != 5) objects.back()->AddComponent<Recorder>();
    }
    const auto expect = [&](const char* when) {
        expected.clear();
        for (GameObject* o : world().LiveObjects()) {
            if (o->GetComponent<Recorder>()) expected.push_back(o->Name());
        }
        updated.clear();
        Frames(1);
        EXPECT_EQ(updated, expected) << when;
    };
    Frames(1);
    expect("at the start");

    // Two gaps, one of them at the end: too few to close, so the walk steps over them.
    world().Destroy(objects[39]);
    world().Destroy(objects[20]);
    Frames(1);
    expect("with two gaps");
    EXPECT_EQ(updated.size(), 37u);

    // A new object joins behind the gap at the end, and one after the open gap goes by its place.
    GameObject* late = world().Create("late");
    late->AddComponent<Recorder>();
    Frames(1);  // its creation step
    expect("with a new object behind the gaps");
    EXPECT_EQ(updated.back(), "late");
    world().Destroy(objects[30]);
    Frames(1);
    expect("with a third gap after the first");
    EXPECT_EQ(updated.size(), 37u);

    // An old object joins among the gaps: it takes its place by creation.
    objects[5]->AddComponent<Recorder>();
    Frames(1);  // its creation step
    expect("with an old object joined");
    EXPECT_EQ(updated[5], "o5");

    for (int i = 0; i < 12; ++i)
        world().Destroy(objects[static_cast<size_t>(1 + 3 * i)]);  // enough gaps to be closed
    Frames(1);
    expect("after the gaps are closed");
    EXPECT_EQ(updated.size(), 40u - 3u - 12u + 1u);
    GameObject* later = world().Create("later");
    later->AddComponent<Recorder>();
    Frames(1);
    expect("with one more joined");
    EXPECT_EQ(updated.back(), "later");
}

TEST_F(FrameOrder, AnObjectSwitchedOffMidFrameStopsButOneBeingDestroyedFinishesTheFrame) {
    GameObject* off = world().Create("off");
    off->AddComponent<SelfStopper>();
    off->AddComponent<Recorder>();
    GameObject* gone = world().Create("gone");
    gone->AddComponent<SelfStopper>().destroy = true;
    gone->AddComponent<Recorder>();
    Frames(1);
    EXPECT_EQ(updated, (std::vector<std::string>{"off-deactivates", "gone-destroys", "gone"}));
    updated.clear();
    Frames(1);
    EXPECT_TRUE(updated.empty());
}

TEST_F(FrameOrder, SleepingStepsArePassedByAndAWokenOneRunsInItsPlace) {
    GameObject* a = world().Create("a");
    GameObject* b = world().Create("b");
    GameObject* c = world().Create("c");
    GameObject* d = world().Create("d");
    b->AddComponent<Sleeper>();
    c->AddComponent<Sleeper>();
    a->AddComponent<Waker>().sleeper = c;  // wakes one the walk has yet to reach
    d->AddComponent<Waker>().sleeper = b;  // and one it has passed
    world().GuiPass();
    EXPECT_TRUE(drawn.empty());
    Frames(1);
    EXPECT_EQ(updated, (std::vector<std::string>{"a", "c", "d"}));
    updated.clear();
    Frames(1);
    world().GuiPass();
    EXPECT_EQ(updated, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(drawn, (std::vector<std::string>{"b", "c"}));

    // The sleep stays with its step when the list closes its gaps and when it is sorted again.
    b->GetComponent<Sleeper>()->Wake(false, true);
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 40; ++i) {
        crowd.push_back(world().Create("x"));
        crowd.back()->AddComponent<Sleeper>();
    }
    Frames(1);
    for (GameObject* o : crowd)
        world().Destroy(o);
    Frames(1);
    a->AddComponent<Recorder>();  // an old object joins: the list is put in order again
    Frames(1);
    updated.clear();
    drawn.clear();
    Frames(1);
    world().GuiPass();
    EXPECT_EQ(updated, (std::vector<std::string>{"a", "a", "c", "d"}));
    EXPECT_EQ(drawn, (std::vector<std::string>{"a", "b", "c"}));

    // The tag hook runs on a real change only, and asleep or not.
    Sleeper& sleeper = *c->GetComponent<Sleeper>();
    c->SetTag("Team1");
    c->SetTag("Team1");
    c->SetTag("Team2");
    EXPECT_EQ(sleeper.tagChanges, 2);
}

TEST_F(FrameOrder, PrototypesNeverStepAndASceneChangeStartsAfresh) {
    Template* t = world().AddTemplate("rec", [] {
        GameObject* o = World::Get().Create("clone");
        o->AddComponent<Recorder>();
        return o;
    });
    (void)t->Prototype();
    world().Instantiate(*t, Vec3(0.0f), kIdentity);
    Frames(2);
    EXPECT_EQ(updated,
              (std::vector<std::string>{"clone", "clone"}));  // the clone, twice; never the prototype
    world().Reset();
    updated.clear();
    Frames(2);
    EXPECT_TRUE(updated.empty());
}

}  // namespace
}  // namespace qd::test
