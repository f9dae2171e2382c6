// The main menu: panels, loading the settings controls without writing, storing every change at once,
// the resolution table and window mode, the battle and exit buttons, the cheat phrases, and the
// menu scene's wiring.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "controls/ConfigureControls.h"
#include "controls/ConfigureKeys.h"
#include "platform/core/Screen.h"
#include "platform/core/World.h"
#include "platform/gui/Ui.h"
#include "platform/input/Input.h"
#include "platform/input/KeyBindings.h"
#include "platform/render/Render.h"
#include "platform/storage/Storage.h"
#include "scenes/Scenes.h"
#include "ui/FlightSettings.h"
#include "ui/MainMenu.h"
#include "ui/UserInterface.h"
#include "world/Vocabulary.h"

namespace qd {
void BuildMainMenu();
}

namespace qd::test {
namespace {

// A bare menu: the controller object with MainMenu and ConfigureControls, its six panels and every
// settings control bound to its handler, as a scene would set them up.
struct MenuRig {
    // Plain pointers to objects that the world creates; the rig has no destructor and frees none
    // of them. After a world().Reset() a test calls Open again and uses the new rig, not the old
    // pointers.
    GameObject* object = nullptr;
    MainMenu* menu = nullptr;
    ConfigureControls* controls = nullptr;
    GameObject *mainPanel, *settingsPanel, *graphicsPanel, *cheatPanel, *gamepadPanel, *loadingPanel;
    UiSlider *sensitivity, *unitCap, *difficulty, *volume;
    UiToggle *explosions, *shotHits, *lowQuality, *trails, *windowed;
    UiLabel *unitCapText, *difficultyText, *highScoreText, *volumeText, *recordDetailsText;
    UiDropdown* resolution;
    UiInputField* cheat;
    UiLabel* cheatMessage;

    // The constructor runs no frame, so all references and handlers are in place before the menu
    // takes its first step. The menu fills its controls from the store in that step, and a
    // reference set later would miss it.
    MenuRig() {
        World& w = World::Get();
        object = w.Create("Menu");
        menu = &object->AddComponent<MainMenu>();
        controls = &object->AddComponent<ConfigureControls>();
        // The handlers below hold this Ref by copy and look the menu up on each call, so a control
        // changed after the menu has gone does nothing.
        Ref<MainMenu> m(menu);
        // Puts the new panel into the menu's own reference field and also returns the pointer, so
        // the rig and the menu look at the same object under two names.
        auto panel = [&](const char* name, ObjectRef& field) {
            GameObject* p = w.Create(name);
            field = p;
            return p;
        };
        mainPanel = panel("Main", menu->mainMenu);
        settingsPanel = panel("Settings", menu->settingsMenu);
        graphicsPanel = panel("Graphics", menu->graphicsMenu);
        cheatPanel = panel("Cheats", menu->cheatMenu);
        gamepadPanel = panel("Gamepad", menu->gamepadMenu);
        loadingPanel = panel("Loading", menu->loadingScreen);

        // The handler arrives as a pointer to a member function, so one lambda serves every
        // slider. The limits are set before the handler, so setting up the range cannot call into
        // the menu.
        auto slider = [&](float lo, float hi, bool whole, void (MainMenu::*handler)()) {
            auto& s = w.Create("Slider", settingsPanel)->AddComponent<UiSlider>();
            s.minValue = lo;
            s.maxValue = hi;
            s.wholeNumbers = whole;
            s.onValueChanged = [m, handler] {
                if (MainMenu* mm = m.Get()) (mm->*handler)();
            };
            return &s;
        };
        // The toggles differ only in the handler they call. The handler takes no argument, so the
        // menu has to read the new state from the toggle itself.
        auto toggle = [&](void (MainMenu::*handler)()) {
            auto& t = w.Create("Toggle", settingsPanel)->AddComponent<UiToggle>();
            t.onValueChanged = [m, handler] {
                if (MainMenu* mm = m.Get()) (mm->*handler)();
            };
            return &t;
        };
        // Each call makes a new label. The tests read its text directly, so neither its parent nor
        // its place on the screen matters here.
        auto label = [&] { return &w.Create("Label", settingsPanel)->AddComponent<UiLabel>(); };

        // The unit cap slider takes fractions, which UnitCapStoresTheWholePartAndLabelsTheValue
        // needs in order to set 7.9; only the difficulty is held to whole numbers. Volume runs
        // from 0 to 1 and is shown as a percentage.
        sensitivity = slider(0.1f, 2.0f, false, &MainMenu::OnSensitivityChange);
        unitCap = slider(1.0f, 20.0f, false, &MainMenu::OnUnitCapChange);
        difficulty = slider(0.0f, 5.0f, true, &MainMenu::OnDifficultyChange);
        volume = slider(0.0f, 1.0f, false, &MainMenu::OnVolumeChange);
        explosions = toggle(&MainMenu::OnExplosionChange);
        shotHits = toggle(&MainMenu::OnShotHitChange);
        lowQuality = toggle(&MainMenu::OnExplosionQualityChange);
        trails = toggle(&MainMenu::OnTrailShowChange);
        windowed = toggle(&MainMenu::CheckBoxChanged);
        unitCapText = label();
        difficultyText = label();
        highScoreText = label();
        recordDetailsText = label();
        volumeText = label();
        resolution = &w.Create("Resolution", graphicsPanel)->AddComponent<UiDropdown>();
        // The rows come from the same function that the row test checks, in table order, so row 0
        // is 640 × 480 and row 6 is 1440 × 900. The row number is also the value kept in the
        // store.
        for (int i = 0; i < 7; ++i)
            resolution->options.push_back(MainMenu::ResolutionText(i));
        resolution->onValueChanged = [m] {
            if (MainMenu* mm = m.Get()) mm->DropDownChanged();
        };
        cheat = &w.Create("CheatInput", cheatPanel)->AddComponent<UiInputField>();
        cheatMessage = label();

        // Hands the widgets to the menu. The exit question, the keyboard panel and the replays
        // panel stay unset, so the menu must start without them; the test of the exit question
        // adds its own panel.
        menu->sensitivitySlider = sensitivity;
        menu->unitCap = unitCap;
        menu->difficulty = difficulty;
        menu->volumeSlider = volume;
        menu->explosionToggle = explosions;
        menu->shotHitToggle = shotHits;
        menu->lowQualityExplosions = lowQuality;
        menu->showShotTrails = trails;
        menu->windowedToggle = windowed;
        menu->unitCapText = unitCapText;
        menu->difficultyText = difficultyText;
        menu->highScoreText = highScoreText;
        menu->recordDetailsText = recordDetailsText;
        menu->volumeText = volumeText;
        menu->resolutionDropDown = resolution;
        menu->cheatInput = cheat;
        menu->cheatMessage = cheatMessage;
    }
};

// Opens the bare menu on demand, not in SetUp, so that a test can first store settings, attach a
// pad or resize the screen.
class MenuTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The last request is global and would otherwise carry over from the test before, making a
        // check for a pending request pass or fail by the order of the tests.
        Screen::LastRequest() = {};
        DataFolder::SetPath(dir.Path());
        // Both battles are replaced by scenes with a single object, so starting one is quick and
        // shows only in the name of the active scene. RoundTripThroughARealBattle registers the
        // full scenes over these.
        World::RegisterScene(std::string(Scenes::MainGame), [] { World::Get().Create("MainGameWorld"); });
        World::RegisterScene(std::string(Scenes::OrbitalPlatform),
                             [] { World::Get().Create("OrbitalWorld"); });
    }
    // Builds the rig and runs its creation step.
    MenuRig& Open() {
        // Replacing the rig leaves the objects of the previous one in the world, so a test that
        // opens the menu more than once resets the world first.
        rig = std::make_unique<MenuRig>();
        world().FlushLoads();
        Frames(1);
        return *rig;
    }
    // Reads each panel's own flag, not whether its parents are shown. Comparing the whole row at
    // once catches a panel left open as well as one that failed to open.
    std::vector<bool> Panels() {
        return {rig->mainPanel->ActiveSelf(),     rig->settingsPanel->ActiveSelf(),
                rig->graphicsPanel->ActiveSelf(), rig->cheatPanel->ActiveSelf(),
                rig->gamepadPanel->ActiveSelf(),  rig->loadingPanel->ActiveSelf()};
    }
    // The fixture object is made anew for each test, so each one starts with its own folder for
    // bindings and settings files.
    TempDir dir;
    std::unique_ptr<MenuRig> rig;
};

// Panels in the order main, settings, graphics, cheats, gamepad, loading.
using Shown = std::vector<bool>;

// --- loading -------------------------------------------------------------------------------------------

TEST_F(MenuTest, EmptyStoreShowsTheDefaultsAndWritesNothing) {
    // Taken before the menu opens, so that any save made while the controls are being filled shows
    // in the comparison below.
    const int saves = Settings::SaveCount();
    MenuRig& r = Open();
    EXPECT_EQ(Panels(), Shown({true, false, false, false, false, false}));
    EXPECT_FLOAT_EQ(r.sensitivity->Value(), 0.5f);
    EXPECT_EQ(r.unitCap->Value(), 5.0f);
    EXPECT_EQ(r.unitCapText->Text(), "5");
    EXPECT_EQ(r.difficulty->Value(), 1.0f);
    EXPECT_EQ(r.difficultyText->Text(), "Easy");
    EXPECT_TRUE(r.explosions->IsOn());
    EXPECT_TRUE(r.shotHits->IsOn());
    EXPECT_FALSE(r.lowQuality->IsOn());
    EXPECT_TRUE(r.trails->IsOn());
    EXPECT_FALSE(r.windowed->IsOn());
    EXPECT_FLOAT_EQ(r.volume->Value(), 0.8f);
    EXPECT_EQ(r.volumeText->Text(), "80%");
    EXPECT_EQ(r.highScoreText->Text(), "High Score: ---");
    // Filling the controls has ended by the first frame; from here on a changed control counts as
    // the player's choice and is stored.
    EXPECT_FALSE(r.menu->SettingUp());

    // Two separate proofs: no save took place, and no known key came into being, so the values
    // shown above are defaults and not something the menu stored.
    EXPECT_EQ(Settings::SaveCount(), saves);
    for (const SettingKey& k : kSettingKeys)
        EXPECT_FALSE(Settings::HasKey(k.key)) << k.key;
    EXPECT_FALSE(Screen::LastRequest().pending) << "no resolution chosen yet, none applied";
}

// A stored value the menu cannot show exactly is displayed as the nearest sensible thing but left
// alone in the store, so merely opening the menu never alters a player's settings.
TEST_F(MenuTest, OddStoredValuesShowAndStayAsTheyAre) {
    struct Case {
        int useExplosions, difficulty, highScore;
        bool explosionsOn;
        const char* difficultyName;
        const char* highScoreLabel;
    };
    // A toggle is on for a stored 1 and for nothing else: 2, 0 and -1 all show as off. Difficulty
    // 2 reads Normal, while 3, 5 and even 0 read Hard. A high score of 0 or below shows as dashes.
    const Case cases[] = {
        {1, 2, 1, true, "Normal", "High Score: 1"},
        {2, 3, 0, false, "Hard", "High Score: ---"},
        {0, 0, -5, false, "Hard", "High Score: ---"},
        {-1, 5, 4500, false, "Hard", "High Score: 4500"},
    };
    for (const Case& c : cases) {
        // Both the world and the store start empty for each case; otherwise the menu and the
        // values of the case before would still be there.
        world().Reset();
        Settings::Clear();
        Settings::SetInt(Keys::UseExplosions, c.useExplosions);
        Settings::SetInt(Keys::Difficulty, c.difficulty);
        Settings::SetInt(Keys::HighScore, c.highScore);
        Settings::SetInt(Keys::ShotHits, 7);
        Settings::SetFloat(Keys::Sensitivity, 1.25f);
        // Taken after the values above are stored, so the later comparison measures the loading
        // alone.
        const int saves = Settings::SaveCount();
        MenuRig& r = Open();
        SCOPED_TRACE(c.highScoreLabel);
        EXPECT_EQ(r.explosions->IsOn(), c.explosionsOn);
        EXPECT_FALSE(r.shotHits->IsOn());
        EXPECT_EQ(r.difficultyText->Text(), c.difficultyName);
        EXPECT_EQ(r.highScoreText->Text(), c.highScoreLabel);
        EXPECT_FLOAT_EQ(r.sensitivity->Value(), 1.25f);
        // Loading changed the controls but wrote nothing back.
        EXPECT_EQ(Settings::SaveCount(), saves);
        // The fallback of -99 appears in no case, so a key that had been removed would fail here
        // and not pass as unchanged.
        EXPECT_EQ(Settings::GetInt(Keys::UseExplosions, -99), c.useExplosions);
        EXPECT_EQ(Settings::GetInt(Keys::ShotHits, -99), 7);
        EXPECT_EQ(Settings::GetInt(Keys::Difficulty, -99), c.difficulty);
    }
}

// The stored 2 shows as off, so switching on is a real change and writes 1, and switching off
// again writes 0. Until then the 2 stays.
TEST_F(MenuTest, OddToggleValueIsReplacedOnlyWhenTheToggleIsOperated) {
    Settings::SetInt(Keys::UseExplosions, 2);
    MenuRig& r = Open();
    EXPECT_EQ(Settings::GetInt(Keys::UseExplosions, 0), 2);
    r.explosions->SetIsOn(true);
    EXPECT_EQ(Settings::GetInt(Keys::UseExplosions, 0), 1);
    r.explosions->SetIsOn(false);
    EXPECT_EQ(Settings::GetInt(Keys::UseExplosions, 0), 0);
}

// --- settings handlers ---------------------------------------------------------------------------------

TEST_F(MenuTest, EveryToggleStoresOneOrZeroAndSaves) {
    MenuRig& r = Open();
    struct Case {
        UiToggle* toggle;
        std::string_view key;
    };
    // The windowed toggle is left out, because it also asks for a new screen mode and has tests of
    // its own.
    const Case cases[] = {
        {r.explosions, Keys::UseExplosions},
        {r.shotHits, Keys::ShotHits},
        {r.lowQuality, Keys::LowQualityExplosions},
        {r.trails, Keys::ShowTrails},
    };
    for (const Case& c : cases) {
        // Two flips cover both values whatever the toggle starts at: explosions start on and store
        // 0 then 1, low quality starts off and stores 1 then 0. Each flip must save exactly once.
        for (int flip = 0; flip < 2; ++flip) {
            const int saves = Settings::SaveCount();
            c.toggle->SetIsOn(!c.toggle->IsOn());
            EXPECT_EQ(Settings::GetInt(c.key, -1), c.toggle->IsOn() ? 1 : 0) << c.key;
            EXPECT_EQ(Settings::SaveCount(), saves + 1) << c.key;
        }
    }
}

TEST_F(MenuTest, SlidersStoreTheirValueAndSave) {
    MenuRig& r = Open();
    // A running count: each checked change raises it by one before comparing. It is not followed
    // past the first difficulty change, so a check added further down needs a fresh count.
    int saves = Settings::SaveCount();
    r.sensitivity->SetValue(1.3f);
    EXPECT_FLOAT_EQ(Settings::GetFloat(Keys::Sensitivity, 0.0f), 1.3f);
    EXPECT_EQ(Settings::SaveCount(), ++saves);

    // The slider holds a float, but the setting is read back as a whole number, and the label
    // shows the name of the level in place of the number.
    r.difficulty->SetValue(2.0f);
    EXPECT_EQ(Settings::GetInt(Keys::Difficulty, 0), 2);
    EXPECT_EQ(r.difficultyText->Text(), "Normal");
    EXPECT_EQ(Settings::SaveCount(), ++saves);
    r.difficulty->SetValue(3.0f);
    EXPECT_EQ(r.difficultyText->Text(), "Hard");

    // 0.35 has no exact float value, so a percentage that was cut off instead of rounded could
    // come out as 34%.
    r.volume->SetValue(0.35f);
    EXPECT_FLOAT_EQ(Settings::GetFloat(Keys::Volume, 0.0f), 0.35f);
    EXPECT_EQ(r.volumeText->Text(), "35%");
}

TEST_F(MenuTest, UnitCapStoresTheWholePartAndLabelsTheValue) {
    MenuRig& r = Open();
    struct Case {
        float value;
        int stored;
        const char* label;
    };
    // The stored cap is cut, not rounded: 7.9 is kept as 7 while the label still says 7.9. Going
    // from 7.9 to 7.0 leaves the stored 7 as it was, yet it must still save once. Whole values are
    // labelled without a decimal part.
    const Case cases[] = {{7.9f, 7, "7.9"}, {7.0f, 7, "7"}, {12.0f, 12, "12"}, {1.5f, 1, "1.5"}};
    for (const Case& c : cases) {
        const int saves = Settings::SaveCount();
        r.unitCap->SetValue(c.value);
        EXPECT_EQ(Settings::GetInt(Keys::UnitCap, 0), c.stored) << c.label;
        EXPECT_EQ(r.unitCapText->Text(), c.label);
        EXPECT_EQ(Settings::SaveCount(), saves + 1);
    }
}

// --- resolution and window mode --------------------------------------------------------------------------

TEST_F(MenuTest, ResolutionRowsAreInTableOrder) {
    // The store keeps the row number, not the size, so moving a row would silently turn a player's
    // stored choice into another resolution. A new size belongs at the end.
    const char* texts[] = {"640 × 480",  "800 × 600",   "1280 × 720", "1024 × 768",
                           "1600 × 900", "1920 × 1028", "1440 × 900"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(MainMenu::ResolutionText(i), texts[i]);
}

TEST_F(MenuTest, ChoosingARowRequestsItsSizeFullScreenAndStoresIt) {
    if (Screen::FixedWindow()) GTEST_SKIP() << "the window's size is not the player's to choose here";
    MenuRig& r = Open();
    struct Case {
        int row, width, height;
    };
    // The rows are taken out of order and none repeats the one before it, so each SetValue is a
    // change that reaches the handler.
    const Case cases[] = {{5, 1920, 1028}, {3, 1024, 768}, {6, 1440, 900}, {0, 640, 480}};
    for (const Case& c : cases) {
        const int saves = Settings::SaveCount();
        r.resolution->SetValue(c.row);
        const Screen::ResolutionRequest req = Screen::LastRequest();
        EXPECT_TRUE(req.pending);
        EXPECT_EQ(req.width, c.width);
        EXPECT_EQ(req.height, c.height);
        // The windowed toggle has not been touched and is off by default, so a chosen size asks
        // for full screen.
        EXPECT_TRUE(req.fullScreen);
        EXPECT_EQ(Settings::GetInt(Keys::Resolution, -1), c.row);
        EXPECT_EQ(Settings::SaveCount(), saves + 1);
    }
}

TEST_F(MenuTest, WindowedToggleSelectsWindowedMode) {
    if (Screen::FixedWindow()) GTEST_SKIP() << "the window's size is not the player's to choose here";
    MenuRig& r = Open();
    // Row 1 first shows the full-screen request; row 2 then becomes the chosen size, 1280 × 720,
    // that the toggle below has to ask for again.
    r.resolution->SetValue(1);
    EXPECT_TRUE(Screen::LastRequest().fullScreen);
    r.resolution->SetValue(2);

    // The toggle does two things, storing the mode and repeating the size request, but must still
    // save only once.
    const int saves = Settings::SaveCount();
    r.windowed->SetIsOn(true);
    EXPECT_EQ(Settings::GetInt(Keys::Windowed, -1), 1);
    EXPECT_EQ(Settings::SaveCount(), saves + 1);
    EXPECT_TRUE(r.menu->Windowed());
    // The chosen size again, now in a window.
    EXPECT_EQ(Screen::LastRequest().width, 1280);
    EXPECT_FALSE(Screen::LastRequest().fullScreen);

    // The mode stays in force for later choices: picking row 4 asks for 1600 × 900 in the window,
    // not full screen.
    r.resolution->SetValue(4);
    EXPECT_EQ(Screen::LastRequest().width, 1600);
    EXPECT_FALSE(Screen::LastRequest().fullScreen);

    // Switching back repeats the request at once as full screen, with no need to pick a row again.
    r.windowed->SetIsOn(false);
    EXPECT_EQ(Settings::GetInt(Keys::Windowed, -1), 0);
    EXPECT_TRUE(Screen::LastRequest().fullScreen);
}

TEST_F(MenuTest, WindowedToggleWithoutAChosenResolutionKeepsTheSize) {
    if (Screen::FixedWindow()) GTEST_SKIP() << "the window's size is not the player's to choose here";
    MenuRig& r = Open();
    // 1100 × 700 is in no row of the table, so a request with these numbers can only have come
    // from the present size of the window. It is set after opening, so the toggle must read it at
    // the moment of the click.
    Screen::SetSize(1100, 700);
    r.windowed->SetIsOn(true);
    EXPECT_EQ(Screen::LastRequest().width, 1100);
    EXPECT_EQ(Screen::LastRequest().height, 700);
    EXPECT_FALSE(Screen::LastRequest().fullScreen);
    // Changing the mode is not choosing a size: storing a row here would force that size on the
    // player at the next start.
    EXPECT_FALSE(Settings::HasKey(Keys::Resolution));
    // The screen size outlives the test. Failed EXPECT checks do not end a test, so this line is
    // reached even then.
    Screen::SetSize(1280, 720);
}

TEST_F(MenuTest, WithNothingStoredTheDropDownShowsThePresentSize) {
    // Set before the menu opens, because the row is picked as the controls are filled. 1600 × 900
    // is row 4; it is only shown, neither requested nor stored.
    Screen::SetSize(1600, 900);
    MenuRig& r = Open();
    EXPECT_EQ(r.resolution->Value(), 4);
    EXPECT_FALSE(Screen::LastRequest().pending);
    EXPECT_FALSE(Settings::HasKey(Keys::Resolution));
    Screen::SetSize(1280, 720);
}

TEST_F(MenuTest, StoredResolutionIsRestoredWithoutWriting) {
    if (Screen::FixedWindow()) GTEST_SKIP() << "the window's size is not the player's to choose here";
    struct Case {
        int stored, windowed, row, width;
        bool fullScreen;
    };
    // A stored row outside the table is brought to its nearest end: 9 becomes row 6, 1440 wide,
    // and -3 becomes row 0, 640 wide. The windowed value decides the mode of the request.
    const Case cases[] = {
        {2, 1, 2, 1280, false}, {5, 0, 5, 1920, true}, {9, 0, 6, 1440, true}, {-3, 1, 0, 640, false}};
    for (const Case& c : cases) {
        world().Reset();
        Settings::Clear();
        // Without this, the pending request of the case before would satisfy the check below even
        // if this menu asked for nothing.
        Screen::LastRequest() = {};
        Settings::SetInt(Keys::Resolution, c.stored);
        Settings::SetInt(Keys::Windowed, c.windowed);
        const int saves = Settings::SaveCount();
        MenuRig& r = Open();
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(r.resolution->Value(), c.row);
        EXPECT_EQ(r.windowed->IsOn(), c.windowed == 1);
        // Unlike an empty store, a stored row is applied as the menu starts, without the player
        // touching the drop-down.
        EXPECT_TRUE(Screen::LastRequest().pending);
        EXPECT_EQ(Screen::LastRequest().width, c.width);
        EXPECT_EQ(Screen::LastRequest().fullScreen, c.fullScreen);
        EXPECT_EQ(Settings::SaveCount(), saves);
        // The store still holds 9 or -3, not the row it was brought to.
        EXPECT_EQ(Settings::GetInt(Keys::Resolution, -99), c.stored);
    }
}

// --- navigation ------------------------------------------------------------------------------------------

TEST_F(MenuTest, NavigationChangesOnlyItsOwnPanels) {
    MenuRig& r = Open();
    r.menu->SettingsMenuBtnClick();
    EXPECT_EQ(Panels(), Shown({false, true, false, false, false, false}));
    r.menu->GraphicsMenuClick();
    EXPECT_EQ(Panels(), Shown({false, false, true, false, false, false}));
    r.menu->MainMenuBtnClick();
    EXPECT_EQ(Panels(), Shown({true, false, false, false, false, false}));

    // The cheat strip is the one panel here that opens beside another: the main panel stays shown
    // under it. Opening a full panel then closes both.
    r.menu->EnableCheatMenu();
    EXPECT_EQ(Panels(), Shown({true, false, false, true, false, false}));
    r.menu->SettingsMenuBtnClick();
    EXPECT_EQ(Panels(), Shown({false, true, false, false, false, false})) << "a panel closes the cheats";
    r.menu->MainMenuBtnClick();
    r.menu->GamepadMenuClick();
    EXPECT_EQ(Panels(), Shown({false, false, false, false, true, false}));
    // The gamepad panel has its own way back, since leaving it also ends the configuration and
    // saves the bindings.
    r.menu->MainMenuBtnClickFromGamepad();
    EXPECT_EQ(Panels(), Shown({true, false, false, false, false, false}));
}

TEST_F(MenuTest, GamepadPanelSwitchesTheConfigurationScreen) {
    MenuRig& r = Open();
    // The controls component has an active flag of its own besides the panel's. The two must
    // change together, or it would go on configuring behind a hidden panel.
    EXPECT_FALSE(r.controls->menuActive());
    r.menu->GamepadMenuClick();
    EXPECT_TRUE(r.controls->menuActive());
    r.menu->MainMenuBtnClickFromGamepad();
    EXPECT_FALSE(r.controls->menuActive());
    // No controller attached: leaving the panel writes no file.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(MenuTest, LeavingTheGamepadPanelSavesTheAttachedControllersBindings) {
    // Attached before the menu opens, so the pad is there from the first frame.
    Input::Virtual().joystickNames = {"Test Pad 2"};
    MenuRig& r = Open();
    r.menu->GamepadMenuClick();
    r.menu->MainMenuBtnClickFromGamepad();
    EXPECT_FALSE(r.controls->menuActive());
    // An assertion, because the two checks that follow use this name to find the file.
    ASSERT_FALSE(r.controls->joystickFilename.empty());
    EXPECT_TRUE(DataFolder::Exists(r.controls->joystickFilename));
    // The file holds one line for each control name, so a control added to the list lengthens the
    // file as well.
    EXPECT_EQ(DataFolder::ReadAllLines(r.controls->joystickFilename).size(), std::size(kControlNames));
}

TEST_F(MenuTest, AnUnsavedGamepadFileKeepsThePanelOpenOnce) {
    Input::Virtual().joystickNames = {"Test Pad 2"};
    // The file is named after the pad with its spaces left out, so "Test Pad 2" gives
    // TestPad2.ini. A folder of that name makes the write fail; should the naming rule change,
    // nothing would be in the way and the first click would leave the panel.
    std::filesystem::create_directory(dir.File("TestPad2.ini"));  // in the way of the file
    MenuRig& r = Open();
    r.menu->GamepadMenuClick();
    r.menu->MainMenuBtnClickFromGamepad();
    EXPECT_EQ(Panels(), (Shown{false, false, false, false, true, false})) << "still on the gamepad panel";
    EXPECT_TRUE(r.controls->menuActive());
    // The folder is still there and the save cannot succeed, but the second click leaves all the
    // same, so a player is not trapped on the panel by a file that cannot be written.
    r.menu->MainMenuBtnClickFromGamepad();
    EXPECT_EQ(Panels(), (Shown{true, false, false, false, false, false}));
    EXPECT_FALSE(r.controls->menuActive());
}

TEST_F(MenuTest, SizeFromTheCommandLineIsKeptAtStartButAChoiceApplies) {
    if (Screen::FixedWindow()) GTEST_SKIP() << "the window's size is not the player's to choose here";
    Settings::SetInt(Keys::Resolution, 1);
    // Both the stored row and this flag are set before the menu opens. The flag holds back only
    // the request made at the start; a row picked later is applied and stored as usual.
    Screen::SetSizeFromCommandLine(true);
    MenuRig& r = Open();
    EXPECT_EQ(r.resolution->Value(), 1) << "the stored row is still shown";
    EXPECT_FALSE(Screen::LastRequest().pending) << "but the window keeps the size it was given";
    r.resolution->SetValue(3);
    EXPECT_TRUE(Screen::LastRequest().pending);
    EXPECT_EQ(Screen::LastRequest().width, 1024);
    EXPECT_EQ(Settings::GetInt(Keys::Resolution, -1), 3);
    // The flag is global and would keep later tests from restoring their stored size.
    Screen::SetSizeFromCommandLine(false);
}

// --- battles, exit ---------------------------------------------------------------------------------------

TEST_F(MenuTest, BattleButtonsStartTheirSceneAtNormalSpeed) {
    struct Case {
        void (MainMenu::*click)();
        std::string_view scene;
    };
    const Case cases[] = {{&MainMenu::GameMenuButtonClick, Scenes::MainGame},
                          {&MainMenu::SpaceMenuButtonClick, Scenes::OrbitalPlatform}};
    for (const Case& c : cases) {
        world().Reset();
        MenuRig& r = Open();
        // A battle left while paused can leave time standing still. The click has to set the scale
        // back to 1 itself, before the scene loads, or the battle would start frozen.
        world().SetTimeScale(0.0f);
        // Counted after the menu is open, so only a load caused by the click can change it.
        const uint64_t loads = world().SceneLoadCount();
        (r.menu->*c.click)();
        EXPECT_EQ(world().TimeScale(), 1.0f);
        EXPECT_FALSE(r.mainPanel->ActiveSelf());
        EXPECT_TRUE(r.loadingPanel->ActiveSelf());
        // The next frame is still the menu's, so that the loading screen is drawn; then the battle.
        Frames(1);
        EXPECT_EQ(world().SceneLoadCount(), loads);
        EXPECT_TRUE(r.loadingPanel->ActiveInHierarchy());
        // The second frame after the click is the one that loads the battle; doing it a frame
        // sooner would leave the loading screen undrawn.
        Frames(1);
        EXPECT_EQ(world().ActiveScene(), c.scene);
    }
}

TEST_F(MenuTest, ExitAsksBeforeItQuits) {
    MenuRig& r = Open();
    GameObject* confirm = world().Create("ExitConfirm");
    // The rig leaves this reference empty. It is set after the menu has started, so the click
    // handler must read it when it is used.
    r.menu->exitConfirm = confirm;
    r.menu->ExitButtonClick();
    EXPECT_FALSE(world().QuitRequested()) << "Exit only asks";
    EXPECT_TRUE(confirm->ActiveSelf());
    EXPECT_FALSE(r.mainPanel->ActiveSelf()) << "the question stands in the main panel's place";
    r.menu->ExitCancelClick();
    EXPECT_FALSE(world().QuitRequested());
    EXPECT_FALSE(confirm->ActiveSelf());
    EXPECT_TRUE(r.mainPanel->ActiveSelf());
    // Asking again after a cancel shows that the first answer left the menu in working order, and
    // that only the confirming click requests the quit.
    r.menu->ExitButtonClick();
    r.menu->ExitConfirmClick();
    EXPECT_TRUE(world().QuitRequested());
}

TEST_F(MenuTest, TheRecordSaysHowItWasMadeWhenThatIsKnown) {
    struct Case {
        int highScore, difficulty, unitCap, cheats;
        const char* shown;
    };
    // A record needs a score above 0 and known circumstances. Score 900 with difficulty 3 and cap
    // 5 gives a full line, a cheat value of 1 adds the last part, and a score of 0 shows nothing
    // even though the other values are there.
    const Case cases[] = {
        {900, 3, 5, 0, "High score set on Hard, unit cap 5"},
        {900, 2, 12, 1, "High score set on Normal, unit cap 12, with a cheat on"},
        {900, 0, 0, 0, ""},  // a record kept from before: not known
        {0, 3, 5, 0, ""},    // no record at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        world().Reset();
        Settings::Clear();
        Settings::SetInt(Keys::HighScore, c.highScore);
        Settings::SetInt(Keys::HighScoreDifficulty, c.difficulty);
        Settings::SetInt(Keys::HighScoreUnitCap, c.unitCap);
        Settings::SetInt(Keys::HighScoreCheats, c.cheats);
        MenuRig& r = Open();
        EXPECT_EQ(r.recordDetailsText->Text(), c.shown);
    }
}

// --- cheats ----------------------------------------------------------------------------------------------

TEST_F(MenuTest, CheatPhrasesMatchExactlyAreSavedAtOnceAndSayWhatTheyDid) {
    MenuRig& r = Open();
    struct Case {
        const char* phrase;
        std::string_view key;  // empty: nothing switched on
        const char* message;
    };
    // The match is exact: a different case, or a space before or after, makes a phrase unknown, as
    // does an empty field. Nothing is trimmed or folded before comparing.
    const Case cases[] = {
        {"Clear sky now", Keys::InfiniteAmmo, "Infinite Ammo on"},
        {"Lantern go", Keys::Invulnerability, "Invulnerability on"},
        {"Big Comet", Keys::HighPoweredWeapons, "High Powered Weapons on"},
        {"clear sky now", "", "Unknown phrase"},
        {"Lantern go ", "", "Unknown phrase"},
        {" Big Comet", "", "Unknown phrase"},
        {"BIG COMET", "", "Unknown phrase"},
        {"", "", "Unknown phrase"},
    };
    for (const Case& c : cases) {
        // Cleared for each phrase, so a cheat switched on by an earlier case cannot be taken for
        // this one's work. The count is read after the clearing, which may itself write a pending
        // save.
        Settings::Clear();
        const int saves = Settings::SaveCount();
        r.cheat->SetText(c.phrase);
        r.menu->EnterCheat();
        // All three keys are checked each time: the phrase's own key must be 1 and the others 0,
        // and after an unknown phrase all three must read 0.
        for (std::string_view key : {Keys::InfiniteAmmo, Keys::Invulnerability, Keys::HighPoweredWeapons}) {
            EXPECT_EQ(Settings::GetInt(key, 0), key == c.key ? 1 : 0) << '"' << c.phrase << "\" " << key;
        }
        // An unknown phrase changes nothing and so must not save either.
        EXPECT_EQ(Settings::SaveCount(), saves + (c.key.empty() ? 0 : 1)) << '"' << c.phrase << '"';
        EXPECT_EQ(r.cheat->Text(), c.phrase) << "the field keeps its text";
        EXPECT_EQ(r.cheatMessage->Text(), c.message) << '"' << c.phrase << '"';
    }
}

TEST_F(MenuTest, ClearCheatsStoresZeroForAllAndSaves) {
    MenuRig& r = Open();
    // The second pass starts with no cheat stored at all. Clearing must still write a 0 under each
    // key and save once, not skip the work because nothing was on.
    for (bool anyOn : {true, false}) {
        Settings::Clear();
        if (anyOn) {
            r.cheat->SetText("Lantern go");
            r.menu->EnterCheat();
        }
        const int saves = Settings::SaveCount();
        r.menu->ClearCheats();
        for (std::string_view key : {Keys::InfiniteAmmo, Keys::Invulnerability, Keys::HighPoweredWeapons}) {
            EXPECT_TRUE(Settings::HasKey(key)) << key;
            EXPECT_EQ(Settings::GetInt(key, -1), 0) << key;
        }
        EXPECT_EQ(Settings::SaveCount(), saves + 1);
        EXPECT_EQ(r.cheatMessage->Text(), "Cheats cleared");
    }
}

TEST_F(MenuTest, ACheatEnteredJustBeforeQuittingIsKept) {
    // A real file is needed here, because the test is about what survives outside memory.
    Settings::Open(dir.File("settings.txt"));
    MenuRig& r = Open();
    r.cheat->SetText("Clear sky now");
    r.menu->EnterCheat();
    Settings::Clear();  // what quitting does: the pending save is written first
    // Opened again after the clearing, so the 1 read below can only have come from the file.
    Settings::Open(dir.File("settings.txt"));
    EXPECT_EQ(Settings::GetInt(Keys::InfiniteAmmo, 0), 1);
}

// --- the menu scene --------------------------------------------------------------------------------------

class MenuSceneTest : public MenuTest {
  protected:
    // Registers the real menu scene, loads it and gives it one frame to start. The load is checked
    // with EXPECT because an ASSERT cannot be used in a function that returns a value; a missing
    // menu comes back as null, so each test that uses the pointer asserts it first.
    MainMenu* LoadMenuScene() {
        World::RegisterScene(std::string(Scenes::MainMenu), BuildMainMenu);
        EXPECT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
        Frames(1);
        for (GameObject* o : world().LiveObjects()) {
            if (auto* m = o->GetComponent<MainMenu>()) return m;
        }
        return nullptr;
    }
    // Every object under `root` with a component of type T.
    template <class T>
    static std::vector<T*> All(GameObject* root) {
        // Walks the tree with its own stack, the root included, and does not ask whether an object
        // is active, so the controls of hidden panels are visited too. The last child comes out
        // first; callers must not count on the order.
        std::vector<T*> found;
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            if (T* t = o->GetComponent<T>()) found.push_back(t);
            for (GameObject* c : o->Children())
                stack.push_back(c);
        }
        return found;
    }
    // Gives null when the panel has no such child or the child is not a button. The names used by
    // the tests must therefore match those the scene builder gives its buttons.
    static UiButton* ButtonNamed(GameObject* panel, const char* name) {
        GameObject* o = panel->FindChild(name);
        return o ? o->GetComponent<UiButton>() : nullptr;
    }
};

TEST_F(MenuSceneTest, SettingSlidersSpanTheStoredRangesAndStartAtTheDefaults) {
    MainMenu* m = LoadMenuScene();
    ASSERT_NE(m, nullptr);
    // Pairs each slider with its entry in the settings table, which is the single source for
    // range, kind and default. A range changed in the table has to be changed in the scene too, or
    // this fails.
    const std::pair<const UiSlider*, std::string_view> sliders[] = {
        {m->sensitivitySlider.Get(), Keys::Sensitivity},
        {m->unitCap.Get(), Keys::UnitCap},
        {m->difficulty.Get(), Keys::Difficulty},
        {m->volumeSlider.Get(), Keys::Volume},
    };
    for (const auto& [slider, key] : sliders) {
        ASSERT_NE(slider, nullptr) << key;
        const SettingKey* k = FindSettingKey(key);
        ASSERT_NE(k, nullptr) << key;
        // A value the store would refuse must not be reachable from the menu, nor one it takes hidden.
        EXPECT_EQ(slider->minValue, static_cast<float>(k->minValue)) << key;
        EXPECT_EQ(slider->maxValue, static_cast<float>(k->maxValue)) << key;
        // A setting kept as a whole number needs a slider that moves in whole steps; a float
        // setting needs one that does not.
        EXPECT_EQ(slider->wholeNumbers, !k->isFloat) << key;
        EXPECT_EQ(slider->Value(), k->defaultValue) << key;
    }
}

TEST_F(MenuSceneTest, EveryReferenceIsSetAndLoadingWritesNothing) {
    // Read before the scene is built, so building and filling the controls are both covered.
    const int saves = Settings::SaveCount();
    MainMenu* m = LoadMenuScene();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->mainMenu && m->settingsMenu && m->graphicsMenu && m->cheatMenu && m->gamepadMenu &&
                m->loadingScreen);
    EXPECT_TRUE(m->sensitivitySlider && m->unitCap && m->difficulty && m->volumeSlider);
    EXPECT_TRUE(m->difficultyText && m->unitCapText && m->highScoreText && m->volumeText);
    EXPECT_TRUE(m->explosionToggle && m->shotHitToggle && m->lowQualityExplosions && m->showShotTrails &&
                m->windowedToggle);
    EXPECT_TRUE(m->resolutionDropDown && m->cheatInput && m->displayModeRows);
    EXPECT_TRUE(m->mainMenu->ActiveSelf());
    EXPECT_FALSE(m->settingsMenu->ActiveSelf() || m->graphicsMenu->ActiveSelf() ||
                 m->cheatMenu->ActiveSelf() || m->gamepadMenu->ActiveSelf() ||
                 m->loadingScreen->ActiveSelf());
    EXPECT_EQ(m->unitCapText->Text(), "5");
    EXPECT_EQ(m->difficultyText->Text(), "Easy");
    EXPECT_EQ(Settings::SaveCount(), saves);

    // The size is asserted first, since the loop below indexes the rows without further checks.
    ASSERT_EQ(m->resolutionDropDown->options.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(m->resolutionDropDown->options[static_cast<size_t>(i)], MainMenu::ResolutionText(i));

    // The controls screen lives on the same object as the menu, which is how the other tests find
    // it as well.
    ConfigureControls* c = m->Object().GetComponent<ConfigureControls>();
    ASSERT_NE(c, nullptr);
    // Texts and toggles go by control name, one each, so a control added to the list needs its own
    // row in the scene. No pad is attached, so the screen names none, and the error line starts
    // out empty.
    EXPECT_EQ(c->selectTexts.size(), std::size(kControlNames));
    EXPECT_EQ(c->selectToggles.size(), std::size(kControlNames));
    EXPECT_EQ(c->invertToggles.size(), 4u);
    EXPECT_EQ(c->axisSliders.size(), 3u);
    EXPECT_EQ(c->axisTextValues.size(), 3u);
    ASSERT_TRUE(c->controllerText);
    EXPECT_EQ(c->controllerText->Text(), ConfigureControls::kNoController);
    ASSERT_TRUE(c->saveErrorText);
    EXPECT_EQ(c->saveErrorText->Text(), "");

    GameObject* camera = world().FindWithTag(Tags::MainCamera);
    ASSERT_NE(camera, nullptr);
    EXPECT_NE(camera->GetComponent<Camera>(), nullptr);
}

TEST_F(MenuSceneTest, EveryControlIsBound) {
    MainMenu* m = LoadMenuScene();
    ASSERT_NE(m, nullptr);
    // The search starts at the menu's object, so a panel has to hang under it to be checked. An
    // empty handler counts as false, which shows a control that was built but never connected.
    GameObject* root = &m->Object();
    for (UiButton* b : All<UiButton>(root))
        EXPECT_TRUE(b->onClick) << b->Object().Name();
    for (UiSlider* s : All<UiSlider>(root))
        EXPECT_TRUE(s->onValueChanged) << s->Object().Name();
    for (UiToggle* t : All<UiToggle>(root))
        EXPECT_TRUE(t->onValueChanged) << t->Object().Name();
    for (UiDropdown* d : All<UiDropdown>(root))
        EXPECT_TRUE(d->onValueChanged) << d->Object().Name();
    EXPECT_TRUE(m->cheatInput->onSubmit);
}

TEST_F(MenuSceneTest, TheRenderScaleDropDownStoresItsScaleAndShowsTheStoredOne) {
    struct Case {
        float stored;
        int row;
    };
    // A stored 0 means automatic and is row 0; then the rows go down in scale, with 1.0 in row 1,
    // 0.8 in row 2, 0.5 in row 3 and 0.3 in row 4.
    for (const Case c : {Case{0.0f, 0}, Case{0.5f, 3}, Case{0.8f, 2}, Case{0.3f, 4}, Case{1.0f, 1}}) {
        SCOPED_TRACE(c.stored);
        Settings::SetFloat(Keys::RenderScale, c.stored);
        const int saves = Settings::SaveCount();
        MainMenu* m = LoadMenuScene();
        ASSERT_NE(m, nullptr);
        UiDropdown* drop = nullptr;
        // The graphics side has more than one drop-down, the resolution being another, so this one
        // is found by its object's name.
        for (UiDropdown* d : All<UiDropdown>(&m->Object()))
            if (d->Object().Name() == "RenderScaleDropDown") drop = d;
        ASSERT_NE(drop, nullptr);
        ASSERT_EQ(drop->options.size(), 5u);
        EXPECT_EQ(drop->options[0], "Automatic");
        EXPECT_EQ(drop->options[3], "50%");
        EXPECT_EQ(drop->Value(), c.row);
        EXPECT_EQ(Settings::SaveCount(), saves) << "showing the stored scale wrote it";
        EXPECT_EQ(Settings::GetFloat(Keys::RenderScale, -1.0f), c.stored);
        // Picks a row other than the one shown, so there is always a change to store. A stored 0.5
        // is row 3 and moves to row 0, storing 0; the other cases move to row 3 and store 0.5.
        drop->SetValue(c.row == 3 ? 0 : 3);
        EXPECT_EQ(Settings::GetFloat(Keys::RenderScale, -1.0f), c.row == 3 ? 0.0f : 0.5f);
        EXPECT_EQ(Settings::SaveCount(), saves + 1);
    }
}

TEST_F(MenuSceneTest, ButtonsDriveTheMenu) {
    MainMenu* m = LoadMenuScene();
    ASSERT_NE(m, nullptr);
    // From here the test goes through the buttons, not the handlers, so it also proves that each
    // button is connected to the right one.
    ButtonNamed(m->mainMenu.Get(), "SettingsButton")->Click();
    EXPECT_TRUE(m->settingsMenu->ActiveSelf());
    ButtonNamed(m->settingsMenu.Get(), "GraphicsButton")->Click();
    EXPECT_TRUE(m->graphicsMenu->ActiveSelf());
    ButtonNamed(m->graphicsMenu.Get(), "BackButton")->Click();
    EXPECT_TRUE(m->settingsMenu->ActiveSelf()) << "the graphics panel goes back to the settings";
    EXPECT_FALSE(m->mainMenu->ActiveSelf());
    ButtonNamed(m->settingsMenu.Get(), "BackButton")->Click();
    EXPECT_TRUE(m->mainMenu->ActiveSelf());
    ButtonNamed(m->mainMenu.Get(), "CheatsButton")->Click();
    EXPECT_TRUE(m->cheatMenu->ActiveSelf());

    // A typed phrase confirmed with the keyboard's Enter switches its cheat on.
    m->cheatInput->SetText("Lantern go");
    m->cheatInput->onSubmit();
    EXPECT_EQ(Settings::GetInt(Keys::Invulnerability, 0), 1);
    ButtonNamed(m->cheatMenu.Get(), "ClearCheatsButton")->Click();
    // The fallback is 1, so reading 0 proves that a 0 was stored and not merely that the key is
    // absent.
    EXPECT_EQ(Settings::GetInt(Keys::Invulnerability, 1), 0);

    ButtonNamed(m->mainMenu.Get(), "GamepadButton")->Click();
    ConfigureControls* c = m->Object().GetComponent<ConfigureControls>();
    EXPECT_TRUE(c->menuActive());
    ButtonNamed(m->gamepadMenu.Get(), "BackButton")->Click();
    EXPECT_FALSE(c->menuActive());
    EXPECT_TRUE(m->mainMenu->ActiveSelf());

    // The settings panel is hidden at this point; a slider changed from code still stores its
    // value and updates its label.
    m->unitCap->SetValue(9.0f);
    EXPECT_EQ(Settings::GetInt(Keys::UnitCap, 0), 9);
    EXPECT_EQ(m->unitCapText->Text(), "9");

    ButtonNamed(m->mainMenu.Get(), "OrbitalPlatformButton")->Click();
    EXPECT_TRUE(m->loadingScreen->ActiveSelf());
    // One frame for the loading screen and one for the load itself.
    Frames(2);
    EXPECT_EQ(world().ActiveScene(), Scenes::OrbitalPlatform);
}

// One frame in which a back key went down: Escape (or a phone's back key), or the pad's B.
void BackKey(bool pad = false) {
    (pad ? Input::Virtual().padBackDown : Input::Virtual().backKeyDown) = true;
    // The step comes while the press is set, so the menu sees it; beginning the next input frame
    // afterwards ends the press. Two calls in a row therefore count as two separate presses.
    World::Get().Step(1.0f / 60.0f);
    Input::BeginFrame();
}

TEST_F(MenuSceneTest, EscapeGoesBackOneLevelFromEveryPanel) {
    MainMenu* m = LoadMenuScene();
    ASSERT_NE(m, nullptr);
    // Succeeds only if the given panel is shown and the other seven in the list are hidden. It
    // returns a result with the name of the offending panel, so a failure says which one. The
    // loading screen is not in the list.
    auto only = [&](const ObjectRef& panel) {
        for (const ObjectRef& p : {m->mainMenu, m->settingsMenu, m->graphicsMenu, m->gamepadMenu,
                                   m->replaysMenu, m->keysMenu, m->exitConfirm, m->cheatMenu}) {
            if (p.Get() == panel.Get()) continue;
            if (p->ActiveSelf()) return ::testing::AssertionFailure() << p->Name() << " is shown too";
        }
        if (!panel->ActiveSelf()) return ::testing::AssertionFailure() << panel->Name() << " is not shown";
        return ::testing::AssertionSuccess();
    };
    BackKey();
    EXPECT_TRUE(only(m->mainMenu)) << "the main panel has nowhere to go back to";
    EXPECT_FALSE(world().QuitRequested());

    // Settings, its graphics sub-panel, and back up, with Escape, a phone's back key and the pad's B.
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "the pad's B" : "Escape");
        // Two levels deep, so two presses are needed: the first must stop at the settings and not
        // jump to the main panel.
        m->SettingsMenuBtnClick();
        m->GraphicsMenuClick();
        BackKey(pad);
        EXPECT_TRUE(only(m->settingsMenu));
        BackKey(pad);
        EXPECT_TRUE(only(m->mainMenu));
        m->ReplaysMenuClick();
        BackKey(pad);
        EXPECT_TRUE(only(m->mainMenu));
        // On the exit question, going back means cancel: the main panel returns and no quit is
        // requested.
        m->ExitButtonClick();
        BackKey(pad);
        EXPECT_TRUE(only(m->mainMenu));
        EXPECT_FALSE(world().QuitRequested());
        m->EnableCheatMenu();
        BackKey(pad);
        EXPECT_TRUE(only(m->mainMenu)) << "the cheat strip closes";
    }

    // The gamepad panel may be binding the pad's B: only Escape leaves it, saving as its button does.
    m->GamepadMenuClick();
    ConfigureControls* c = m->Object().GetComponent<ConfigureControls>();
    // The pad's press must change neither the panel nor the controls' own active flag; the key
    // that follows ends both.
    BackKey(true);
    EXPECT_TRUE(only(m->gamepadMenu));
    EXPECT_TRUE(c->menuActive());
    BackKey();
    EXPECT_TRUE(only(m->mainMenu));
    EXPECT_FALSE(c->menuActive());

    // The keyboard panel: Escape first ends a wait for a key, then leaves.
    m->KeysMenuClick();
    ConfigureKeys* k = m->Object().GetComponent<ConfigureKeys>();
    // Starts waiting for a key for the first action. The first press has to be used up by that
    // wait, leaving the panel open, so that a player who only wants to stop binding is not thrown
    // out.
    k->InputClick(0, 0);
    BackKey();
    EXPECT_TRUE(only(m->keysMenu));
    EXPECT_FALSE(k->Capturing());
    BackKey();
    EXPECT_TRUE(only(m->mainMenu));

    // The loading screen stays.
    m->GameMenuButtonClick();
    // Just one press, which steps one frame. The battle loads on the second frame after the click,
    // so the menu and its loading screen still exist when they are checked.
    BackKey();
    EXPECT_TRUE(m->loadingScreen->ActiveSelf());
}

TEST_F(MenuSceneTest, OpeningAPanelClosesTheCheatsAndEmptiesThePhrase) {
    MainMenu* m = LoadMenuScene();
    ASSERT_NE(m, nullptr);
    // All the ways out of the main panel that open another one, each given as a member function so
    // the same steps run for every one.
    const std::pair<const char*, void (MainMenu::*)()> openers[] = {
        {"Settings", &MainMenu::SettingsMenuBtnClick}, {"Gamepad", &MainMenu::GamepadMenuClick},
        {"Keyboard", &MainMenu::KeysMenuClick},        {"Replays", &MainMenu::ReplaysMenuClick},
        {"Exit", &MainMenu::ExitButtonClick},
    };
    for (const auto& [name, open] : openers) {
        SCOPED_TRACE(name);
        m->EnableCheatMenu();
        // An unfinished phrase leaves both text in the field and a message under it, so the checks
        // below have something to see being cleared.
        m->cheatInput->SetText("Lantern g");
        m->EnterCheat();
        ASSERT_EQ(m->cheatMessage->Text(), "Unknown phrase");
        (m->*open)();
        EXPECT_FALSE(m->cheatMenu->ActiveSelf());
        EXPECT_EQ(m->cheatInput->Text(), "") << "the phrase does not stay behind";
        EXPECT_EQ(m->cheatMessage->Text(), "");
        // One press leads back from any of these panels, and the second does nothing on the main
        // panel, so each round starts from the same place.
        BackKey();
        BackKey();
        ASSERT_TRUE(m->mainMenu->ActiveSelf());
    }
}

TEST_F(MenuSceneTest, ExitAsksAndOnlyQuitQuits) {
    MainMenu* m = LoadMenuScene();
    ASSERT_NE(m, nullptr);
    ButtonNamed(m->mainMenu.Get(), "ExitButton")->Click();
    EXPECT_FALSE(world().QuitRequested());
    EXPECT_TRUE(m->exitConfirm->ActiveSelf());
    EXPECT_FALSE(m->mainMenu->ActiveSelf()) << "nothing of the main panel under the question";
    ButtonNamed(m->exitConfirm.Get(), "CancelButton")->Click();
    EXPECT_FALSE(world().QuitRequested());
    EXPECT_TRUE(m->mainMenu->ActiveSelf());
    // The question has to be opened again, because the cancel closed it.
    ButtonNamed(m->mainMenu.Get(), "ExitButton")->Click();
    ButtonNamed(m->exitConfirm.Get(), "QuitButton")->Click();
    EXPECT_TRUE(world().QuitRequested());
}

TEST_F(MenuSceneTest, TheKeyboardPanelHasARowPerActionAndSharesTheSensitivity) {
    MainMenu* m = LoadMenuScene();
    ASSERT_NE(m, nullptr);
    ButtonNamed(m->mainMenu.Get(), "KeysButton")->Click();
    EXPECT_TRUE(m->keysMenu->ActiveSelf());
    ConfigureKeys* k = m->Object().GetComponent<ConfigureKeys>();
    // Asserted before indexing by action. The first index is the action and the second one of its
    // keys; the labels show the default keys, since nothing else is stored.
    ASSERT_EQ(k->inputButtons.size(), static_cast<size_t>(KeyBindings::kActionCount));
    EXPECT_EQ(k->inputButtons[static_cast<size_t>(KeyBindings::Action::RollLeft)][0]->label, "Q");
    EXPECT_EQ(k->inputButtons[static_cast<size_t>(KeyBindings::Action::Boost)][0]->label, "Left Shift");
    // Two sliders on two panels show one setting, so a change to either must move the other and
    // reach the store. It is tried in both directions. 1.25 and 0.75 are exact as floats, so they
    // can be compared without a tolerance.
    m->keysSensitivitySlider->SetValue(1.25f);
    EXPECT_EQ(Settings::GetFloat(Keys::Sensitivity, 0.0f), 1.25f);
    EXPECT_EQ(m->sensitivitySlider->Value(), 1.25f);
    m->sensitivitySlider->SetValue(0.75f);
    EXPECT_EQ(m->keysSensitivitySlider->Value(), 0.75f);
    EXPECT_EQ(Settings::GetFloat(Keys::Sensitivity, 0.0f), 0.75f);
    ButtonNamed(m->keysMenu.Get(), "BackButton")->Click();
    EXPECT_TRUE(m->mainMenu->ActiveSelf());
}

TEST_F(MenuSceneTest, PanelsFitTheReferenceCanvas) {
    // The UI scale fits a 1280 × 720 canvas into every window and phone, so fitting it fits them all.
    MainMenu* m = LoadMenuScene();
    ASSERT_NE(m, nullptr);
    // The list is kept by hand, so a new panel is checked only once it is added here. Hidden
    // panels are measured as well, which means their boxes must be right without being shown.
    for (const ObjectRef& panel : {m->mainMenu, m->settingsMenu, m->graphicsMenu, m->cheatMenu,
                                   m->gamepadMenu, m->loadingScreen, m->keysMenu, m->exitConfirm}) {
        // Takes in the panel itself and everything under it at any depth, with no tolerance at the
        // edges.
        for (UiRect* r : All<UiRect>(panel.Get())) {
            const UiRect::Box b = r->ScreenBox();
            EXPECT_GE(b.x, 0.0f) << r->Object().Name();
            EXPECT_GE(b.y, 0.0f) << r->Object().Name();
            EXPECT_LE(b.x + b.width, 1280.0f) << r->Object().Name();
            EXPECT_LE(b.y + b.height, 720.0f) << r->Object().Name();
        }
    }
    // The cheat strip and the panel frame above it do not overlap.
    const UiRect::Box strip = m->cheatMenu->GetComponent<UiRect>()->ScreenBox();
    const UiRect::Box frame = m->settingsMenu->GetComponent<UiRect>()->ScreenBox();
    EXPECT_LE(strip.y + strip.height, frame.y);
}

TEST_F(MenuSceneTest, BackdropKeepsMovingBehindTheMenu) {
    LoadMenuScene();
    GameObject* camera = world().FindWithTag(Tags::MainCamera);
    const Vec3 before = camera->Position();
    // Only the distance between start and end is measured, so a camera moving in a loop must not
    // be back near its start after these 120 frames.
    Frames(120);
    EXPECT_GT(glm::length(camera->Position() - before), 1.0f);
}

TEST_F(MenuSceneTest, RoundTripThroughARealBattle) {
    // Puts the full scenes in place of the one-object ones from SetUp, and so has to come before
    // the first load.
    RegisterScenes();
    ASSERT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
    Frames(1);
    MainMenu* m = nullptr;
    for (GameObject* o : world().LiveObjects()) {
        if (auto* c = o->GetComponent<MainMenu>()) m = c;
    }
    ASSERT_NE(m, nullptr);
    m->GameMenuButtonClick();
    // Loading screen, load, and one frame of the battle itself, by which time the interface has
    // filled its texts. The menu pointer belongs to the scene that was left and is not used again.
    Frames(3);
    ASSERT_EQ(world().ActiveScene(), Scenes::MainGame);
    GameObject* hudObject = world().FindWithTag(Tags::UserInterface);
    ASSERT_NE(hudObject, nullptr);
    UserInterface* hud = hudObject->GetComponent<UserInterface>();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->scoreText->Text(), "Score: --\nHigh Score: --\n");
    EXPECT_FALSE(hud->pauseMenu->ActiveSelf());

    // Leaving from the pause is the hard case: the pause stops time, and the menu must get it back
    // at 1. One frame is enough, since this way shows no loading screen first.
    hud->PauseButtonClick();
    hud->ExitButtonClick();
    Frames(1);
    EXPECT_EQ(world().ActiveScene(), Scenes::MainMenu);
    EXPECT_EQ(world().TimeScale(), 1.0f);
    EXPECT_NE(world().FindWithTag(Tags::MainCamera), nullptr);
}

TEST_F(MenuSceneTest, TheFlightPanelOpensFromSettingsAndStoresEachChoice) {
    MainMenu* m = LoadMenuScene();
    ASSERT_NE(m, nullptr);
    FlightSettings* f = m->Object().GetComponent<FlightSettings>();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->panel->ActiveSelf());
    m->SettingsMenuBtnClick();
    // The flight panel belongs to another component on the menu's object, so it has to hide the
    // settings panel on opening and show it again on Back.
    f->Open();
    EXPECT_TRUE(f->panel->ActiveSelf());
    EXPECT_FALSE(m->settingsMenu->ActiveSelf());
    // Filled from the defaults.
    EXPECT_FLOAT_EQ(f->touchSensitivity->Value(), 3.0f);
    EXPECT_FLOAT_EQ(f->touchCurve->Value(), 2.0f);
    EXPECT_EQ(f->aimAssist->Value(), 1);
    EXPECT_EQ(f->cameraView->Value(), 0);
    EXPECT_FALSE(f->cruiseThrottle->IsOn());
    EXPECT_TRUE(f->vibration->IsOn());
    // Every value differs from the default checked above, such as 4.5 against 3 and off against
    // on, so each call is a real change and a stored value cannot be mistaken for a default.
    f->touchSensitivity->SetValue(4.5f);
    f->touchCurve->SetValue(1.0f);
    f->aimAssist->SetValue(0);
    f->cameraView->SetValue(2);
    f->cruiseThrottle->SetIsOn(true);
    f->vibration->SetIsOn(false);
    EXPECT_FLOAT_EQ(StoredFloat(Keys::TouchSensitivity), 4.5f);
    EXPECT_EQ(f->touchSensitivityText->Text(), "4.5");
    EXPECT_FLOAT_EQ(StoredFloat(Keys::TouchCurve), 1.0f);
    EXPECT_EQ(StoredInt(Keys::AimAssist), 0);
    EXPECT_EQ(StoredInt(Keys::CameraView), 2);
    EXPECT_EQ(StoredInt(Keys::CruiseThrottle), 1);
    EXPECT_EQ(StoredInt(Keys::Vibration), 0);
    f->Back();
    EXPECT_FALSE(f->panel->ActiveSelf());
    EXPECT_TRUE(m->settingsMenu->ActiveSelf());
}

TEST_F(MenuSceneTest, NoTwoControlsOfAPanelOverlapAndAllStayInside) {
    MainMenu* m = LoadMenuScene();
    ASSERT_NE(m, nullptr);
    const FlightSettings* flight = m->Object().GetComponent<FlightSettings>();
    ASSERT_NE(flight, nullptr);
    for (const ObjectRef& panelRef : {m->settingsMenu, m->graphicsMenu, m->gamepadMenu, m->cheatMenu,
                                      m->keysMenu, m->exitConfirm, flight->panel}) {
        GameObject* panel = panelRef.Get();
        ASSERT_NE(panel, nullptr);
        SCOPED_TRACE(panel->Name());
        const UiRect::Box p = panel->GetComponent<UiRect>()->ScreenBox();
        std::vector<std::pair<std::string, UiRect::Box>> boxes;
        // Only direct children are compared, as a control's own parts are meant to lie on it. Half
        // a pixel is allowed on each side for rounding.
        for (GameObject* c : panel->Children()) {
            const UiRect* r = c->GetComponent<UiRect>();
            if (!r) continue;
            const UiRect::Box b = r->ScreenBox();
            EXPECT_GE(b.x, p.x - 0.5f) << c->Name();
            EXPECT_GE(b.y, p.y - 0.5f) << c->Name();
            EXPECT_LE(b.x + b.width, p.x + p.width + 0.5f) << c->Name();
            EXPECT_LE(b.y + b.height, p.y + p.height + 0.5f) << c->Name();
            boxes.emplace_back(c->Name(), b);
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (size_t k = i + 1; k < boxes.size(); ++k) {
                const UiRect::Box& a = boxes[i].second;
                const UiRect::Box& b = boxes[k].second;
                // Two boxes are apart if one ends before the other begins, across or down. With
                // the half pixel allowed, a box ending at 100 and one starting at 99.6 still count
                // as apart, but a start at 99.4 is an overlap.
                const bool apart = a.x + a.width <= b.x + 0.5f || b.x + b.width <= a.x + 0.5f ||
                                   a.y + a.height <= b.y + 0.5f || b.y + b.height <= a.y + 0.5f;
                EXPECT_TRUE(apart) << boxes[i].first << " and " << boxes[k].first;
            }
        }
    }
}

TEST(ReplayRows, SayWhatThePlayerDidFromTheTalliesTheReplayKeeps) {
    EXPECT_EQ(MainMenu::ReplayAccountText({}), "") << "a replay from before they were kept: no line";
    // Kills are spread over one tally per kind of unit, told by the "kill:" prefix, and have to be
    // added up: 8 and 4 make 12. Hits over shots, 96 of 240, make 40%. The damage dealt is kept
    // but does not appear in the line.
    const std::vector<Replay::Tally> tallies = {{"shots", 240},
                                                {"hits", 96},
                                                {"captures", 1},
                                                {"damage_dealt", 820},
                                                {"damage_taken", 640},
                                                {"kill:Dart fighter", 8},
                                                {"kill:Warden gunship", 4}};
    EXPECT_EQ(MainMenu::ReplayAccountText(tallies),
              "12 kills \u00b7 40% hit \u00b7 1 capture \u00b7 took 640");
    // With no shots the share is given as 0% and nothing is divided by zero. Tallies that are
    // absent count as 0, and the wording follows the number: 1 kill, but 0 captures.
    EXPECT_EQ(MainMenu::ReplayAccountText({{"shots", 0}, {"kill:Dart fighter", 1}}),
              "1 kill \u00b7 0% hit \u00b7 0 captures \u00b7 took 0");
}

}  // namespace
}  // namespace qd::test
