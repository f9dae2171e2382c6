// Every label of the battle HUD reads at 4.5 : 1 or better against the darkest and the brightest
// things it can sit on (space, the sun, the lit station, a lit rock): through its dark rim on the
// open view, through its panel's or button's backing elsewhere. The contrast is computed, WCAG's way.
#include <string>

#include "TestSupport.h"
#include "platform/core/Screen.h"
#include "platform/gui/Ui.h"
#include "scenes/Scenes.h"
#include "ui/HudPalette.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

using HudPalette::Contrast;

TEST(HudPalette, ContrastIsTheWcagRatio) {
    EXPECT_NEAR(Contrast(Vec3(1.0f), Vec3(0.0f)), 21.0f, 0.01f);
    EXPECT_NEAR(Contrast(Vec3(0.0f), Vec3(1.0f)), 21.0f, 0.01f);
    EXPECT_NEAR(Contrast(Vec3(0.5f), Vec3(0.5f)), 1.0f, 1e-4f);
    // #767676 on white is the classic 4.54 : 1.
    EXPECT_NEAR(Contrast(Vec3(118.0f / 255.0f), Vec3(1.0f)), 4.54f, 0.01f);
    // The old teal of the labels, straight on a lit rock: far under 4.5.
    EXPECT_LT(Contrast(Vec3(0.0f, 0.56f, 0.42f), Vec3(0.7f, 0.62f, 0.55f)), HudPalette::kLeastContrast);
    EXPECT_EQ(HudPalette::Over(Vec4(1, 1, 1, 0.25f), Vec3(0.0f)), Vec3(0.25f));
}

TEST(HudPalette, EverySideReadsOnTheRim) {
    for (int team = 0; team < kTeamCount; ++team) {
        SCOPED_TRACE(TeamName(team));
        EXPECT_GE(Contrast(Vec3(HudPalette::TeamColor(team)), Vec3(HudPalette::kRim)),
                  HudPalette::kLeastContrast);
    }
    for (const Vec4 c : {HudPalette::kText, HudPalette::kAccent, HudPalette::kReadout, HudPalette::kWarning,
                         HudPalette::kLock})
        EXPECT_GE(Contrast(Vec3(c), Vec3(HudPalette::kRim)), HudPalette::kLeastContrast);
}

class HudLabels : public WorldTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(HudLabels, EveryLabelAndButtonReadsOverEveryBackground) {
    RegisterScenes();
    for (const bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        Input::Virtual().mousePresent = !touch;
        Screen::SetSize(1280, 720);
        ASSERT_TRUE(world().LoadSceneNow(GetParam()));
        Frames(30);
        Gui::BeginPass();
        world().GuiPass();
        int labels = 0;
        for (GameObject* o : world().LiveObjects()) {
            if (o->IsPrototype()) continue;
            if (const UiLabel* l = o->GetComponent<UiLabel>()) {
                ++labels;
                EXPECT_GE(HudPalette::WorstContrast(*l), HudPalette::kLeastContrast)
                    << o->Name() << " \"" << l->Text() << "\"";
            }
            if (const UiButton* b = o->GetComponent<UiButton>(); b && b->drawn && !b->label.empty()) {
                for (const HudPalette::Background& bg : HudPalette::Backgrounds())
                    EXPECT_GE(Contrast(Vec3(b->textColor), HudPalette::Over(b->color, bg.color)),
                              HudPalette::kLeastContrast)
                        << o->Name() << " over " << bg.what;
            }
        }
        EXPECT_GT(labels, 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Battles, HudLabels, ::testing::Values("MainGame", "OrbitalPlatform"));

}  // namespace
}  // namespace qd::test
