// What the battle asks of the player: the briefing card that opens it (per battle, gone after a few
// seconds or at the first input, never over a replay) and the strip of factories each side holds.
#include <string>

#include "TestSupport.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayControl.h"
#include "ui/Briefing.h"
#include "ui/HudLayout.h"
#include "ui/ObjectiveStrip.h"
#include "world/Factories.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// A factory as the strip sees one: a side that a test can change.
class FakeFactory final : public Component, public Factory {
  public:
    // A test writes this directly, which tells no one of the change; the strip test relies on that
    // to show that a new side alone does not alter the labels.
    int team = 0;
    int FactoryTeam() const override { return team; }
    void Start() override { Factories::Add(Object()); }
};

// All three names are registered with the same builder, which makes only the HUD, so any
// difference between the cards comes from the scene's name. "SomeOtherBattle" stands for a battle
// without a title of its own and is expected to fall back to "Battle".
class Objective : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        Screen::SetSize(1280, 720);
        for (const char* scene : {"MainGame", "OrbitalPlatform", "SomeOtherBattle"})
            World::RegisterScene(scene, [] { BuildHud(); });
    }
    // Resets the world before loading, so use the Briefing from the latest call and not one kept
    // from an earlier load. Gives null when no object carries the HUD's tag or that object has no
    // Briefing.
    Briefing* Load(const char* scene) {
        world().Reset();
        EXPECT_TRUE(world().LoadSceneNow(scene));
        Frames(1);
        GameObject* hud = world().FindWithTag(Tags::UserInterface);
        return hud ? hud->GetComponent<Briefing>() : nullptr;
    }
};

TEST_F(Objective, EachBattleOpensWithItsOwnBriefing) {
    struct Case {
        const char* scene;
        const char* title;
    };
    const Case cases[] = {{"MainGame", "Asteroid Field"},
                          {"OrbitalPlatform", "Orbital Platform"},
                          {"SomeOtherBattle", "Battle"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Briefing* b = Load(c.scene);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->Showing());
        EXPECT_EQ(b->titleText->Text(), c.title);
        const std::string& lines = b->bodyText->Text();
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means the text begins with "Win: "; anything else gives npos.
        EXPECT_EQ(lines.rfind("Win: ", 0), 0u) << lines;
        // The newline in the pattern makes "Lose: " start a line of its own.
        EXPECT_NE(lines.find("\nLose: "), std::string::npos) << lines;
        EXPECT_GT(b->Bounds().width, 0.0f);
    }
    // The loop checks only the titles and the form of the body, so two battles sharing the same
    // lines would pass it.
    EXPECT_NE(Briefing::For("MainGame").lines, Briefing::For("OrbitalPlatform").lines);
}

TEST_F(Objective, TheBriefingGoesAfterAFewSecondsOrAtTheFirstInput) {
    Briefing* b = Load("MainGame");
    ASSERT_TRUE(b->Showing());
    // The checks stand on both sides of kShown, 0.5 before and 0.1 after, so they do not depend on
    // the exact frame in which the card goes.
    RunUntil(Briefing::kShown - 0.5);
    EXPECT_TRUE(b->Showing()) << "no input yet";
    RunUntil(Briefing::kShown + 0.1);
    EXPECT_FALSE(b->Showing()) << "its time is up";
    EXPECT_EQ(b->Bounds().width, 0.0f) << "a hidden card takes no room";

    struct Case {
        const char* what;
        void (*press)(Input::State&);
    };
    // Each entry changes a different field of the input state, so a kind of input that the card
    // ignores fails under its own name.
    const Case inputs[] = {
        {"fire", [](Input::State& s) { s.fire1 = true; }},
        {"a key", [](Input::State& s) { s.vertical = 1.0f; }},
        {"the mouse", [](Input::State& s) { s.mouseX = 4.0f; }},
        {"a touch",
         [](Input::State& s) {
             s.touches.push_back(Touch{1, Vec2(100, 100)});
         }},
        {"a pad button", [](Input::State& s) { s.joystickButtonsDown[0] = true; }},
    };
    for (const Case& c : inputs) {
        SCOPED_TRACE(c.what);
        // The case before has dismissed its card, so each one needs a fresh load.
        b = Load("MainGame");
        // Quiet frames first: the card must still stand without input, or its going could not be
        // put down to the press.
        Frames(3);
        ASSERT_TRUE(b->Showing());
        c.press(Input::Virtual());
        Frames(1);
        EXPECT_FALSE(b->Showing());
        // Values such as fire1 are set by hand and would otherwise carry over, dismissing the next
        // card before its own input.
        Input::ResetAll();
    }
}

TEST_F(Objective, NoBriefingOverAReplay) {
    // Set before the load, so the card finds a replay active from its first frame.
    ReplayControl::State().active = true;
    Briefing* b = Load("MainGame");
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->Showing());
    ReplayControl::State().active = false;
}

TEST_F(Objective, TheStripCountsEachSidesFactoriesInItsColourOnEveryCapture) {
    const std::array<Vec4, kTeamCount> colors = {Vec4(0, 0, 1, 1), Vec4(1, 0.5f, 0, 1), Vec4(0, 1, 1, 1),
                                                 Vec4(1, 0, 1, 1)};
    ObjectiveStrip& strip = ObjectiveStrip::Build(world().Create("HUD"), Vec2(24, 104), colors);
    FakeFactory* factories[4] = {};
    // Side 1 appears twice and side 3 not at all, which covers a count above one and a side that
    // keeps its label at 0.
    const int teams[4] = {0, 1, 1, 2};
    for (int i = 0; i < 4; ++i) {
        factories[i] = &world().Create("Factory")->AddComponent<FakeFactory>();
        factories[i]->team = teams[i];
    }
    Frames(1);
    EXPECT_EQ(strip.CountLabel(0)->Text(), "Blue 1");
    EXPECT_EQ(strip.CountLabel(1)->Text(), "Orange 2");
    EXPECT_EQ(strip.CountLabel(2)->Text(), "Teal 1");
    EXPECT_EQ(strip.CountLabel(3)->Text(), "Purple 0");
    for (int team = 0; team < kTeamCount; ++team)
        EXPECT_EQ(strip.CountLabel(team)->color, colors[static_cast<size_t>(team)]);

    factories[1]->team = 0;  // Blue takes one of Orange's
    Frames(1);
    EXPECT_EQ(strip.CountLabel(0)->Text(), "Blue 1") << "nothing said yet: the strip waits for the capture";
    // The notice is what makes the strip count again. Factories 0 and 1 now belong to side 0 and
    // only factory 2 to side 1, hence "Blue 2" and "Orange 1".
    Factories::Changed();
    Frames(1);
    EXPECT_EQ(strip.CountLabel(0)->Text(), "Blue 2");
    EXPECT_EQ(strip.CountLabel(1)->Text(), "Orange 1");
    EXPECT_GT(strip.Bounds().width, 0.0f);
    EXPECT_GT(strip.Bounds().y, 0.0f);
}

}  // namespace
}  // namespace qd::test
