// Input mapping from SDL: keys to the named axes and buttons, mouse motion, a virtual joystick's
// name, axes and buttons (key codes 330..349), touches in pixels from the bottom left, focus loss,
// and the touch mode in which the mouse plays a finger.
#include <functional>
#include <string>

#include "OffscreenSupport.h"
#include "platform/input/KeyBindings.h"

namespace qd::test {
namespace {

// Feeds synthetic SDL input to the input layer and checks what Input reports after each simulated
// frame. The tests share one rhythm: push events or set the virtual pad's state, call Frame() so
// that they take effect, then query Input. Levels such as GetAxis and GetKey last while something
// is held, whereas edges such as GetKeyDown last one frame, so many checks run a second Frame()
// with nothing new pushed. The fixture owns at most one virtual joystick, and its teardown
// releases whatever a test leaves attached.
class InputTest : public OffscreenTest {
  protected:
    // Closes the handle before detaching the device behind it, then runs one more frame so that
    // the removal is processed while the base fixture is still up. Both steps are conditional
    // because most tests attach no pad, and the joystick test detaches its own.
    void TearDown() override {
        if (pad) SDL_JoystickClose(pad);
        if (device >= 0) SDL_JoystickDetachVirtual(device);
        pad = nullptr;
        device = -1;
        Frame();
        OffscreenTest::TearDown();
    }
    // Attaches and opens a virtual joystick under the given name. The ASSERTs return from this
    // helper only, so a caller goes on after a failure and needs a check of its own before it
    // relies on the pad.
    void AttachPad(const char* name) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        // The unknown type makes this a plain joystick rather than a gamepad, which the back
        // button check in the joystick test depends on.
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 8;
        desc.nbuttons = 20;
        desc.name = name;
        // The index is stored before anything is asserted, so if opening the pad fails, TearDown
        // still detaches the device.
        device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0) << SDL_GetError();
        pad = SDL_JoystickOpen(device);
        ASSERT_NE(pad, nullptr) << SDL_GetError();
    }
    SDL_Joystick* pad = nullptr;
    // SDL device indices start at 0, so -1 stands for no device.
    int device = -1;
};

TEST_F(InputTest, KeysDriveAxesFireAndEscape) {
    struct Case {
        SDL_Scancode key;
        float horizontal, vertical;
    } cases[] = {{SDL_SCANCODE_D, 1, 0},     {SDL_SCANCODE_A, -1, 0},   {SDL_SCANCODE_RIGHT, 1, 0},
                 {SDL_SCANCODE_LEFT, -1, 0}, {SDL_SCANCODE_W, 0, 1},    {SDL_SCANCODE_S, 0, -1},
                 {SDL_SCANCODE_UP, 0, 1},    {SDL_SCANCODE_DOWN, 0, -1}};
    // Each key is released again within its own pass, so every case starts from rest and the axis
    // it does not drive must read 0 as well.
    for (const Case& c : cases) {
        PushKey(true, c.key);
        Frame();
        EXPECT_EQ(Input::GetAxis("Horizontal"), c.horizontal) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(Input::GetAxis("Vertical"), c.vertical) << SDL_GetScancodeName(c.key);
        PushKey(false, c.key);
        Frame();
        EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
        EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    }
    PushKey(true, SDL_SCANCODE_A);
    PushKey(true, SDL_SCANCODE_D);
    Frame();
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);  // both ways at once cancel
    // No frame follows these releases directly; they are taken in by the next Frame(), together
    // with the Ctrl and Escape presses.
    PushKey(false, SDL_SCANCODE_A);
    PushKey(false, SDL_SCANCODE_D);

    PushKey(true, SDL_SCANCODE_LCTRL);
    PushKey(true, SDL_SCANCODE_ESCAPE);
    Frame();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    // Nothing is pushed before this frame: Escape is still held, so GetKey stays true while
    // GetKeyDown has to drop.
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    PushKey(false, SDL_SCANCODE_LCTRL);
    PushKey(false, SDL_SCANCODE_ESCAPE);
    Frame();
    EXPECT_FALSE(Input::GetButton("Fire1"));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    // A phone's back key is Escape.
    PushKey(true, SDL_SCANCODE_AC_BACK);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    PushKey(false, SDL_SCANCODE_AC_BACK);
    Frame();
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

TEST_F(InputTest, APressReleasedWithinOneFrameCountsForThatFrame) {
    // At a low frame rate a quick tap lands and lifts between two frames: the frame still sees it
    // held (fire fires once, Escape pauses), and the next frame sees it released.
    struct Case {
        const char* what;
        std::function<void(bool down)> push;
        // Either query may be null, and the loop then skips it: Fire1 is checked here only as a
        // level, the right button only as an edge, and Escape as both.
        std::function<bool()> held;
        std::function<bool()> wentDown;
    } cases[] = {
        {"left mouse button", [](bool down) { PushMouseButton(down, 320, 180); },
         [] { return Input::GetButton("Fire1"); }, nullptr},
        {"left Ctrl", [](bool down) { PushKey(down, SDL_SCANCODE_LCTRL); },
         [] { return Input::GetButton("Fire1"); }, nullptr},
        {"Escape", [](bool down) { PushKey(down, SDL_SCANCODE_ESCAPE); },
         [] { return Input::GetKey(KeyCode::Escape); }, [] { return Input::GetKeyDown(KeyCode::Escape); }},
        {"right mouse button", [](bool down) { PushMouseButton(down, 320, 180, SDL_BUTTON_RIGHT); }, nullptr,
         [] { return Input::RightMouseDown(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.push(true);
        // Both events are queued before a single Frame(), so a state that merely kept the last
        // event would read as released and miss the press.
        c.push(false);
        Frame();
        if (c.held) {
            EXPECT_TRUE(c.held());
        }
        if (c.wentDown) {
            EXPECT_TRUE(c.wentDown());
        }
        Frame();
        if (c.held) {
            EXPECT_FALSE(c.held());
        }
        if (c.wentDown) {
            EXPECT_FALSE(c.wentDown());
        }
    }
}

TEST_F(InputTest, MouseMotionButtonsAndPresence) {
    EXPECT_TRUE(Input::MousePresent());
    PushMouseMove(300, 200, 10, -5);
    PushMouseMove(310, 195, 10, 0);
    Frame();
    // The motions of one frame add up and are scaled by 0.1: 10 + 10 gives 2.0. Vertically, -5 + 0
    // gives +0.5, because SDL's y grows downwards and the sign is turned.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), 0.5f);  // up is positive
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);  // motion of this frame only

    PushMouseButton(true, 310, 195);
    PushMouseButton(true, 310, 195, SDL_BUTTON_RIGHT);
    Frame();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_TRUE(Input::RightMouseDown());
    Frame();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_FALSE(Input::RightMouseDown());  // an edge: the frame it went down
    PushMouseButton(false, 310, 195);
    PushMouseButton(false, 310, 195, SDL_BUTTON_RIGHT);
    Frame();
    EXPECT_FALSE(Input::GetButton("Fire1"));
}

TEST_F(InputTest, EveryKeyAndMouseButtonGoesThroughTheBindingsTable) {
    namespace KB = KeyBindings;
    // The roll keys by default.
    PushKey(true, SDL_SCANCODE_Q);
    Frame();
    // Q counts as -1 and E as +1 and the two are summed, so letting go of Q while E stays down
    // goes from 0 to 1 without a new press.
    EXPECT_EQ(Input::RollInput(), -1.0f);
    PushKey(true, SDL_SCANCODE_E);
    Frame();
    EXPECT_EQ(Input::RollInput(), 0.0f) << "both at once cancel";
    PushKey(false, SDL_SCANCODE_Q);
    Frame();
    EXPECT_EQ(Input::RollInput(), 1.0f);
    PushKey(false, SDL_SCANCODE_E);
    Frame();
    EXPECT_EQ(Input::RollInput(), 0.0f);

    // Moved: fire on F and the middle button, forward on I, switch weapon on X, next target on N,
    // pause on P; the old keys do nothing.
    KB::Table t = KB::Defaults();
    // An action has two slots, and assigning the pair replaces both, so the default inputs go even
    // where the second slot is left at kNone.
    t.inputs[static_cast<size_t>(KB::Action::Fire)] = {SDL_SCANCODE_F, KB::Code::MouseMiddle};
    t.inputs[static_cast<size_t>(KB::Action::Forward)] = {SDL_SCANCODE_I, KB::kNone};
    t.inputs[static_cast<size_t>(KB::Action::SwitchWeapon)] = {SDL_SCANCODE_X, KB::kNone};
    t.inputs[static_cast<size_t>(KB::Action::NextTarget)] = {SDL_SCANCODE_N, KB::kNone};
    t.inputs[static_cast<size_t>(KB::Action::Pause)] = {SDL_SCANCODE_P, KB::kNone};
    KB::SetCurrent(t);
    // The default inputs are tried first, on their own, so that a true result could only come from
    // a binding that outlived SetCurrent.
    PushKey(true, SDL_SCANCODE_LCTRL);
    PushKey(true, SDL_SCANCODE_W);
    PushKey(true, SDL_SCANCODE_T);
    PushMouseButton(true, 320, 180, SDL_BUTTON_RIGHT);
    Frame();
    EXPECT_FALSE(Input::GetButton("Fire1"));
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_FALSE(Input::NextTargetDown());
    EXPECT_FALSE(Input::RightMouseDown());
    PushKey(false, SDL_SCANCODE_LCTRL);
    PushKey(false, SDL_SCANCODE_W);
    PushKey(false, SDL_SCANCODE_T);
    PushMouseButton(false, 320, 180, SDL_BUTTON_RIGHT);
    PushKey(true, SDL_SCANCODE_F);
    PushKey(true, SDL_SCANCODE_I);
    PushKey(true, SDL_SCANCODE_X);
    PushKey(true, SDL_SCANCODE_N);
    PushKey(true, SDL_SCANCODE_P);
    Frame();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_EQ(Input::GetAxis("Vertical"), 1.0f);
    // RightMouseDown follows the switch-weapon action rather than the physical button: X triggers
    // it here, while the right button itself did nothing a few lines up.
    EXPECT_TRUE(Input::RightMouseDown()) << "the switch-weapon press";
    EXPECT_TRUE(Input::NextTargetDown());
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape)) << "the pause press";
    EXPECT_FALSE(Input::BackKeyDown()) << "P pauses a battle but is no back key in the menus";
    for (SDL_Scancode k : {SDL_SCANCODE_F, SDL_SCANCODE_I, SDL_SCANCODE_X, SDL_SCANCODE_N, SDL_SCANCODE_P})
        PushKey(false, k);
    // Fire must be seen released before the middle button is tried; otherwise F could still be
    // holding Fire1 and the second slot would go untested.
    Frame();
    EXPECT_FALSE(Input::GetButton("Fire1"));
    PushMouseButton(true, 320, 180, SDL_BUTTON_MIDDLE);
    Frame();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    PushMouseButton(false, 320, 180, SDL_BUTTON_MIDDLE);
    Frame();
    EXPECT_FALSE(Input::GetButton("Fire1"));

    // Escape stays a back key and a pause, whatever the table.
    PushKey(true, SDL_SCANCODE_ESCAPE);
    Frame();
    // The table now has P for pause and nothing for Escape, so these three results come from
    // handling of Escape that does not go through the bindings.
    EXPECT_TRUE(Input::BackKeyDown());
    EXPECT_TRUE(Input::BackDown());
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    PushKey(false, SDL_SCANCODE_ESCAPE);
    Frame();
    EXPECT_FALSE(Input::BackKeyDown());
}

TEST_F(InputTest, TheMouseCanBeInvertedAndTheFirstPressIsKeptForTheBindingsPanel) {
    KeyBindings::Table t = KeyBindings::Defaults();
    t.invertMouseY = true;
    KeyBindings::SetCurrent(t);
    PushMouseMove(300, 200, 0, -5);
    Frame();
    // The same -5 that gives +0.5 by default gives -0.5 here: inversion changes the sign and
    // leaves the scale alone.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -0.5f) << "up is down";

    PushKey(true, SDL_SCANCODE_K);
    PushKey(true, SDL_SCANCODE_J);
    Frame();
    // K and J go down in the same frame, and the one pushed first is reported. A frame without a
    // new press gives 0, which is also SDL's unknown scancode and so cannot be mistaken for a key.
    EXPECT_EQ(Input::PressedInput(), SDL_SCANCODE_K);
    Frame();
    EXPECT_EQ(Input::PressedInput(), 0) << "held is not pressed";
    PushKey(false, SDL_SCANCODE_K);
    PushKey(false, SDL_SCANCODE_J);
    PushMouseButton(true, 320, 180, SDL_BUTTON_X1);
    Frame();
    // Mouse buttons share one number range with scancodes, as kMouse plus SDL's button number;
    // SDL_BUTTON_X1 is 4.
    EXPECT_EQ(Input::PressedInput(), KeyBindings::kMouse + 4);
    PushMouseButton(false, 320, 180, SDL_BUTTON_X1);
    Frame();
}

TEST_F(InputTest, VirtualJoystickNameAxesAndButtons) {
    EXPECT_TRUE(Input::JoystickNames().empty());
    AttachPad("Quadrant Test Pad");
    Frame();
    // This has to be an ASSERT, since the next line indexes the list.
    ASSERT_EQ(Input::JoystickNames().size(), 1u);
    EXPECT_EQ(Input::JoystickNames()[0], "Quadrant Test Pad");

    const char* axes[8] = {"JoystickX", "JoystickY", "3rdAxis", "4thAxis",
                           "5thAxis",   "6thAxis",   "7thAxis", "8thAxis"};
    // The values cover both ends, rest and points between. SDL's range is lopsided: -32768 / 32767
    // is about -1.00003, which the expected value clamps to -1, while 16384 gives about 0.50002.
    const Sint16 raw[8] = {32767, -32768, 16384, 0, -16384, 32767, 100, -32767};
    for (int i = 0; i < 8; ++i)
        SDL_JoystickSetVirtualAxis(pad, i, raw[i]);
    Frame();
    for (int i = 0; i < 8; ++i) {
        const float want = std::max(-1.0f, raw[i] / 32767.0f);
        EXPECT_NEAR(Input::GetAxis(axes[i]), want, 1e-4f) << axes[i];
        // The tolerance above would let -1.00003 pass, so the lower limit is checked exactly.
        EXPECT_GE(Input::GetAxis(axes[i]), -1.0f);
    }

    // The first button, one in between and the last of the pad's twenty, so a code range that is
    // cut short or shifted by one shows up.
    for (int b : {0, 4, 19}) {
        const int code = KeyCode::JoystickButton0 + b;
        SDL_JoystickSetVirtualButton(pad, b, 1);
        Frame();
        EXPECT_TRUE(Input::GetKey(code)) << code;
        EXPECT_TRUE(Input::GetKeyDown(code)) << code;
        Frame();
        EXPECT_TRUE(Input::GetKey(code)) << code;
        EXPECT_FALSE(Input::GetKeyDown(code)) << code;
        SDL_JoystickSetVirtualButton(pad, b, 0);
        Frame();
        EXPECT_FALSE(Input::GetKey(code)) << code;
    }
    EXPECT_FALSE(Input::GetKey(KeyCode::JoystickButton0 + 1));

    // A pad without a known layout goes back with its second button, and only on its press.
    SDL_JoystickSetVirtualButton(pad, 1, 1);
    Frame();
    // Button indices start at 0, so index 1 is the second button. BackDown takes the pad as well
    // as the keyboard, while BackKeyDown leaves the pad out.
    EXPECT_TRUE(Input::BackDown());
    EXPECT_FALSE(Input::BackKeyDown()) << "the pad's B is no Escape";
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape)) << "nor does it pause a battle";
    Frame();
    EXPECT_FALSE(Input::BackDown());
    SDL_JoystickSetVirtualButton(pad, 1, 0);
    Frame();

    // Unplugged: the name goes, the axes come back to rest.
    SDL_JoystickClose(pad);
    // Cleared along with the device index below so that TearDown does not close and detach a
    // second time.
    pad = nullptr;
    SDL_JoystickDetachVirtual(device);
    device = -1;
    Frame();
    EXPECT_TRUE(Input::JoystickNames().empty());
    // This axis was last set to 32767 and never moved back, so a 0 here means that unplugging
    // reset it.
    EXPECT_EQ(Input::GetAxis("JoystickX"), 0.0f);
}

TEST_F(InputTest, TouchesInPixelsFromTheBottomLeft) {
    PushFinger(SDL_FINGERDOWN, 11, 160, 90);
    Frame();
    ASSERT_EQ(Input::Touches().size(), 1u);
    EXPECT_FLOAT_EQ(Input::Touches()[0].position.x, 160.0f);
    // SDL measures y from the top and Input from the bottom, so a finger pushed at 90 is reported
    // at kHeight - 90; x passes through unchanged.
    EXPECT_FLOAT_EQ(Input::Touches()[0].position.y, kHeight - 90.0f);
    PushFinger(SDL_FINGERDOWN, 12, 600, 300);
    PushFinger(SDL_FINGERMOTION, 11, 200, 100);
    Frame();
    ASSERT_EQ(Input::Touches().size(), 2u);
    // Touches stay in the order they landed: the finger that moved keeps index 0 and the newcomer
    // takes index 1.
    EXPECT_FLOAT_EQ(Input::Touches()[0].position.x, 200.0f);
    EXPECT_FLOAT_EQ(Input::Touches()[0].position.y, kHeight - 100.0f);
    EXPECT_FLOAT_EQ(Input::Touches()[1].position.y, kHeight - 300.0f);
    EXPECT_NE(Input::Touches()[0].id, Input::Touches()[1].id);
    PushFinger(SDL_FINGERUP, 11, 200, 100);
    Frame();
    ASSERT_EQ(Input::Touches().size(), 1u);
    // Once the first finger lifts, the other one moves down to index 0. An index therefore does
    // not identify a finger from one frame to the next; the id is there for that.
    EXPECT_FLOAT_EQ(Input::Touches()[0].position.x, 600.0f);
    PushFinger(SDL_FINGERUP, 12, 600, 300);
    Frame();
    EXPECT_TRUE(Input::Touches().empty());
}

TEST_F(InputTest, FocusLossIsAnEdgeAndReleasesHeldInput) {
    PushKey(true, SDL_SCANCODE_W);
    PushFinger(SDL_FINGERDOWN, 1, 100, 100);
    Frame();
    // Confirms that W really is held; without this, the 0 after the focus loss would prove
    // nothing.
    ASSERT_EQ(Input::GetAxis("Vertical"), 1.0f);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    Frame();
    EXPECT_TRUE(Input::FocusLost());
    // No key-up or finger-up was pushed, so the release comes from the focus loss alone.
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_TRUE(Input::Touches().empty());
    Frame();
    EXPECT_FALSE(Input::FocusLost());
    SDL_Event bg{};
    // Being sent to the background is a second way to the same edge, with no window event
    // involved.
    bg.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&bg);
    Frame();
    EXPECT_TRUE(Input::FocusLost());
}

TEST_F(InputTest, TouchModeMouseIsOneFingerAndNoMouse) {
    Window(true);
    Frame();
    EXPECT_FALSE(Input::MousePresent());
    PushMouseMove(100, 50, 5, 5);
    PushMouseButton(true, 100, 50);
    Frame();
    // The left button normally fires, but in touch mode the press must only start a touch, and the
    // motion must not reach the mouse axes either.
    EXPECT_FALSE(Input::GetButton("Fire1"));
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    ASSERT_EQ(Input::Touches().size(), 1u);
    EXPECT_FLOAT_EQ(Input::Touches()[0].position.x, 100.0f);
    EXPECT_FLOAT_EQ(Input::Touches()[0].position.y, kHeight - 50.0f);
    PushMouseMove(140, 60, 40, 10);
    Frame();
    // Motion with the button down drags the same touch, and the button's release lifts it.
    EXPECT_FLOAT_EQ(Input::Touches()[0].position.x, 140.0f);
    PushMouseButton(false, 140, 60);
    Frame();
    EXPECT_TRUE(Input::Touches().empty());
    // Leaving touch mode has to bring the mouse back, so the mode is not a one-way switch.
    Window(false);
    Frame();
    EXPECT_TRUE(Input::MousePresent());
}

}  // namespace
}  // namespace qd::test
