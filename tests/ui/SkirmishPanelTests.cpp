// The main menu's Skirmish panel: the stored choice fills it (a damaged one says so), every change is
// stored and saved at once, the allies offered follow the teams, a "random" seed is drawn afresh and
// shown at the start, the panel starts the skirmish and the day's battle, and the day's mark on the
// main panel shows until today's battle is flown. On screen at a desktop's and a phone's size
// (QUADRANT_SKIRMISH_SHOTS=FOLDER keeps the pictures).
#include <cstdlib>
#include <string>

#include "OffscreenSupport.h"
#include "TestSupport.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/gui/Ui.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"
#include "ui/SkirmishPanel.h"
#include "world/Skirmish.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// Returns the first panel on a live object that is not a prototype, or null when there is none.
// Call it again after each load of the menu, since a pointer from before belongs to the scene that
// was left.
SkirmishPanel* FindPanel() {
    for (GameObject* o : World::Get().LiveObjects()) {
        // A prototype yields null here, so the loop passes over it as it does over an object
        // without the component.
        if (SkirmishPanel* p = o->IsPrototype() ? nullptr : o->GetComponent<SkirmishPanel>()) return p;
    }
    return nullptr;
}

// An empty reference counts as not active, so a false answer does not show that the object exists.
// Hidden parents count too, since the whole hierarchy is asked.
bool Active(const ObjectRef& o) {
    return o.Get() && o->ActiveInHierarchy();
}
// The same question for a reference to a component, answered by the object that carries it.
template <class T>
bool Active(const Ref<T>& c) {
    return c.Get() && c->Object().ActiveInHierarchy();
}

class SkirmishMenu : public WorldTest {
  protected:
    // Loads the real main menu and returns its panel, still closed. Settings that the panel should
    // start from are stored before this call.
    SkirmishPanel& Menu() {
        RegisterScenes();
        EXPECT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
        Frames(2);
        SkirmishPanel* p = FindPanel();
        EXPECT_NE(p, nullptr);
        return *p;
    }
};

TEST_F(SkirmishMenu, TheStoredChoiceFillsThePanelAndEveryChangeIsSavedAtOnce) {
    Settings::SetInt(Keys::SkirmishArena, 1);
    Settings::SetInt(Keys::SkirmishTeams, 3);
    // The stored 2 stands for the second toggle alone: the checks below want toggle 0 off and
    // toggle 1 on.
    Settings::SetInt(Keys::SkirmishAllies, 2);
    Settings::SetInt(Keys::SkirmishUnitCap, 9);
    Settings::SetInt(Keys::SkirmishDensity, 0);
    Settings::SetInt(Keys::SkirmishSeed, 4242);
    Settings::SetInt(Keys::SkirmishRandomSeed, 0);
    SkirmishPanel& p = Menu();
    // Taken after the menu has loaded and before the panel opens, so only saves made by filling
    // the panel would show in the comparison below.
    const int saves = Settings::SaveCount();
    EXPECT_FALSE(Active(p.panel));
    p.Open();
    EXPECT_TRUE(Active(p.panel));
    EXPECT_FALSE(Active(p.mainMenu));
    EXPECT_EQ(p.arenaButton->label, "Orbital Platform");
    EXPECT_EQ(p.teamsSlider->Value(), 3.0f);
    EXPECT_EQ(p.unitCapText->text, "9");
    EXPECT_EQ(p.densityText->text, "None");
    EXPECT_FALSE(p.allyToggles[0]->IsOn());
    EXPECT_TRUE(p.allyToggles[1]->IsOn());
    EXPECT_FALSE(p.allyToggles[2]->Object().ActiveSelf());  // no fourth team to ally with
    EXPECT_EQ(p.seedField->Text(), "4242");
    EXPECT_EQ(Settings::SaveCount(), saves) << "filling the panel writes nothing";

    // A fourth team brings a third possible ally, so the last toggle must appear in the same step
    // as the value is stored.
    p.teamsSlider->SetValue(4.0f);
    EXPECT_EQ(StoredInt(Keys::SkirmishTeams), 4);
    EXPECT_TRUE(p.allyToggles[2]->Object().ActiveSelf());
    EXPECT_GT(Settings::SaveCount(), saves);
    // The stored arena was 1, so one click brings the choice round to 0.
    p.OnArenaClick();
    EXPECT_EQ(StoredInt(Keys::SkirmishArena), 0);
    p.seedField->SetText("77");
    EXPECT_EQ(StoredInt(Keys::SkirmishSeed), 77);
    // Text that is not a number leaves the last good seed, 77, in the store and only changes the
    // message.
    p.seedField->SetText("seventy");
    EXPECT_EQ(StoredInt(Keys::SkirmishSeed), 77);
    EXPECT_NE(p.message->text.find("whole number"), std::string::npos);
    // Toggle 1 is still on from the stored choice, so with these two all three other sides of a
    // four-team battle are allies and nobody is left to fight.
    p.allyToggles[0]->SetIsOn(true);
    p.allyToggles[2]->SetIsOn(true);  // every other side beside the player
    EXPECT_NE(p.message->text.find("no enemy"), std::string::npos);
    p.Back();
    EXPECT_TRUE(Active(p.mainMenu));
}

TEST_F(SkirmishMenu, ADamagedChoiceOpensAsItsPlayableFormSayingWhy) {
    // With two teams there is only one other side, and the stored 1 makes it an ally. The panel
    // must open with that toggle off and give the reason, while the stored value stays as it was.
    Settings::SetInt(Keys::SkirmishTeams, 2);
    Settings::SetInt(Keys::SkirmishAllies, 1);
    SkirmishPanel& p = Menu();
    p.Open();
    EXPECT_FALSE(p.allyToggles[0]->IsOn());
    EXPECT_NE(p.message->text.find("no enemy"), std::string::npos);
    EXPECT_EQ(StoredInt(Keys::SkirmishAllies), 1) << "nothing stored until the player changes it";
}

TEST_F(SkirmishMenu, ARandomSeedIsDrawnAtTheStartShownAndKept) {
    SkirmishPanel& p = Menu();
    p.Open();
    ASSERT_TRUE(p.randomSeedToggle->IsOn());  // the default
    p.StartSkirmish();
    // The seed is read straight after the call, while the menu is still the running scene: it has
    // to be stored and shown before the battle loads, which happens within the frames below.
    const int seed = StoredInt(Keys::SkirmishSeed);
    EXPECT_EQ(p.seedField->Text(), std::to_string(seed));
    EXPECT_TRUE(Active(p.loadingScreen));
    Frames(3);
    EXPECT_EQ(world().ActiveScene(), Scenes::Skirmish);
    // Again from the menu: another seed.
    ASSERT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
    Frames(2);
    // The earlier reference belongs to the menu that was left, so the panel is looked up afresh.
    FindPanel()->Open();
    FindPanel()->StartSkirmish();
    EXPECT_NE(StoredInt(Keys::SkirmishSeed), seed);
    // A seed typed in turns "random" off and is the one flown.
    Frames(3);
    ASSERT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
    Frames(2);
    SkirmishPanel& q = *FindPanel();
    q.Open();
    // Setting the text has to switch the random toggle off by itself; were it still on, the start
    // would draw a new seed over 31337.
    q.seedField->SetText("31337");
    EXPECT_FALSE(q.randomSeedToggle->IsOn());
    q.StartSkirmish();
    EXPECT_EQ(StoredInt(Keys::SkirmishSeed), 31337);
}

TEST_F(SkirmishMenu, TheDaysMarkShowsUntilTodaysBattleIsFlown) {
    // The day is written as year, month and day in one number, so 20270104 must be shown as 4 Jan
    // 2027. Fixing it keeps the expected text independent of the real date.
    Settings::SetRunInt(Keys::DailyDate, 20270104);
    SkirmishPanel& p = Menu();
    EXPECT_TRUE(Active(p.dailyMark));
    EXPECT_NE(p.dailyText->text.find("4 Jan 2027"), std::string::npos) << p.dailyText->text;
    EXPECT_NE(p.dailyText->text.find("Asteroid Field, 4 teams"), std::string::npos) << p.dailyText->text;
    EXPECT_FALSE(Active(p.watchDaily));
    p.Open();
    p.StartDaily();
    Frames(3);
    EXPECT_EQ(world().ActiveScene(), Scenes::Daily);
    // What is stored is the day flown, not a yes or no. That is why 20270105 brings the mark back
    // below without anything being cleared.
    EXPECT_EQ(StoredInt(Keys::DailyFlown), 20270104);
    ASSERT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
    Frames(2);
    EXPECT_FALSE(Active(FindPanel()->dailyMark));
    Settings::SetRunInt(Keys::DailyDate, 20270105);  // the next day
    // The menu is loaded again after the date changes, so the mark is judged against the new day.
    ASSERT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
    Frames(2);
    EXPECT_TRUE(Active(FindPanel()->dailyMark));
}

// --- on screen -------------------------------------------------------------------------------------

class SkirmishOnScreen : public OffscreenTest {};

TEST_F(SkirmishOnScreen, TheMenusButtonOpensThePanelAtADesktopsAndAPhonesSize) {
    struct Case {
        int width, height;
        bool touch;
        const char* name;
    };
    // With the variable set the pictures go to that folder, otherwise to the temporary one; either
    // way they are taken and must succeed.
    const char* keep = std::getenv("QUADRANT_SKIRMISH_SHOTS");
    const TempDir dir;
    for (const Case& c :
         {Case{1280, 720, false, "panel-1280x720"}, Case{2340, 1080, true, "panel-2340x1080-touch"}}) {
        Window(c.touch);
        Screen::SetResolution(c.width, c.height, false);
        Window(c.touch).PumpEvents();
        Settings::SetRunInt(Keys::DailyDate, 20270104);
        // The touch case also has the day's battle flown and a best score stored, so the two sizes
        // cover both states of the main panel.
        if (c.touch) {  // today flown, with a best
            Settings::SetInt(Keys::DailyFlown, 20270104);
            Settings::SetInt(Keys::DailyBest, 420);
            Settings::SetInt(Keys::DailyBestDate, 20270104);
        }
        RegisterScenes();
        ASSERT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
        Frames(3);
        const std::string folder = keep ? std::string(keep) : dir.Path();
        std::string error;
        EXPECT_TRUE(Window(c.touch).Screenshot(folder + "/menu-" + std::string(c.name) + ".png", &error))
            << error;
        // The button, top left of the main panel: a real click (or tap) opens the panel.
        const UiRect* button = nullptr;
        for (GameObject* o : world().LiveObjects()) {
            if (o->Name() == "SkirmishButton") button = o->GetComponent<UiRect>();
        }
        ASSERT_NE(button, nullptr);
        // The box measures y from the bottom of the screen and the click from the top, hence the
        // flip. At a height of 720, a box at y 600 that is 40 high has its centre at 620, which
        // becomes 100.
        const UiRect::Box r = button->ScreenBox();
        const int x = static_cast<int>(r.x + r.width / 2),
                  y = static_cast<int>(Screen::Height() - (r.y + r.height / 2));
        if (c.touch) {
            // The finger's position is given on a kWidth by kHeight scale, so the point is
            // converted from the screen's size: x 1170 of 2340 becomes half of kWidth.
            PushFinger(SDL_FINGERDOWN, 1, static_cast<float>(x) * kWidth / Screen::Width(),
                       static_cast<float>(y) * kHeight / Screen::Height());
            // A frame between down and up lets the touch be seen as held before it is released.
            Frame();
            PushFinger(SDL_FINGERUP, 1, static_cast<float>(x) * kWidth / Screen::Width(),
                       static_cast<float>(y) * kHeight / Screen::Height());
            Frames(3);
        } else {
            Click(x, y);
        }
        SkirmishPanel* p = FindPanel();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Active(p->panel)) << c.name;
        EXPECT_TRUE(Window(c.touch).Screenshot(folder + "/" + std::string(c.name) + ".png", &error)) << error;
        world().Reset();
    }
    // Puts back the mouse window and the usual size, which later tests on the same window would
    // otherwise not find.
    Window(false);
    Screen::SetResolution(kWidth, kHeight, false);
    Frame();
}

}  // namespace
}  // namespace qd::test
