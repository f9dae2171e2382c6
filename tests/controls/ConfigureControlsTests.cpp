// The gamepad panel of the main menu: selecting a control, capturing a pressed button or a quickly
// falling axis for it, clearing the row that showed the same input before, invert toggles and scaler
// sliders, and saving and reloading the controller's bindings file.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "controls/ConfigureControls.h"
#include "platform/input/Input.h"
#include "platform/storage/Storage.h"

namespace qd::test {
namespace {

// Makes a named object under `parent` and gives it a UiRect before the wanted component. The
// reference points into an object of the current world, so it must not be used after a Reset.
template <class T>
T& Control(GameObject* parent, const char* name) {
    GameObject* o = World::Get().Create(name, parent);
    o->AddComponent<UiRect>();
    return o->AddComponent<T>();
}

class GamepadPanel : public WorldTest {
  protected:
    // The data folder is set here, before Build, because the panel looks for its bindings file
    // while it is being built.
    void SetUp() override {
        WorldTest::SetUp();
        DataFolder::SetPath(dir.Path());
    }

    /// The panel as the menu scene builds it, loaded and created (one frame stepped).
    ConfigureControls& Build() {
        // Everything the panel reads while loading must be in place before this call: a test sets
        // the joystick names and writes the bindings file first. The widgets are all wired before
        // the one frame at the end, so the panel never starts with half of its lists filled.
        GameObject* menu = world().Create("Menu");
        ConfigureControls& c = menu->AddComponent<ConfigureControls>();
        // The position in these lists is the row number the tests use: 0 is "Pitch", 1 is "Yaw", 4
        // is "Fire", 5 is "SwitchWeapons" and 6 is "Pause".
        for (int i = 0; i < 7; ++i) {
            UiLabel& label = Control<UiLabel>(menu, "Row");
            // A marker text. A row the panel never wrote still reads "scene text", while a row it
            // cleared reads "", and several tests depend on that difference.
            label.SetText("scene text");
            c.selectTexts.push_back(&label);
            UiToggle& toggle = Control<UiToggle>(menu, "Select");
            c.selectToggles.push_back(&toggle);
            // `i` is captured by value because each toggle must keep its own row number after the
            // loop has moved on.
            toggle.onValueChanged = [&c, i] { c.ToggleSelected(i); };
        }
        using Handler = void (ConfigureControls::*)();
        // The order fixes the index in `invertToggles`: 0 pitch, 1 yaw, 2 roll, 3 throttle. The
        // tests address the toggles by these numbers.
        const Handler inverts[] = {&ConfigureControls::PitchInvertSelect, &ConfigureControls::YawInvertSelect,
                                   &ConfigureControls::RollInvertSelect,
                                   &ConfigureControls::ThrottleInvertSelect};
        for (Handler h : inverts) {
            UiToggle& toggle = Control<UiToggle>(menu, "Invert");
            toggle.onValueChanged = [&c, h] { (c.*h)(); };
            c.invertToggles.push_back(&toggle);
        }
        const Handler scalers[] = {&ConfigureControls::OnPitchScalerChange,
                                   &ConfigureControls::OnYawScalerChange,
                                   &ConfigureControls::OnRollScalerChange};
        for (Handler h : scalers) {
            UiSlider& slider = Control<UiSlider>(menu, "Scaler");
            // The range comes before the value, so that 1.0 is set on a slider that already allows
            // it. The upper end, 2.0, is also the limit that a scaler loaded from a file is held
            // to.
            slider.minValue = 0.1f;
            slider.maxValue = 2.0f;
            slider.SetValue(1.0f);
            // Attached after the starting value is set, so that setting it cannot call a handler
            // of a panel that is still incomplete.
            slider.onValueChanged = [&c, h] { (c.*h)(); };
            c.axisSliders.push_back(&slider);
            UiLabel& percent = Control<UiLabel>(menu, "Percent");
            percent.SetText("100%");
            c.axisTextValues.push_back(&percent);
        }
        c.controllerText = &Control<UiLabel>(menu, "Controller");
        c.saveErrorText = &Control<UiLabel>(menu, "SaveError");
        // This first frame loads and creates the panel. Without it the controller name and the
        // rows from the file would not be there when a test looks.
        Frame();
        return c;
    }

    /// One frame with this input, then the frame's edges cleared as the platform does.
    void Frame() {
        world().Step(1.0f / 60.0f);
        Input::BeginFrame();
    }
    // Key codes count from 330, so 334 is button index 4 and 349 is index 19. All the given
    // buttons go down in the same frame. Frame() ends the "down" edges, and the loop after it
    // releases the held state, so the next frame starts with none of them pressed.
    void Press(std::initializer_list<int> keyCodes) {
        for (int k : keyCodes) {
            Input::Virtual().joystickButtons[k - 330] = true;
            Input::Virtual().joystickButtonsDown[k - 330] = true;
        }
        Frame();
        for (int k : keyCodes)
            Input::Virtual().joystickButtons[k - 330] = false;
    }
    // The value stays on the axis after the frame. Capture compares one frame with the one before,
    // so the next call is measured against this value: 1.0 followed by 0.0 is a fall of 1.
    void Axis(int index, float value) {
        Input::Virtual().joystickAxes[index] = value;
        Frame();
    }
    // Goes through the toggle, as a click would, so the wired callback calls ToggleSelected.
    void Select(ConfigureControls& c, int index) { c.selectToggles[index]->SetIsOn(true); }
    static std::string Row(const ConfigureControls& c, int i) { return c.selectTexts[i]->Text(); }

    // A folder for each test, so no bindings file carries over from one test to another. Within a
    // test it outlasts a world Reset, which the reload test uses.
    TempDir dir;
};

TEST_F(GamepadPanel, NoControllerCapturesAndSavesNothing) {
    ConfigureControls& c = Build();
    EXPECT_EQ(c.controllerText->Text(), "No Controller Found");
    c.SetMenuActive(true);
    Select(c, 4);
    // The selection is refused and stays on row 0, "Pitch".
    EXPECT_EQ(c.selectedIndex, 0);
    // A fall of 1 in one frame on an active screen would bind "Pitch" if a controller were
    // connected, so only its absence can explain the untouched row.
    Axis(1, -1.0f);
    EXPECT_EQ(Row(c, 0), "scene text");
    EXPECT_TRUE(c.controls.Find("Pitch")->joystickAxis.empty());
    c.SaveSettings();
    // Without a controller, saving neither leaves the menu nor creates a file.
    EXPECT_TRUE(c.menuActive());
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(GamepadPanel, ControllerTextIsTheLastNameAsGiven) {
    Input::Virtual().joystickNames = {"Pad A", "Pad B (wireless)"};
    ConfigureControls& c = Build();
    // The names of all controllers are joined, with spaces and brackets dropped, and the result
    // names the bindings file. The label shows the last name unchanged.
    EXPECT_EQ(c.attachedJoystick, "PadAPadBwireless");
    EXPECT_EQ(c.controllerText->Text(), "Pad B (wireless)");
    EXPECT_EQ(c.joystickFilename, dir.File("PadAPadBwireless.ini"));
}

TEST_F(GamepadPanel, SelectingNeedsTheActiveScreenAndAController) {
    Input::Virtual().joystickNames = {"Test Pad"};
    ConfigureControls& c = Build();
    Select(c, 4);
    EXPECT_EQ(c.selectedIndex, 0);  // inactive
    // The refused Select left this toggle on. Switching it off makes the next Select a real change
    // from off to on.
    c.selectToggles[4]->SetIsOn(false);
    c.SetMenuActive(true);
    Select(c, 4);
    EXPECT_EQ(c.selectedIndex, 4);
    Select(c, 2);
    EXPECT_EQ(c.selectedIndex, 2);
    EXPECT_FALSE(c.selectToggles[4]->IsOn());  // the others are switched off
    EXPECT_TRUE(c.selectToggles[2]->IsOn());
}

TEST_F(GamepadPanel, PressedButtonBindsTheSelectedButtonControlAndLeavesTheOtherRow) {
    Input::Virtual().joystickNames = {"Test Pad"};
    // A line holds key code, axis name, invert flag and scaler. Here another row already owns 334,
    // so binding it to "Fire" has something to take away.
    WriteFile(dir.File("TestPad.ini"), "SwitchWeapons=334,,False,1\n");
    ConfigureControls& c = Build();
    EXPECT_EQ(Row(c, 5), "334");
    c.SetMenuActive(true);
    Select(c, 4);
    Press({334});
    EXPECT_EQ(Row(c, 4), "334");
    EXPECT_EQ(c.controls.Find("Fire")->buttonKeyCode, 334);
    EXPECT_TRUE(c.controls.Find("Fire")->joystickAxis.empty());
    // The former owner loses the button in both places: its row is cleared and its key code goes
    // back to -1, which means unbound.
    EXPECT_EQ(Row(c, 5), "");
    EXPECT_EQ(c.controls.Find("SwitchWeapons")->buttonKeyCode, -1);
}

TEST_F(GamepadPanel, TwoButtonsInOneFrameBindTheHigher) {
    Input::Virtual().joystickNames = {"Test Pad"};
    ConfigureControls& c = Build();
    c.SetMenuActive(true);
    Select(c, 6);
    // Both buttons go down in one frame, and the higher code, 335, is the one that stays bound.
    Press({330, 335});
    EXPECT_EQ(c.controls.Find("Pause")->buttonKeyCode, 335);
    EXPECT_EQ(Row(c, 6), "335");
}

TEST_F(GamepadPanel, OnlyAQuickFallOfAnAxisIsCaptured) {
    struct Step {
        int axis;
        float value;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        const char* bound;  // axis bound to "Pitch" afterwards, "" for none
    };
    // Twenty steps of 0.05 bring the axis all the way to -1, but no single frame falls by more
    // than 0.1, so nothing is bound.
    std::vector<Step> slow;
    for (int i = 1; i <= 20; ++i)
        slow.push_back({1, -0.05f * i});
    // A capture needs a fall of more than 0.1 between two frames. A rise is ignored, but letting a
    // raised stick go is itself a fall, from 1 to 0, and binds it. In floats 0.5 - 0.4 comes out
    // just under 0.1, so that case stays below the limit.
    const Case cases[] = {
        {"falls to -1 in one frame", {{1, -1.0f}}, "JoystickY"},
        {"rises to 1", {{0, 1.0f}}, ""},
        {"rises, then springs back", {{0, 1.0f}, {0, 0.0f}}, "JoystickX"},
        {"falls 0.05 a frame", slow, ""},
        {"falls by exactly 0.1", {{2, 0.5f}, {2, 0.4f}}, ""},
        {"two fall together: the later one wins", {{-1, 0.0f}}, "4thAxis"},
    };
    for (const Case& k : cases) {
        // Each case starts from a fresh world and fresh input, so neither the last axis values nor
        // a binding leaks into the next. The name is set after ResetAll and before Build, because
        // the panel needs it while loading.
        world().Reset();
        Input::ResetAll();
        Input::Virtual().joystickNames = {"Test Pad"};
        ConfigureControls& c = Build();
        c.SetMenuActive(true);
        for (const Step& s : k.steps) {
            // An axis of -1 in the table is a marker for the case that moves two axes at once; its
            // value is ignored. Both must change before a single Frame(), as two Axis() calls
            // would spread them over two frames.
            if (s.axis < 0) {
                Input::Virtual().joystickAxes[1] = -1.0f;
                Input::Virtual().joystickAxes[3] = -1.0f;
                Frame();
            } else {
                Axis(s.axis, s.value);
            }
        }
        EXPECT_EQ(c.controls.Find("Pitch")->joystickAxis, k.bound) << k.what;
        // `*k.bound` is the first character, so it is false for "". With nothing bound, the row
        // must still hold the scene's text rather than an empty one.
        EXPECT_EQ(Row(c, 0), *k.bound ? k.bound : "scene text") << k.what;
        EXPECT_EQ(c.controls.Find("Pitch")->buttonKeyCode, -1) << k.what;
    }
}

TEST_F(GamepadPanel, CapturedAxisTakesItAwayFromAnotherRow) {
    Input::Virtual().joystickNames = {"Test Pad"};
    WriteFile(dir.File("TestPad.ini"), "Yaw=-1,JoystickY,False,1\n");
    ConfigureControls& c = Build();
    EXPECT_EQ(Row(c, 1), "JoystickY");
    c.SetMenuActive(true);
    // No Select is needed, because row 0, "Pitch", is selected from the start.
    Axis(1, -1.0f);
    EXPECT_EQ(Row(c, 0), "JoystickY");
    EXPECT_EQ(c.controls.Find("Pitch")->joystickAxis, "JoystickY");
    // "Yaw" had the same axis from the file, so it loses it both on screen and in the bindings.
    EXPECT_EQ(Row(c, 1), "");
    EXPECT_EQ(c.controls.Find("Yaw")->joystickAxis, "");
}

TEST_F(GamepadPanel, WrongKindOfInputBindsNothing) {
    Input::Virtual().joystickNames = {"Test Pad"};
    ConfigureControls& c = Build();
    c.SetMenuActive(true);
    Select(c, 4);  // "Fire": sticks do nothing
    Axis(1, -1.0f);
    Axis(0, -1.0f);
    EXPECT_EQ(Row(c, 4), "scene text");
    // Back to rest before "Pitch" is selected. The next frame sees a rise from -1 to 0, which is
    // not captured, so only the button press is being tested there.
    Input::Virtual().joystickAxes[0] = Input::Virtual().joystickAxes[1] = 0.0f;
    EXPECT_EQ(c.controls.Find("Fire")->buttonKeyCode, -1);
    EXPECT_TRUE(c.controls.Find("Fire")->joystickAxis.empty());
    Select(c, 0);  // "Pitch": buttons do nothing
    Press({331});
    EXPECT_EQ(c.controls.Find("Pitch")->buttonKeyCode, -1);
    EXPECT_EQ(Row(c, 0), "scene text");
}

TEST_F(GamepadPanel, InactiveScreenCapturesNothing) {
    Input::Virtual().joystickNames = {"Test Pad"};
    ConfigureControls& c = Build();
    // The controller is connected and "Pitch" is selected by default, so the inactive screen is
    // the only thing that stops this capture.
    Axis(1, -1.0f);
    Press({333});
    EXPECT_TRUE(c.controls.Find("Pitch")->joystickAxis.empty());
    EXPECT_EQ(Row(c, 0), "scene text");
}

TEST_F(GamepadPanel, InvertTogglesAndScalerSliders) {
    ConfigureControls& c = Build();  // the handlers work without a controller too
    c.invertToggles[3]->SetIsOn(true);
    EXPECT_TRUE(c.controls.Find("Throttle")->invertAxis);
    c.invertToggles[1]->SetIsOn(true);
    c.invertToggles[1]->SetIsOn(false);
    EXPECT_FALSE(c.controls.Find("Yaw")->invertAxis);
    // The label shows whole percents, while the scaler keeps the exact slider value: 0.755 reads
    // "75%" but is stored as 0.755.
    const std::pair<float, const char*> sliders[] = {{0.755f, "75%"}, {1.5f, "150%"}, {2.0f, "200%"}};
    for (int i = 0; i < 3; ++i) {
        c.axisSliders[i]->SetValue(sliders[i].first);
        EXPECT_EQ(c.axisTextValues[i]->Text(), sliders[i].second);
        // `buttonAxisNames` ties a slider's index to the name of the control it scales.
        EXPECT_FLOAT_EQ(c.controls.Find(c.buttonAxisNames[i])->scaler, sliders[i].first);
    }
}

TEST_F(GamepadPanel, SaveWritesEveryControlsLineInOrderAndTheNextVisitShowsThem) {
    Input::Virtual().joystickNames = {"Test Pad"};
    {
        ConfigureControls& c = Build();
        c.SetMenuActive(true);
        Axis(1, -1.0f);  // "Pitch" = JoystickY
        c.invertToggles[0]->SetIsOn(true);
        c.axisSliders[0]->SetValue(0.75f);
        Select(c, 4);
        Press({336});
        Frame();  // a press and a click on the panel in one frame are the click (a pad's confirm)
        Select(c, 6);
        Press({349});
        Frame();
        c.SaveSettings();
        EXPECT_FALSE(c.menuActive());
    }
    // The file has eleven lines although the panel has only seven rows. The controls without a row
    // are written too, with nothing bound, no inversion and a scaler of 1.
    EXPECT_EQ(ReadFile(dir.File("TestPad.ini")),
              "Pitch=-1,JoystickY,True,0.75\n"
              "Yaw=-1,,False,1\n"
              "Roll=-1,,False,1\n"
              "Throttle=-1,,False,1\n"
              "Fire=336,,False,1\n"
              "SwitchWeapons=-1,,False,1\n"
              "Pause=349,,False,1\n"
              "NextTarget=-1,,False,1\n"
              "Boost=-1,,False,1\n"
              "Camera=-1,,False,1\n"
              "LastAttacker=-1,,False,1\n");

    // The first panel is gone after this, which is why its reference lives in the inner block. The
    // joystick name and the data folder remain, so the new panel finds the file just saved.
    world().Reset();
    ConfigureControls& again = Build();
    EXPECT_EQ(Row(again, 0), "JoystickY");
    EXPECT_TRUE(again.invertToggles[0]->IsOn());
    EXPECT_FLOAT_EQ(again.axisSliders[0]->Value(), 0.75f);
    EXPECT_EQ(again.axisTextValues[0]->Text(), "75%");
    EXPECT_EQ(Row(again, 1), "");  // an axis row shows its (empty) axis name
    EXPECT_EQ(Row(again, 4), "336");
    EXPECT_EQ(Row(again, 5), "scene text");  // key code -1 leaves the row as the scene made it
    EXPECT_EQ(Row(again, 6), "349");
}

TEST_F(GamepadPanel, AFileThatCannotBeWrittenIsShownAndTheSecondTryLeaves) {
    Input::Virtual().joystickNames = {"Test Pad"};
    // A folder with the file's name makes the write fail.
    std::filesystem::create_directory(dir.File("TestPad.ini"));  // in the way of the file
    ConfigureControls& c = Build();
    c.SetMenuActive(true);
    EXPECT_EQ(c.saveErrorText->Text(), "");
    // The first failure keeps the menu open and shows the message. A second call in the same visit
    // returns true and leaves, although the file still cannot be written.
    EXPECT_FALSE(c.SaveSettings());
    EXPECT_EQ(c.saveErrorText->Text(), ConfigureControls::kSaveFailed);
    EXPECT_TRUE(c.menuActive()) << "the panel stays, with its bindings";
    EXPECT_TRUE(c.SaveSettings()) << "asked again, the player may leave without the file";
    EXPECT_FALSE(c.menuActive());
    c.SetMenuActive(true);
    EXPECT_EQ(c.saveErrorText->Text(), "") << "a new visit starts without the old message";

    std::filesystem::remove(dir.File("TestPad.ini"));
    // With the folder gone, this save really writes. The result alone would not prove it, since a
    // second try also returns true, so the empty message and the line count are checked as well.
    EXPECT_TRUE(c.SaveSettings());
    EXPECT_EQ(c.saveErrorText->Text(), "");
    EXPECT_EQ(DataFolder::ReadAllLines(dir.File("TestPad.ini")).size(), std::size(kControlNames));
}

TEST_F(GamepadPanel, LoadedScalerIsKeptWithinTheSlidersRange) {
    Input::Virtual().joystickNames = {"Test Pad"};
    WriteFile(dir.File("TestPad.ini"), "Roll=-1,3rdAxis,False,5\n");
    ConfigureControls& c = Build();
    EXPECT_FLOAT_EQ(c.axisSliders[2]->Value(), 2.0f);
    EXPECT_EQ(c.axisTextValues[2]->Text(), "200%");
    // The binding itself is limited to 2, not just the slider that shows it.
    EXPECT_FLOAT_EQ(c.controls.Find("Roll")->scaler, 2.0f);
}

TEST(JoystickInputNameTest, StartsEmpty) {
    EXPECT_EQ(JoystickInputName().inputName, "");
}

}  // namespace
}  // namespace qd::test
