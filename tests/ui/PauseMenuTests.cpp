// The pause panel in a real battle: Restart and Settings beside Resume and Main Menu, the settings
// that can change mid-match, and the back keys (the Escape that pauses does not resume; the next one,
// or the pad's B, does; from the settings they come back to the pause panel). The end screen keeps
// its own buttons.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "controls/KeysFile.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/gui/Ui.h"
#include "platform/input/Input.h"
#include "platform/input/KeyBindings.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"
#include "ui/PauseMenu.h"
#include "ui/UserInterface.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

class PauseMenuTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        DataFolder::SetPath(dir.Path());
        Screen::SetSize(1280, 720);
        RegisterScenes();
        ASSERT_TRUE(world().LoadSceneNow(Scenes::MainGame));
        Frame();
        Find();
    }
    void Find() {
        GameObject* o = world().FindWithTag(Tags::UserInterface);
        ASSERT_NE(o, nullptr);
        hud = o->GetComponent<UserInterface>();
        pause = o->GetComponent<PauseMenu>();
        ASSERT_NE(pause, nullptr);
    }
    void Frame() {
        world().Step(1.0f / 60.0f);
        Input::BeginFrame();
    }
    // A frame in which Escape went down (a back key and the pause press at once, as the window
    // reports it), or the pad's B.
    void Escape() {
        Input::Virtual().escapeDown = Input::Virtual().backKeyDown = true;
        Frame();
    }
    void PadB() {
        Input::Virtual().padBackDown = true;
        Frame();
    }
    bool Paused() { return world().TimeScale() == 0.0f && hud->pauseMenu->ActiveSelf(); }
    bool Playing() { return world().TimeScale() == 1.0f && !hud->pauseMenu->ActiveSelf(); }
    UiButton* Named(GameObject* under, const char* name) {
        for (GameObject* o : world().LiveObjects()) {
            if (o->Name() != name) continue;
            for (GameObject* p = o; p; p = p->Parent()) {
                if (p == under) return o->GetComponent<UiButton>();
            }
        }
        return nullptr;
    }

    TempDir dir;
    UserInterface* hud = nullptr;
    PauseMenu* pause = nullptr;
};

TEST_F(PauseMenuTest, TheEscapeThatPausesDoesNotResumeTheNextOneDoes) {
    Escape();
    EXPECT_TRUE(Paused());
    Frame();
    EXPECT_TRUE(Paused());
    Escape();
    EXPECT_TRUE(Playing());
    Frame();
    EXPECT_TRUE(Playing()) << "and nothing pauses it again";

    // A pause from the screen's button (a touch's click runs before the frame's updates) with a
    // back key in the same frame: the panel stays up.
    hud->PauseButtonClick();
    PadB();
    EXPECT_TRUE(Paused());
}

TEST_F(PauseMenuTest, ThePadsBResumesButNeverPauses) {
    PadB();
    EXPECT_TRUE(Playing());
    Escape();
    ASSERT_TRUE(Paused());
    PadB();
    EXPECT_TRUE(Playing());
}

TEST_F(PauseMenuTest, ThePausePanelOffersRestartAndSettingsInsideItself) {
    Escape();
    GameObject* panel = hud->pauseMenu.Get();
    UiButton* restart = Named(panel, "RestartButton");
    UiButton* settings = Named(panel, "SettingsButton");
    ASSERT_TRUE(restart && settings);
    EXPECT_TRUE(restart->Object().ActiveInHierarchy());
    // Every button inside the panel, none over another.
    const UiRect::Box p = panel->GetComponent<UiRect>()->ScreenBox();
    std::vector<UiRect::Box> boxes;
    for (const char* name : {"ResumeButton", "RestartButton", "SettingsButton", "ExitButton"}) {
        UiButton* b = Named(panel, name);
        ASSERT_NE(b, nullptr) << name;
        const UiRect::Box box = b->Object().GetComponent<UiRect>()->ScreenBox();
        EXPECT_GE(box.x, p.x) << name;
        EXPECT_LE(box.x + box.width, p.x + p.width) << name;
        EXPECT_GE(box.y, p.y) << name;
        EXPECT_LE(box.y + box.height, p.y + p.height) << name;
        for (const UiRect::Box& o : boxes) {
            EXPECT_TRUE(box.x + box.width <= o.x + 0.5f || o.x + o.width <= box.x + 0.5f ||
                        box.y + box.height <= o.y + 0.5f || o.y + o.height <= box.y + 0.5f)
                << name << " " << box.x << "," << box.y << " " << box.width << "x" << box.height << " / "
                << o.x << "," << o.y << " " << o.width << "x" << o.height;
        }
        boxes.push_back(box);
    }
    const UiRect::Box text = hud->pauseSubText->Object().GetComponent<UiRect>()->ScreenBox();
    EXPECT_GE(text.y, boxes[0].y + boxes[0].height - 0.5f) << "the score lines stay clear of Resume";
}

TEST_F(PauseMenuTest, SettingsOpenOverThePauseChangeAtOnceAndGoBackToIt) {
    Settings::SetFloat(Keys::HudScale, 1.0f);
    Escape();
    Named(hud->pauseMenu.Get(), "SettingsButton")->Click();
    GameObject* settings = pause->settingsPanel.Get();
    EXPECT_TRUE(settings->ActiveSelf());
    EXPECT_FALSE(hud->pauseMenu->ActiveSelf());
    EXPECT_EQ(world().TimeScale(), 0.0f);
    EXPECT_EQ(pause->sensitivitySlider->Value(), 0.5f) << "filled from the stored settings";
    const int saves = Settings::SaveCount();
    Frame();
    EXPECT_EQ(Settings::SaveCount(), saves) << "filling writes nothing";

    pause->sensitivitySlider->SetValue(1.0f);
    EXPECT_EQ(StoredFloat(Keys::Sensitivity), 1.0f);
    pause->hudScaleSlider->SetValue(1.25f);
    EXPECT_EQ(StoredFloat(Keys::HudScale), 1.25f);
    EXPECT_FLOAT_EQ(Screen::UiZoom(), 1.25f) << "the HUD's size changes at once";
    pause->trailToggle->SetIsOn(false);
    EXPECT_EQ(StoredInt(Keys::ShowTrails), 0);
    pause->invertToggle->SetIsOn(true);
    EXPECT_TRUE(KeyBindings::Current().invertMouseY);
    EXPECT_TRUE(KeysFile::Read(KeysFile::Path()).invertMouseY);

    Escape();  // back to the pause panel, still paused
    EXPECT_FALSE(settings->ActiveSelf());
    EXPECT_TRUE(Paused());
    Named(hud->pauseMenu.Get(), "SettingsButton")->Click();
    Named(settings, "BackButton")->Click();
    EXPECT_TRUE(Paused());
    Escape();
    EXPECT_TRUE(Playing());
}

TEST_F(PauseMenuTest, RestartStartsTheBattleAgainAtNormalSpeed) {
    hud->UpdateScore(120);
    Escape();
    Named(hud->pauseMenu.Get(), "RestartButton")->Click();
    Frame();
    Frame();
    EXPECT_EQ(world().ActiveScene(), Scenes::MainGame);
    EXPECT_EQ(world().TimeScale(), 1.0f);
    Find();
    EXPECT_EQ(hud->match->playerScore, 0);
    EXPECT_FALSE(hud->pauseMenu->ActiveSelf());
}

TEST_F(PauseMenuTest, TheEndScreenKeepsItsButtonsAndABackKeyLeavesItUp) {
    hud->EndGame(false);
    GameObject* panel = hud->pauseMenu.Get();
    EXPECT_FALSE(Named(panel, "RestartButton")->Object().ActiveInHierarchy());
    EXPECT_FALSE(Named(panel, "SettingsButton")->Object().ActiveInHierarchy());
    Escape();
    PadB();
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(world().TimeScale(), 0.0f);
}

}  // namespace
}  // namespace qd::test
