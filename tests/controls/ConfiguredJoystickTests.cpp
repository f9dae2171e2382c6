// The controller input of a battle: noticing a gamepad connected or removed (at creation and every
// 5 s), the gamepad icon, loading the bindings file, and reading controls as scaled, inverted,
// dead-zoned axes and as buttons, with warnings for misuse.
#include <fstream>

#include "TestSupport.h"
#include "controls/ConfiguredJoystick.h"
#include "platform/core/Log.h"
#include "platform/input/Input.h"
#include "platform/storage/Storage.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// Holds the icon and the ship for one battle. The icon is made in SetUp, but the ship is left to
// each test, because the names and files present when its input is created decide what it loads.
class ControllerInput : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        DataFolder::SetPath(dir.Path());
        icon = world().Create("GamepadIcon");
    }
    /// The ship's controller input, started (one frame stepped).
    ConfiguredJoystick& MakeInput() {
        // Connect() and WriteFile() must come before this call if the controller is to be there at
        // creation. Otherwise it is noticed at the next five-second check.
        GameObject* ship = world().Create("Ship");
        ConfiguredJoystick& pad = ship->AddComponent<ConfiguredJoystick>();
        pad.joystickIcon = icon;
        ship_ = ship;
        // The component is created in this first frame, and that is when it first looks for a
        // controller and sets the icon.
        Frames(1);
        return pad;
    }
    // Replaces the whole list of names. An input that is already running does not react until its
    // next check.
    void Connect(std::vector<std::string> names) { Input::Virtual().joystickNames = std::move(names); }
    bool IconShown() const { return icon->ActiveSelf(); }

    TempDir dir;
    GameObject* icon = nullptr;
    ObjectRef ship_;
};

TEST_F(ControllerInput, NoControllerAtCreationHidesTheIconAndNothingIsUsable) {
    ConfiguredJoystick& pad = MakeInput();
    EXPECT_FALSE(IconShown());
    EXPECT_FALSE(pad.joystickConnected());
    // Nothing has been loaded, so each known control must be refused both as an axis and as a
    // button.
    for (std::string_view name : kControlNames) {
        EXPECT_FALSE(pad.AxisValid(name)) << name;
        EXPECT_FALSE(pad.ButtonValid(name)) << name;
    }
}

TEST_F(ControllerInput, ControllerAtCreationLoadsItsBindingsBeforeTheFirstFrame) {
    // The file name is the controller's name without its spaces; digits stay.
    WriteFile(dir.File("WirelessController2.ini"), "Pitch=-1,JoystickY,True,0.5\nFire=334,,False,1\n");
    Connect({"Wireless Controller 2"});
    GameObject* ship = world().Create("Ship");
    ConfiguredJoystick& pad = ship->AddComponent<ConfiguredJoystick>();
    pad.joystickIcon = icon;
    // Runs the load step alone. The controller is still not reported after it; the frame that
    // follows creates the component, connects and reads the file.
    world().FlushLoads();
    EXPECT_FALSE(pad.joystickConnected());  // not yet created
    Frames(1);
    EXPECT_TRUE(pad.joystickConnected());
    EXPECT_TRUE(IconShown());
    EXPECT_EQ(pad.JoystickFilename(), dir.File("WirelessController2.ini"));
    EXPECT_TRUE(pad.AxisValid("Pitch"));
    EXPECT_TRUE(pad.ButtonValid("Fire"));
    EXPECT_FALSE(pad.AxisValid("Yaw"));
}

TEST_F(ControllerInput, ConnectAndRemoveAreNoticedAtTheFiveSecondChecks) {
    WriteFile(dir.File("PadAPadB.ini"), "Yaw=-1,JoystickX,False,1\n");
    ConfiguredJoystick& pad = MakeInput();
    // RunUntil takes a time since the start, not a duration. The checks fall at 5, 10 and 15
    // seconds, and each is tested 0.05 s before and after.
    RunUntil(1.0);
    // Connected at 1 s, yet not noticed until the check at 5 s.
    Connect({"Pad A", "Pad B"});
    RunUntil(4.95);
    EXPECT_FALSE(pad.joystickConnected());
    EXPECT_FALSE(IconShown());
    RunUntil(5.05);
    EXPECT_TRUE(pad.joystickConnected());
    EXPECT_TRUE(IconShown());
    EXPECT_EQ(pad.JoystickFilename(), dir.File("PadAPadB.ini"));
    EXPECT_TRUE(pad.AxisValid("Yaw"));

    Connect({});
    RunUntil(9.95);
    EXPECT_TRUE(pad.joystickConnected());
    RunUntil(10.05);
    EXPECT_FALSE(pad.joystickConnected());
    EXPECT_FALSE(IconShown());
    EXPECT_TRUE(pad.AxisValid("Yaw"));  // the loaded bindings stay

    // Plugged back in: the file is read again.
    WriteFile(dir.File("PadAPadB.ini"), "Yaw=-1,,False,1\nRoll=-1,3rdAxis,False,1\n");
    Connect({"Pad A", "Pad B"});
    RunUntil(15.05);
    EXPECT_TRUE(pad.joystickConnected());
    EXPECT_FALSE(pad.AxisValid("Yaw"));
    EXPECT_TRUE(pad.AxisValid("Roll"));
}

TEST_F(ControllerInput, ASecondControllerChangesNeitherBindingsNorFile) {
    WriteFile(dir.File("PadOne.ini"), "Pitch=-1,JoystickY,False,1\n");
    // This file binds the opposite of the first one, so loading it by mistake would make "Yaw"
    // valid and "Pitch" invalid.
    WriteFile(dir.File("PadOnePadTwo.ini"), "Pitch=-1,,False,1\nYaw=-1,JoystickX,False,1\n");
    Connect({"Pad One"});
    ConfiguredJoystick& pad = MakeInput();
    Connect({"Pad One", "Pad Two"});
    RunUntil(5.05);
    // The joined name follows the new list, but the file name and bindings stay with the
    // controller that was connected first, since the connection never ended.
    EXPECT_EQ(pad.AttachedJoystick(), "PadOnePadTwo");
    EXPECT_EQ(pad.JoystickFilename(), dir.File("PadOne.ini"));
    EXPECT_TRUE(pad.AxisValid("Pitch"));
    EXPECT_FALSE(pad.AxisValid("Yaw"));
}

TEST_F(ControllerInput, ShortNamesAreNoController) {
    // Two entries in the list, but together their names are too short to count as a controller.
    Connect({"X-1", ""});
    ConfiguredJoystick& pad = MakeInput();
    EXPECT_FALSE(pad.joystickConnected());
    EXPECT_FALSE(IconShown());
}

TEST_F(ControllerInput, ValidityNeedsAnAxisNameOrAKeyCodeOfTheRightKind) {
    Connect({"Test Pad"});
    // An axis name needs at least three characters: "ab" is refused and "abc" is accepted,
    // although neither is a real axis. A key code does not help an axis control, nor an axis name
    // a button control.
    WriteFile(dir.File("TestPad.ini"),
              "Pitch=-1,JoystickX,False,1\n"
              "Yaw=-1,ab,False,1\n"
              "Roll=-1,abc,False,1\n"
              "Throttle=340,,False,1\n"  // an axis control with only a key code
              "Fire=330,,False,1\n"
              "SwitchWeapons=-1,JoystickY,False,1\n"  // a button control with only an axis
              "Pause=-1,,False,1\n");
    ConfiguredJoystick& pad = MakeInput();
    struct Case {
        const char* control;
        bool axis, button;
    };
    // Names are compared with their case, so "pitch" is as unknown as "Unknown". Asking about an
    // unknown name gives false for both kinds.
    const Case cases[] = {
        {"Pitch", true, false},     {"Yaw", false, false},   {"Roll", true, false},
        {"Throttle", false, false}, {"Fire", false, true},   {"SwitchWeapons", false, false},
        {"Pause", false, false},    {"pitch", false, false}, {"Unknown", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pad.AxisValid(c.control), c.axis) << c.control;
        EXPECT_EQ(pad.ButtonValid(c.control), c.button) << c.control;
    }
}

TEST_F(ControllerInput, AxisValueIsScaledInvertedAndDeadZoned) {
    Connect({"Test Pad"});
    ConfiguredJoystick& pad = MakeInput();
    struct Case {
        float scaler;
        bool invert;
        float raw;
        float expected;
    };
    // The raw value is scaled and inverted first, and the dead zone of 0.01 is applied to the
    // result. So 0.006 passes with a scaler of 2 (0.012), while 0.015 is cut with a scaler of 0.5
    // (0.0075). A value outside the zone is kept as it is: 0.0101 stays 0.0101.
    const Case cases[] = {
        {0.5f, true, 0.8f, -0.4f},
        {0.5f, true, 0.015f, 0.0f},     // 0.0075 is inside the dead zone
        {2.0f, false, 0.006f, 0.012f},  // a large scaler narrows it
        {2.0f, false, -0.004f, 0.0f},
        {1.0f, false, 0.01f, 0.0f},  // the float nearest 0.01 is below the
                                     // double 0.01
        {1.0f, false, -0.01f, 0.0f},
        {1.0f, false, 0.0101f, 0.0101f},
        {1.0f, true, -1.0f, 1.0f},
        {1.0f, false, 0.0f, 0.0f},
        {0.75f, false, -1.0f, -0.75f},
    };
    for (const Case& c : cases) {
        WriteFile(pad.JoystickFilename(), "Pitch=-1,JoystickY," + std::string(c.invert ? "True" : "False") +
                                              "," + FormatScaler(c.scaler) + "\n");
        // Loads the rewritten file at once instead of waiting for a connection check. The file
        // name is already known because the pad was connected in MakeInput.
        pad.LoadControls();
        // Index 1 is the axis that the file calls JoystickY.
        Input::Virtual().joystickAxes[1] = c.raw;
        EXPECT_FLOAT_EQ(pad.GetAxis("Pitch"), c.expected)
            << "scaler " << c.scaler << " invert " << c.invert << " raw " << c.raw;
    }
}

TEST_F(ControllerInput, ButtonsReadHeldAndWentDown) {
    Connect({"Test Pad"});
    WriteFile(dir.File("TestPad.ini"), "Fire=334,,False,1\nPause=349,,False,1\n");
    ConfiguredJoystick& pad = MakeInput();
    Input::State& in = Input::Virtual();
    // Index 4 is key code 334 less 330, which the file binds to "Fire"; index 19 further down is
    // 349, "Pause".
    in.joystickButtons[4] = true;
    in.joystickButtonsDown[4] = true;
    EXPECT_TRUE(pad.GetButton("Fire"));
    EXPECT_TRUE(pad.GetButtonDown("Fire"));
    EXPECT_FALSE(pad.GetButton("Pause"));
    // Only the edge is cleared and no frame is stepped. The buttons are read straight from the
    // input state, so "Fire" is still held but no longer went down.
    in.joystickButtonsDown[4] = false;
    EXPECT_TRUE(pad.GetButton("Fire"));
    EXPECT_FALSE(pad.GetButtonDown("Fire"));
    in.joystickButtons[19] = true;
    in.joystickButtonsDown[19] = true;
    EXPECT_TRUE(pad.GetButtonDown("Pause"));
}

TEST_F(ControllerInput, MisuseWarnsAndGivesANeutralResult) {
    Connect({"Test Pad"});
    WriteFile(dir.File("TestPad.ini"), "Pitch=-1,JoystickY,False,1\nFire=330,,False,1\n");
    ConfiguredJoystick& pad = MakeInput();
    // The stick and the button are both active, so the neutral results below come from refusing
    // the call and not from a pad at rest.
    Input::Virtual().joystickAxes[1] = 1.0f;
    Input::Virtual().joystickButtons[0] = true;
    Input::Virtual().joystickButtonsDown[0] = true;
    Log::StartCapture();
    EXPECT_EQ(pad.GetAxis("Fire"), 0.0f);
    EXPECT_FALSE(pad.GetButton("Nonsense"));
    EXPECT_FALSE(pad.GetButtonDown("Pitch"));
    EXPECT_FALSE(pad.GetButton("Pitch"));
    EXPECT_EQ(pad.GetAxis("pitch"), 0.0f);
    const auto& log = Log::Captured();
    // ASSERT stops the test here if the count is wrong, because the loop below uses the log's size
    // to index the five expected texts.
    ASSERT_EQ(log.size(), 5u);
    // In the order of the calls above. A known control of the wrong kind and an unknown name give
    // different messages, and a name in the wrong case counts as unknown.
    const char* expected[] = {"Control not axis: Fire", "Invalid Control: Nonsense",
                              "Control not button: Pitch", "Control not button: Pitch",
                              "Invalid Control: pitch"};
    for (size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].level, Log::Level::Warning);
        EXPECT_EQ(log[i].text, expected[i]);
    }
    // Proper reads log nothing.
    EXPECT_EQ(pad.GetAxis("Pitch"), 1.0f);
    EXPECT_TRUE(pad.GetButton("Fire"));
    // The count is still five, so the two correct reads added no warning.
    EXPECT_EQ(Log::Captured().size(), 5u);
}

TEST_F(ControllerInput, UnknownAxisNameOrKeyCodeFromAnEditedFileReadsAsRest) {
    Connect({"Test Pad"});
    // Validity looks at the form of a binding and not at whether the input exists. "NoSuchAxis"
    // and 12345 therefore count as valid, and it is the read that has to cope: 12345 - 330 is far
    // beyond any button.
    WriteFile(dir.File("TestPad.ini"),
              "Pitch=-1,NoSuchAxis,False,1\nFire=12345,,False,1\nPause=-7,,False,1\n");
    ConfiguredJoystick& pad = MakeInput();
    EXPECT_TRUE(pad.AxisValid("Pitch"));
    EXPECT_EQ(pad.GetAxis("Pitch"), 0.0f);
    EXPECT_TRUE(pad.ButtonValid("Fire"));
    EXPECT_FALSE(pad.GetButton("Fire"));
    // A negative code other than -1 must also read as not pressed.
    EXPECT_FALSE(pad.GetButtonDown("Pause"));
}

}  // namespace
}  // namespace qd::test
