// Friend and foe at the crosshair: it takes the colour of the side it rests on and, over the player's
// own side, shows the "friendly" mark; the lead pip, the lock's frame and the brackets are for enemies.
#include "HudMarksSupport.h"
#include "platform/core/World.h"
#include "ui/CrosshairTint.h"
#include "ui/HudLayout.h"
#include "ui/TargetBrackets.h"
#include "ui/UserInterface.h"

namespace qd::test {
namespace {

// Adds a CrosshairTint to a built HUD and lets each test choose what the crosshair rests on
// through `resting`: a side's index, or -1 for nothing. A change shows after the next frame.
class Friendly : public HudMarksTest {
  protected:
    void SetUp() override {
        HudMarksTest::SetUp();
        hud = BuildHud();
        ui = hud->GetComponent<UserInterface>();
        tint = &hud->AddComponent<CrosshairTint>();
        tint->crosshair = ui->crosshair;
        // Only the red part differs between sides, 0.2 for side 1 and 0.4 for side 3, so a colour
        // taken from the wrong side fails the comparison.
        for (int t = 0; t < kTeamCount; ++t)
            tint->teamColors[static_cast<size_t>(t)] =
                Vec4(0.1f * static_cast<float>(t + 1), 0.9f, 0.5f, 1.0f);
        // The callback reads the member when it is called, so a test only assigns `resting` and
        // need not install it again.
        tint->restingOn = [this] { return resting; };
        Frames(1);
    }
    /// The colour of the crosshair's centre dot.
    Vec4 Dot() const {
        for (GameObject* c : ui->crosshair->Object().Children())
            if (c->Name() == "Dot") return c->GetComponent<UiImage>()->color;
        // No side's colour has a negative part, so a missing dot fails the cases that expect a
        // side's colour.
        return Vec4(-1.0f);
    }
    GameObject* hud = nullptr;
    UserInterface* ui = nullptr;
    CrosshairTint* tint = nullptr;
    int resting = -1;
};

// `plain` is read while `resting` is still -1, which makes it the untinted colour. The cases share
// one HUD and their order matters: "nothing" follows an enemy to show that the plain colour
// returns, and the second ally shows that the mark comes back after being hidden.
TEST_F(Friendly, TheCrosshairTakesTheColourOfWhatItRestsOn) {
    const Vec4 plain = Dot();
    struct Case {
        const char* what;
        int team;
        bool friendly;
    };
    const Case cases[] = {
        {"an enemy of the second side", 1, false},
        {"an ally", 0, true},
        {"an enemy of the fourth side", 3, false},
        {"nothing", -1, false},
        {"an ally again", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resting = c.team;
        Frames(1);
        const Vec4 want = c.team >= 0 ? tint->teamColors[static_cast<size_t>(c.team)] : plain;
        // Converting to Vec3 drops alpha, so only red, green and blue have to match.
        EXPECT_EQ(Vec3(Dot()), Vec3(want));
        ASSERT_NE(tint->FriendlyMark(), nullptr);
        EXPECT_EQ(tint->FriendlyMark()->Object().ActiveInHierarchy(), c.friendly);
        EXPECT_EQ(tint->FriendlyMark()->Text(), "friendly");
    }
}

TEST_F(Friendly, AnAlliedTargetGetsAMarkerWithItsNameAndNoBrackets) {
    auto& brackets = hud->AddComponent<TargetBrackets>();
    GameObject* ship = world().Create("Ship");
    brackets.ship = ship;
    brackets.teamColors = tint->teamColors;
    ObjectRef target;
    // Captures `target` by reference, so assigning another object below switches the brackets'
    // target without a new callback.
    brackets.currentTarget = [&target] { return target.Get(); };
    brackets.read = [](const GameObject& o, TargetBrackets::Reading* r) {
        // A tag that belongs to no side reads as -1.
        r->team = TeamOfTag(o.Tag()).value_or(-1);
        r->health = 0.5f;
        r->name = "Dart fighter";
        return true;
    };
    Frames(1);
    target = TeamObject("Ally", Vec3(0, 0, 30), 0);
    // The frame and its label are read after a GUI pass, so each change of target is followed by a
    // new pass before the checks.
    Gui::BeginPass();
    world().GuiPass();
    const TargetBrackets::Frame& f = brackets.TargetFrame();
    ASSERT_TRUE(f.shown);
    EXPECT_TRUE(f.ally);
    EXPECT_LT(f.half, 10.0f) << "a small marker, not brackets round the whole ship";
    EXPECT_EQ(brackets.TargetLabel()->Text(), "Dart fighter");

    // The enemy stands where the ally stood, so the side alone accounts for the larger frame.
    // `read` still gives "Dart fighter", but an enemy's label shows its side and distance instead.
    target = TeamObject("Enemy", Vec3(0, 0, 30), 2);
    Gui::BeginPass();
    world().GuiPass();
    EXPECT_FALSE(brackets.TargetFrame().ally);
    EXPECT_GT(brackets.TargetFrame().half, 20.0f);
    EXPECT_EQ(brackets.TargetLabel()->Text(), "Teal  30 m");
}

}  // namespace
}  // namespace qd::test
