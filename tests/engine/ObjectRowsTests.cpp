// The packed rows beside the objects: an object's transform and flags stay its own as other objects
// are removed and rows move, handles keep their slots and generations, and the rows agree with the
// objects under random churn.
#include <vector>

#include "TestSupport.h"
#include "platform/core/ObjectRows.h"

namespace qd::test {
namespace {

using PackedRows = WorldTest;

ObjectRows& Rows() {
    return ObjectRows::Live();
}

/// Every live object owns exactly its row, its slot finds that row, and its parent's row is its
/// parent's.
void ExpectRowsAgreeWithObjects(const char* when) {
    World& w = World::Get();
    ASSERT_EQ(Rows().Count(), w.ObjectCount()) << when;
    for (GameObject* o : w.LiveObjects()) {
        ASSERT_LT(o->Row(), Rows().Count()) << when;
        EXPECT_EQ(Rows().Owner(o->Row()), o) << when << ": " << o->Name();
        EXPECT_EQ(Rows().RowOfSlot(o->Slot()), o->Row()) << when << ": " << o->Name();
        const uint32_t parentRow = o->Parent() ? o->Parent()->Row() : ObjectRows::kNone;
        EXPECT_EQ(Rows().Parent(o->Row()), parentRow) << when << ": " << o->Name();
        EXPECT_EQ(Rows().Active(o->Row()), o->ActiveInHierarchy()) << when;
    }
}

TEST_F(PackedRows, RemovalMovesTheLastRowIntoTheHoleAndTheObjectKeepsItsValues) {
    GameObject* a = world().Create("a");
    GameObject* b = world().Create("b");
    GameObject* c = world().Create("c");
    a->SetPosition(Vec3(1, 0, 0));
    b->SetPosition(Vec3(2, 0, 0));
    c->SetPosition(Vec3(3, 0, 0));
    c->SetRotation(EulerDegrees(Vec3(0, 90, 0)));
    c->SetActive(false);
    const uint32_t aRow = a->Row(), bRow = b->Row(), cSlot = c->Slot();
    ASSERT_EQ(c->Row(), Rows().Count() - 1);
    const ObjectRef aRef = a, bRef = b, cRef = c;

    world().Destroy(a);
    Frames(1);
    EXPECT_FALSE(aRef);
    ASSERT_TRUE(bRef);
    ASSERT_TRUE(cRef);
    EXPECT_EQ(b->Row(), bRow);  // rows before the last stay where they are
    EXPECT_EQ(c->Row(), aRow);  // the last row took the hole
    EXPECT_EQ(c->Slot(), cSlot);
    EXPECT_EQ(c->Position(), Vec3(3, 0, 0));
    EXPECT_NEAR(glm::distance(c->Forward(), Vec3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_FALSE(c->ActiveInHierarchy());
    EXPECT_EQ(b->Position(), Vec3(2, 0, 0));
    ExpectRowsAgreeWithObjects("after one removal");

    // A new object may reuse the freed slot, but never revives the old handle.
    GameObject* d = world().Create("d");
    EXPECT_FALSE(aRef);
    EXPECT_FALSE(aRef == ObjectRef(d));
    EXPECT_EQ(d->Position(), Vec3(0.0f));
    EXPECT_TRUE(d->ActiveInHierarchy());
    EXPECT_FALSE(d->IsDestroying());
    ExpectRowsAgreeWithObjects("after a new object");

    // A remembered row is taken only while it is still the object's: a guess past the end is
    // refused, b's still holds, and a's old row, now c's, is refused for b and for d.
    EXPECT_EQ(Rows().RowOfSlot(cSlot, Rows().Count() + 5), c->Row());
    EXPECT_EQ(Rows().RowOfSlot(b->Slot(), bRow), bRow);
    EXPECT_EQ(Rows().RowOfSlot(b->Slot(), aRow), bRow);
    EXPECT_EQ(Rows().RowOfSlot(d->Slot(), aRow), d->Row());
}

// What the physics step relies on to leave a shot's row unread: every write by code marks the
// object, reads and the step's own write-back do not, and a new object starts marked.
TEST_F(PackedRows, EveryWriteMarksTheObjectTouchedAndReadsDoNot) {
    GameObject* parent = world().Create("parent");
    GameObject* o = world().Create("o");
    EXPECT_TRUE(Rows().TakeTouched(o->Slot()));  // new
    EXPECT_FALSE(Rows().TakeTouched(o->Slot()));
    struct Case {
        const char* name;
        void (*change)(GameObject& o, GameObject& parent);
        bool touches;
    };
    const Case cases[] = {
        {"SetPosition", [](GameObject& g, GameObject&) { g.SetPosition(Vec3(1, 2, 3)); }, true},
        {"SetLocalPosition", [](GameObject& g, GameObject&) { g.SetLocalPosition(Vec3(3, 2, 1)); }, true},
        {"SetRotation", [](GameObject& g, GameObject&) { g.SetRotation(EulerDegrees(Vec3(0, 30, 0))); },
         true},
        {"SetLocalRotation", [](GameObject& g, GameObject&) { g.SetLocalRotation(Quat(1, 0, 0, 0)); }, true},
        {"Rotate", [](GameObject& g, GameObject&) { g.Rotate(Vec3(10, 0, 0)); }, true},
        {"SetLocalScale", [](GameObject& g, GameObject&) { g.SetLocalScale(Vec3(2.0f)); }, true},
        {"SetParent", [](GameObject& g, GameObject& p) { g.SetParent(&p); }, true},
        {"SetActive", [](GameObject& g, GameObject&) { g.SetActive(false); }, true},
        {"Destroy", [](GameObject& g, GameObject&) { World::Get().Destroy(&g); }, true},
        {"reads",
         [](GameObject& g, GameObject&) {
             (void)g.Position(), (void)g.Rotation(), (void)g.LocalPosition(), (void)g.LocalRotation(),
                 (void)g.WorldMatrix(), (void)g.IsDestroying(), (void)g.ActiveInHierarchy();
         },
         false},
        {"the step's write-back",
         [](GameObject& g, GameObject&) { Rows().SetRootPositionQuietly(g.Row(), Vec3(9, 9, 9)); }, false},
    };
    for (const Case& c : cases) {
        GameObject* fresh = world().Create("fresh");
        Rows().TakeTouched(fresh->Slot());
        c.change(*fresh, *parent);
        EXPECT_EQ(Rows().TakeTouched(fresh->Slot()), c.touches) << c.name;
        EXPECT_FALSE(Rows().TakeTouched(fresh->Slot())) << c.name << ": the mark is taken once";
    }
}

TEST_F(PackedRows, ChildrenFollowTheirParentsRowWhenItMoves) {
    GameObject* first = world().Create("first");
    GameObject* gun = world().Create("gun");
    GameObject* sight = world().Create("sight");
    GameObject* ship = world().Create("ship");  // the last row: it moves when the first goes
    gun->SetLocalPosition(Vec3(0, 0, 5));
    sight->SetLocalPosition(Vec3(0, 1, 0));
    gun->SetParent(ship);
    sight->SetParent(gun);
    ship->SetPosition(Vec3(10, 0, 0));
    ship->SetRotation(EulerDegrees(Vec3(0, 90, 0)));  // nose to +x
    const uint32_t firstRow = first->Row();
    world().Destroy(first);
    Frames(1);
    EXPECT_EQ(ship->Row(), firstRow);
    ExpectRowsAgreeWithObjects("after the first went");
    EXPECT_NEAR(glm::distance(gun->Position(), Vec3(15, 0, 0)), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(sight->Position(), Vec3(15, 1, 0)), 0.0f, 1e-4f);
    // The gun's row is now in the middle: removing it with its child moves rows twice more.
    world().Destroy(gun);
    Frames(1);
    ExpectRowsAgreeWithObjects("after the gun went");
    EXPECT_EQ(ship->Position(), Vec3(10, 0, 0));
    world().Destroy(ship);
    Frames(1);
    EXPECT_EQ(Rows().Count(), 0u);
}

TEST_F(PackedRows, RowsAgreeWithTheObjectsUnderRandomChurn) {
    // Creation, re-parenting, activation and destruction in random order, with frames between: after
    // every frame each object owns its row and its values are those it was given.
    Random::Seed(7);
    struct Tracked {
        ObjectRef object;
        Vec3 local;
    };
    std::vector<Tracked> tracked;
    for (int step = 0; step < 1500; ++step) {
        const int op = Random::Range(0, 6);
        GameObject* some = tracked.empty()
                               ? nullptr
                               : tracked[Random::Range(0, static_cast<int>(tracked.size()))].object.Get();
        if (op <= 1 || !some) {
            GameObject* o = world().Create("o", Random::Range(0, 2) ? some : nullptr);
            const Vec3 local(Random::Range(-50.0f, 50.0f), Random::Range(-50.0f, 50.0f), step);
            o->SetLocalPosition(local);
            tracked.push_back({o, local});
        } else if (op == 2) {
            world().Destroy(some);
        } else if (op == 3) {
            some->SetActive(!some->ActiveSelf());
        } else if (op == 4 && !some->Parent()) {
            GameObject* parent = world().Create("parent");
            some->SetParent(parent);
            tracked.push_back({parent, Vec3(0.0f)});
        } else {
            Frames(1);
            ExpectRowsAgreeWithObjects("after a frame");
            for (const Tracked& t : tracked) {
                if (GameObject* o = t.object.Get()) {
                    ASSERT_EQ(o->LocalPosition(), t.local) << "step " << step;
                }
            }
        }
    }
}

}  // namespace
}  // namespace qd::test
