// Picking targets by hand and framing them: the next-target cycle goes through the nearest enemies
// in order and wraps, passes over the player's own side and what is no target; the brackets sit on
// the target's projection in its side's colour, grow with it up close, stay away when it is behind
// the camera, and say a builder's holder and how near it is to being captured.
#include <string>

#include "HudMarksSupport.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "player/TargetChoice.h"
#include "ui/TargetBrackets.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// Anything named "Rock" is scenery, not a target.
bool NotARock(const GameObject& o) {
    return o.Name() != "Rock";
}

class Targets : public HudMarksTest {};

TEST_F(Targets, CycleGoesNearestFirstAndWraps) {
    GameObject* far = TeamObject("Far", Vec3(0, 0, 300), 1);
    GameObject* near = TeamObject("Near", Vec3(0, 0, 50), 2);
    GameObject* middle = TeamObject("Middle", Vec3(0, 120, 0), 3);
    TeamObject("Rock", Vec3(0, 0, 10), 1);   // nearer than all, but no target
    TeamObject("Friend", Vec3(0, 0, 5), 0);  // the player's own side
    const std::string_view enemies[] = {kTeamTags[1], kTeamTags[2], kTeamTags[3]};
    Frames(1);

    GameObject* t = NextTarget(Vec3(0), nullptr, enemies, NotARock);
    EXPECT_EQ(t, near);
    t = NextTarget(Vec3(0), t, enemies, NotARock);
    EXPECT_EQ(t, middle);
    t = NextTarget(Vec3(0), t, enemies, NotARock);
    EXPECT_EQ(t, far);
    EXPECT_EQ(NextTarget(Vec3(0), t, enemies, NotARock), near) << "after the last comes the nearest again";
}

TEST_F(Targets, CycleStaysAmongTheNearestFew) {
    // More enemies than the cycle holds, in a line: a target beyond the nearest few starts it again.
    std::vector<GameObject*> line;
    for (int i = 0; i < kCycledTargets + 4; ++i)
        line.push_back(TeamObject("Enemy", Vec3(0, 0, 100.0f + 10.0f * static_cast<float>(i)), 1));
    const std::string_view enemies[] = {kTeamTags[1]};
    Frames(1);
    EXPECT_EQ(NextTarget(Vec3(0), line.back(), enemies, nullptr), line.front());
    EXPECT_EQ(NextTarget(Vec3(0), line[kCycledTargets - 1], enemies, nullptr), line.front());
    EXPECT_EQ(NextTarget(Vec3(0), line[2], enemies, nullptr), line[3]);

    world().Destroy(line[3]);
    EXPECT_EQ(NextTarget(Vec3(0), line[2], enemies, nullptr), line[4])
        << "one being destroyed is passed over";
    const std::string_view none[] = {kTeamTags[2]};
    EXPECT_EQ(NextTarget(Vec3(0), nullptr, none, nullptr), nullptr);
}

class Brackets : public HudMarksTest {
  protected:
    void SetUp() override {
        HudMarksTest::SetUp();
        ship = world().Create("Ship");
        GameObject* hud = world().Create("Hud");
        brackets = &hud->AddComponent<TargetBrackets>();
        brackets->ship = ship;
        for (int t = 0; t < kTeamCount; ++t)
            brackets->teamColors[static_cast<size_t>(t)] =
                Vec4(0.2f * static_cast<float>(t + 1), 0.5f, 0.5f, 1.0f);
        brackets->currentTarget = [this] { return target.Get(); };
        brackets->lookedAt = [this] { return builder.Get(); };
        brackets->read = [](const GameObject& o, TargetBrackets::Reading* r) {
            r->team = TeamOfTag(o.Tag()).value_or(-1);
            r->radius = 3.0f;
            if (o.Name() == "Builder")
                r->capture = 0.6f;
            else
                r->health = 0.25f;
            return true;
        };
    }
    void Pass() {
        Frames(1);
        GuiPass();
    }
    GameObject* ship = nullptr;
    TargetBrackets* brackets = nullptr;
    ObjectRef target, builder;
};

TEST_F(Brackets, FrameTheTargetWhereItIsSeen) {
    target = TeamObject("Enemy", Vec3(0, 0, 200), 2);
    Pass();
    const TargetBrackets::Frame& f = brackets->TargetFrame();
    ASSERT_TRUE(f.shown);
    EXPECT_NEAR(f.centre.x, 640.0f, 0.5f);
    EXPECT_NEAR(f.centre.y, 360.0f, 0.5f);
    EXPECT_GE(f.half, 22.0f) << "a far target's brackets stay readable";
    const UiLabel* label = brackets->TargetLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->Object().ActiveSelf());
    EXPECT_EQ(label->Text(), "Teal  200 m");
    EXPECT_EQ(label->color, brackets->teamColors[2]);
    EXPECT_FALSE(brackets->BuilderFrame().shown);

    // Up close it frames the whole ship; it grows, and stays inside the screen.
    target->SetPosition(Vec3(0, 0, 6));
    Pass();
    EXPECT_GT(brackets->TargetFrame().half, 100.0f);
    EXPECT_LE(brackets->TargetFrame().half, 720.0f * 0.3f);

    // Behind the camera, or gone: no brackets and no line.
    target->SetPosition(Vec3(0, 0, -200));
    Pass();
    EXPECT_FALSE(brackets->TargetFrame().shown);
    EXPECT_FALSE(label->Object().ActiveSelf());
}

TEST_F(Brackets, ByTouchAFarTargetsTapAreaIsStillAThumbWide) {
    Input::Virtual().mousePresent = false;
    target = TeamObject("Enemy", Vec3(0, 0, 2000), 2);
    Pass();
    ASSERT_TRUE(brackets->TargetFrame().shown);
    const GameObject* tap = brackets->Object().FindChild("TargetTapArea");
    ASSERT_NE(tap, nullptr);
    const UiRect* rect = tap->GetComponent<UiRect>();
    ASSERT_NE(rect, nullptr);
    EXPECT_GE(rect->size.x, 84.0f) << "44 CSS px and more on a phone, however small the brackets";
    EXPECT_GE(rect->size.y, 84.0f);
    Input::Virtual().mousePresent = true;
    Pass();
    EXPECT_EQ(rect->size.x, 0.0f) << "nothing to tap with a mouse";
}

TEST_F(Brackets, ABuilderShowsItsHolderAndTheCapture) {
    builder = TeamObject("Builder", Vec3(100, 0, 300), 3);
    Pass();
    const TargetBrackets::Frame& f = brackets->BuilderFrame();
    ASSERT_TRUE(f.shown);
    EXPECT_GT(f.centre.x, 640.0f);
    EXPECT_FLOAT_EQ(f.reading.capture, 0.6f);
    ASSERT_NE(brackets->BuilderLabel(), nullptr);
    EXPECT_EQ(brackets->BuilderLabel()->Text().rfind("Held by Purple", 0), 0u)
        << brackets->BuilderLabel()->Text();
    EXPECT_NE(brackets->BuilderLabel()->Text().find("capture 60%"), std::string::npos);
    EXPECT_FALSE(brackets->TargetFrame().shown);
}

}  // namespace
}  // namespace qd::test
