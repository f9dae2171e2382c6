// Touch play: the floating left-half joystick, the throttle slider (by hand, and following a
// gamepad's throttle axis), and the on-screen controls built for a battle.
#include <fstream>

#include "TestSupport.h"
#include "controls/ConfiguredJoystick.h"
#include "controls/InstantJoystick.h"
#include "controls/ThrottleSlider.h"
#include "controls/TouchLayout.h"
#include "platform/core/Screen.h"
#include "platform/input/Input.h"
#include "platform/replay/ReplayControl.h"
#include "platform/storage/Storage.h"
#include "player/Player3D.h"
#include "scenes/PlayerShip.h"
#include "ui/HudLayout.h"
#include "ui/UserInterface.h"

namespace qd::test {
namespace {

// Tests put touches, joystick axes and the mouse flag into the shared Input::Virtual(), step the
// world by whole frames, then read back axes, slider, label and object visibility. Touch builds a
// bare joystick with a knob, Throttle wires a slider to a ship, and TouchLayoutTest builds the
// full set of battle controls. Input, screen and replay state live outside the world, so
// world().Reset() between cases makes new objects but is not relied on to restore those. Input
// must be set before the frame that is to see it.
class Touch : public WorldTest {
  protected:
    // The mouse flag is cleared after the base set-up, so tests start in touch play; a test that
    // wants a mouse sets the flag itself. The data folder points at the temporary directory
    // because Throttle::Build writes its gamepad file there.
    void SetUp() override {
        WorldTest::SetUp();
        Input::Virtual().mousePresent = false;
        DataFolder::SetPath(dir.Path());
    }
    // Size and UI scale are global to the process, and the tests here change them, so both go back
    // to fixed values for whatever runs next.
    void TearDown() override {
        Screen::SetSize(1280, 720);
        Screen::SetUiScale(1.0f);
        WorldTest::TearDown();
    }
    /// A joystick with its knob, on a screen `width` pixels wide, started.
    InstantJoystick& MakeJoystick(int width) {
        Screen::SetSize(width, width / 2);
        // Touches left from an earlier case would otherwise be seen in the joystick's first frame
        // and set a centre before the test begins.
        Input::Virtual().touches.clear();
        GameObject* ship = world().Create("Ship");
        InstantJoystick& stick = ship->AddComponent<InstantJoystick>();
        GameObject* knobObject = world().Create("Knob");
        UiRect& r = knobObject->AddComponent<UiRect>();
        r.anchor = Vec2(0.0f);
        // The fixture keeps the latest knob. After world().Reset() this pointer belongs to the
        // previous world until MakeJoystick is called again, so KnobShown and KnobCentre must not
        // be used in between.
        knob = &r;
        stick.leftJoystickImage = &r;
        // One frame lets the joystick start with no touch present; the hidden knob is checked
        // after this.
        Frames(1);
        return stick;
    }
    // Replaces the whole set of touches and runs one frame. Ids follow the position in the list,
    // so the first point of successive calls is the same finger moving, and an empty list lifts
    // all fingers.
    void TouchAt(std::initializer_list<Vec2> points) {
        auto& touches = Input::Virtual().touches;
        touches.clear();
        int id = 0;
        for (Vec2 p : points)
            touches.push_back({id++, p});
        Frames(1);
    }
    bool KnobShown() const { return knob->Object().ActiveSelf(); }
    // The screen box gives a corner and a size; half the size is added so that the result compares
    // directly with touch positions.
    Vec2 KnobCentre() const {
        const UiRect::Box b = knob->ScreenBox();
        return {b.x + b.width * 0.5f, b.y + b.height * 0.5f};
    }

    TempDir dir;
    UiRect* knob = nullptr;
};

TEST_F(Touch, KnobIsHiddenAtCreation) {
    MakeJoystick(1280);
    EXPECT_FALSE(KnobShown());
}

TEST_F(Touch, OnlyTheLeftHalfDrivesTheJoystick) {
    struct Case {
        int width;
        float x;
        bool drives;
    };
    // The cases straddle the edge of the joystick's half. At width 1920 the last driving pixel is
    // 960, exactly half, but at 1024 it is 510 and not 512, so the limit is not simply width / 2.
    const Case cases[] = {
        {1920, 960.0f, true},  {1920, 961.0f, false}, {1024, 510.0f, true},
        {1024, 511.0f, false}, {1024, 0.0f, true},
    };
    for (const Case& c : cases) {
        world().Reset();
        InstantJoystick& stick = MakeJoystick(c.width);
        TouchAt({{c.x, 100.0f}});
        EXPECT_EQ(KnobShown(), c.drives) << c.width << " " << c.x;
        // A drag of 40 pixels left gives -40 / 80 = -0.5 if the first touch set a centre. From 961
        // the second touch lands at 921, inside the left half, but it is then the first one there
        // and sets the centre, so the axis still reads 0. From 0 the drag goes to -40 and must
        // keep steering.
        TouchAt({{c.x - 40.0f, 100.0f}});
        EXPECT_FLOAT_EQ(stick.horizontal_left(), c.drives ? -0.5f : 0.0f) << c.width << " " << c.x;
    }
}

TEST_F(Touch, DragGivesAxesFromWhereTheThumbLanded) {
    InstantJoystick& stick = MakeJoystick(1920);
    TouchAt({{300.0f, 300.0f}});
    EXPECT_TRUE(KnobShown());
    EXPECT_EQ(stick.vertical_left(), 0.0f);  // the first frame only sets the centre
    EXPECT_EQ(stick.horizontal_left(), 0.0f);
    EXPECT_EQ(KnobCentre(), Vec2(300.0f, 300.0f));
    // Full deflection is 80 pixels, measured from the landing point: 40 / 80 = 0.5 vertically,
    // while 120 / 80 = 1.5 is held at 1.
    TouchAt({{420.0f, 340.0f}});  // 40 up, 120 right
    EXPECT_FLOAT_EQ(stick.vertical_left(), 0.5f);
    EXPECT_FLOAT_EQ(stick.horizontal_left(), 1.0f);
    EXPECT_EQ(KnobCentre(), Vec2(380.0f, 340.0f));  // stops 80 right of the centre
    // Offsets of -100 and -120 are limited to -80 on either axis separately, not by the length of
    // the drag, which leaves the knob at 300 - 80 = 220 both ways.
    TouchAt({{200.0f, 180.0f}});                    // a diagonal drag reaches the square's corner
    EXPECT_FLOAT_EQ(stick.vertical_left(), -1.0f);
    EXPECT_FLOAT_EQ(stick.horizontal_left(), -1.0f);
    EXPECT_EQ(KnobCentre(), Vec2(220.0f, 220.0f));
}

TEST_F(Touch, LiftingOrMovingRightZeroesAndHides) {
    for (bool lift : {true, false}) {
        world().Reset();
        InstantJoystick& stick = MakeJoystick(1920);
        TouchAt({{300.0f, 300.0f}});
        // Moves 40 right and 40 down, so both axes are away from zero and the zeroes expected
        // after the release mean something.
        TouchAt({{340.0f, 260.0f}});
        ASSERT_FLOAT_EQ(stick.horizontal_left(), 0.5f);
        if (lift) {
            TouchAt({});
        } else {
            // The same finger, still down, crosses the middle at 960. That must count as a release
            // just as lifting does.
            TouchAt({{1500.0f, 260.0f}});
        }
        EXPECT_EQ(stick.vertical_left(), 0.0f) << lift;
        EXPECT_EQ(stick.horizontal_left(), 0.0f) << lift;
        EXPECT_FALSE(KnobShown()) << lift;
        // The next touch is a fresh centre.
        TouchAt({{100.0f, 100.0f}});
        EXPECT_EQ(stick.horizontal_left(), 0.0f);
        // 20 pixels from the new centre at 100 give 20 / 80 = 0.25. Had the old centre at 300
        // survived, the axis would be at -1.
        TouchAt({{120.0f, 100.0f}});
        EXPECT_FLOAT_EQ(stick.horizontal_left(), 0.25f);
    }
}

TEST_F(Touch, RightHalfAloneLeavesTheJoystickReleased) {
    InstantJoystick& stick = MakeJoystick(1920);
    TouchAt({{1500.0f, 300.0f}});
    // A drag of 200 pixels on each axis would be full deflection if the right half counted.
    TouchAt({{1700.0f, 500.0f}});
    EXPECT_FALSE(KnobShown());
    EXPECT_EQ(stick.horizontal_left(), 0.0f);
    // A left thumb and a right thumb together: only the left one steers.
    TouchAt({{300.0f, 300.0f}, {1500.0f, 300.0f}});
    // The left thumb moves 20 pixels, for 0.25, while the right one moves 400 and 600. Any mixing
    // of the two would push the axes to their limits.
    TouchAt({{320.0f, 300.0f}, {1900.0f, 900.0f}});
    EXPECT_FLOAT_EQ(stick.horizontal_left(), 0.25f);
    EXPECT_EQ(stick.vertical_left(), 0.0f);
}

TEST_F(Touch, NothingMovesAtTimeScaleZeroAndTheKnobGoes) {
    InstantJoystick& stick = MakeJoystick(1920);
    TouchAt({{300.0f, 300.0f}});
    TouchAt({{340.0f, 300.0f}});
    EXPECT_TRUE(KnobShown());
    world().SetTimeScale(0.0f);
    TouchAt({});
    // The axis keeps (340 - 300) / 80 = 0.5 although the touch list is now empty: with time
    // stopped the release does not reach the axes, while the knob's visibility is still updated.
    EXPECT_FLOAT_EQ(stick.horizontal_left(), 0.5f);
    // Paused or the match over, nothing steers: the knob is not left standing on the end screen.
    EXPECT_FALSE(KnobShown());
    // Back in play with the thumb still down, it shows again.
    world().SetTimeScale(1.0f);
    TouchAt({{340.0f, 300.0f}});
    EXPECT_TRUE(KnobShown());
}

// --- throttle slider ----------------------------------------------------------------------------

class Throttle : public Touch {
  protected:
    // Builds a ship and a slider joined the way the battle joins them: a slider change calls
    // OnSliderChange, which can pass the value on through setThrottle to AdjustThrottle. With
    // `throttleAxis`, the gamepad's name and settings file are in place before ConfiguredJoystick
    // is added, so that it can find them when it starts.
    void Build(bool throttleAxis) {
        if (throttleAxis) {
            Input::Virtual().joystickNames = {"Test Pad"};
            // The file name is the joystick's name without its space. The temporary stream is
            // closed at the end of the statement, so the text is on disk before any component
            // could read it.
            std::ofstream(dir.File("TestPad.ini")) << "Throttle=-1,3rdAxis,False,1\n";
        }
        GameObject* shipObject = world().Create("Ship");
        shipObject->AddComponent<ConfiguredJoystick>();
        ship = &shipObject->AddComponent<Player3D>();
        shipObject->AddComponent<InstantJoystick>();
        GameObject* ui = world().Create("ThrottleUi");
        slider = &ui->AddComponent<UiSlider>();
        // The range reaches below zero because the throttle does too; a range from 0 would cut off
        // the -0.3 expected later.
        slider->minValue = -1.0f;
        slider->maxValue = 1.0f;
        text = &ui->AddComponent<UiLabel>();
        throttle = &ui->AddComponent<ThrottleSlider>();
        throttle->throttleSlider = slider;
        throttle->throttleText = text;
        throttle->player = shipObject;
        // The callbacks capture local copies of the pointers rather than the fixture, so they stay
        // tied to the objects built here.
        Player3D* p = ship;
        throttle->setThrottle = [p](float value) { p->AdjustThrottle(value); };
        ThrottleSlider* t = throttle;
        slider->onValueChanged = [t] { t->OnSliderChange(); };
        Frames(1);
    }
    Player3D* ship = nullptr;
    UiSlider* slider = nullptr;
    UiLabel* text = nullptr;
    ThrottleSlider* throttle = nullptr;
};

TEST_F(Throttle, LabelIsAWholePercentage) {
    // Values are rounded to the nearest whole percent: 0.257 is 25.7 and gives 26%, and 0.995
    // gives 100%. A tiny negative such as -0.001 must give 0% without a minus sign.
    const std::pair<float, const char*> cases[] = {
        {0.5f, "50%"},    {0.0f, "0%"},    {1.0f, "100%"},   {0.257f, "26%"},
        {-0.25f, "-25%"}, {-0.001f, "0%"}, {0.995f, "100%"},
    };
    for (const auto& [value, label] : cases)
        EXPECT_EQ(ThrottleSlider::ThrottleLabel(value), label) << value;
}

TEST_F(Throttle, SliderSetsTheThrottleWithoutAMouse) {
    Build(false);
    EXPECT_EQ(text->Text(), "0%");
    slider->SetValue(0.5f);
    EXPECT_EQ(text->Text(), "50%");
    EXPECT_FLOAT_EQ(ship->ThrottleValue(), 0.5f);
}

TEST_F(Throttle, SliderHasNoEffectWithAMouse) {
    Input::Virtual().mousePresent = true;
    Build(false);
    slider->SetValue(0.75f);
    // The label follows the slider even with a mouse present; what is held back is the ship's
    // throttle, which stays at 0.
    EXPECT_EQ(text->Text(), "75%");
    EXPECT_EQ(ship->ThrottleValue(), 0.0f);
}

TEST_F(Throttle, ConfiguredAxisDrivesTheSliderAndTheHandIsOverruled) {
    Build(true);
    // Index 2 is the third axis, the one named in the settings file. The throttle comes out with
    // the opposite sign, so -0.6 reads as 0.6.
    Input::Virtual().joystickAxes[2] = -0.6f;
    Frames(1);
    EXPECT_FLOAT_EQ(slider->Value(), 0.6f);
    EXPECT_EQ(text->Text(), "60%");
    EXPECT_FLOAT_EQ(ship->ThrottleValue(), 0.6f);  // read by the ship itself from the axis
    slider->SetValue(0.1f);                        // by hand
    EXPECT_EQ(text->Text(), "10%");
    // The hand changes slider and label at once, but the ship keeps the axis value, and the next
    // frame puts the slider back.
    EXPECT_FLOAT_EQ(ship->ThrottleValue(), 0.6f);
    Frames(1);
    EXPECT_FLOAT_EQ(slider->Value(), 0.6f);
    EXPECT_EQ(text->Text(), "60%");
    // Also while paused.
    world().SetTimeScale(0.0f);
    Input::Virtual().joystickAxes[2] = 0.3f;
    Frames(1);
    EXPECT_FLOAT_EQ(slider->Value(), -0.3f);
}

// --- the battle's touch controls ----------------------------------------------------------------

class TouchLayoutTest : public Touch {
  protected:
    // Hangs the weapons under the ship and lists them in the same order, so an index into
    // `weapons` matches the order of creation.
    GameObject* MakeShip(int weaponCount) {
        GameObject* shipObject = world().Create("Ship");
        shipObject->AddComponent<ConfiguredJoystick>();
        Player3D& p = shipObject->AddComponent<Player3D>();
        for (int i = 0; i < weaponCount; ++i) {
            GameObject* w = world().Create("Weapon", shipObject);
            w->AddComponent<Weapon>().parent = shipObject;
            p.weapons.push_back(w);
        }
        return shipObject;
    }
    /// The touch controls around a one-weapon ship, acting on the match that `hud` keeps.
    GameObject* Controls(GameObject* hud) {
        GameObject* shipObject = MakeShip(1);
        return BuildTouchControls(shipObject, ShipTouchActions(shipObject, hud));
    }
    // Looks at direct children alone and skips those without a rectangle.
    static std::vector<UiRect*> Rects(GameObject* root) {
        std::vector<UiRect*> rects;
        for (GameObject* c : root->Children()) {
            if (UiRect* r = c->GetComponent<UiRect>()) rects.push_back(r);
        }
        return rects;
    }
};

TEST_F(TouchLayoutTest, ControlsAreWiredToTheShipAndTheHud) {
    GameObject* hud = BuildHud();
    GameObject* shipObject = MakeShip(2);
    GameObject* root = BuildTouchControls(shipObject, ShipTouchActions(shipObject, hud));
    Frames(1);
    InstantJoystick* stick = shipObject->GetComponent<InstantJoystick>();
    ASSERT_NE(stick, nullptr);
    ASSERT_TRUE(stick->leftJoystickImage);
    EXPECT_EQ(stick->leftJoystickImage->Object().Parent(), root);

    GameObject* fire = root->FindChild("FireBtn");
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(fire->GetComponent<UiButton>(), nullptr);  // held, it holds Input's "FireBtn"
    EXPECT_EQ(fire->GetComponent<UiButton>()->holds, Input::VirtualButton::FireBtn);

    Player3D* ship = shipObject->GetComponent<Player3D>();
    // Two weapons are needed here: one click has to move the selection from index 0 to 1.
    root->FindChild("WeaponSwitchButton")->GetComponent<UiButton>()->Click();
    EXPECT_EQ(ship->SelectedWeapon(), 1);

    // The HUD already has a pause button; no second one is made.
    EXPECT_EQ(root->FindChild("TouchPauseButton"), nullptr);

    ThrottleSlider* throttle = root->GetComponent<ThrottleSlider>();
    ASSERT_NE(throttle, nullptr);
    throttle->throttleSlider->SetValue(0.4f);
    EXPECT_FLOAT_EQ(ship->ThrottleValue(), 0.4f);
    EXPECT_EQ(throttle->throttleText->Text(), "40%");
}

TEST_F(TouchLayoutTest, OwnPauseButtonWhenTheHudHasNone) {
    GameObject* hud = world().Create("Hud");
    hud->SetTag(Tags::UserInterface);
    // This HUD has a match to pause but no PauseButton child, which is what makes the controls
    // bring their own.
    hud->AddComponent<UserInterface>().match = &hud->AddComponent<Match>();
    GameObject* root = Controls(hud);
    Frames(1);
    GameObject* pause = root->FindChild("TouchPauseButton");
    ASSERT_NE(pause, nullptr);
    pause->GetComponent<UiButton>()->Click();
    EXPECT_EQ(world().TimeScale(), 0.0f);
}

TEST_F(TouchLayoutTest, ShownOnlyWithoutAMouse) {
    // The HUD's pause button goes with them: in mouse play the pointer is locked, so it could never
    // be clicked there (Escape pauses).
    GameObject* hud = BuildHud();
    GameObject* pause = hud->FindChild("PauseButton");
    ASSERT_NE(pause, nullptr);
    GameObject* root = Controls(hud);
    Frames(1);
    GameObject* fire = root->FindChild("FireBtn");
    EXPECT_TRUE(fire->ActiveSelf());
    EXPECT_TRUE(pause->ActiveSelf());
    Input::Virtual().mousePresent = true;
    Frames(1);
    EXPECT_FALSE(fire->ActiveSelf());
    EXPECT_FALSE(root->FindChild("Throttle")->ActiveSelf());
    EXPECT_FALSE(pause->ActiveSelf());
    Input::Virtual().mousePresent = false;
    Frames(1);
    EXPECT_TRUE(fire->ActiveSelf());
    EXPECT_TRUE(pause->ActiveSelf());

    world().Reset();
    // Set before anything is built, to cover a game that begins with a mouse; the part above
    // covers one that appears and goes during play.
    Input::Virtual().mousePresent = true;
    GameObject* desktopHud = BuildHud();
    GameObject* desktop = Controls(desktopHud);
    Frames(1);
    EXPECT_FALSE(desktop->FindChild("FireBtn")->ActiveSelf());
    EXPECT_FALSE(desktopHud->FindChild("PauseButton")->ActiveSelf());
}

TEST_F(TouchLayoutTest, NoTouchControlIsDrawnOverAReplay) {
    // A battle watched again: the replay's own bar has the controls that work there; FIRE, WEAPON,
    // BOOST, the throttle and the pause button would only be drawn dead.
    GameObject* hud = BuildHud();
    GameObject* root = Controls(hud);
    Frames(1);
    const char* names[] = {"FireBtn", "WeaponSwitchButton", "BoostButton", "Throttle", "ThrottleText"};
    for (const char* name : names)
        EXPECT_TRUE(root->FindChild(name)->ActiveSelf()) << name;
    // Replay state is shared by the whole process, so it is switched back below, which also shows
    // that the controls return.
    ReplayControl::State().active = true;
    Frames(1);
    for (const char* name : names)
        EXPECT_FALSE(root->FindChild(name)->ActiveSelf()) << name;
    EXPECT_FALSE(hud->FindChild("PauseButton")->ActiveSelf());
    // A recorded thumb on the left half shows no knob either.
    Input::Virtual().touches = {{0, {200.0f, 200.0f}}};
    // One frame would be enough to set a centre and show the knob in ordinary play; the second
    // covers a thumb that stays down.
    Frames(2);
    EXPECT_FALSE(root->FindChild("JoystickKnob")->ActiveSelf());
    ReplayControl::State().active = false;
    Frames(1);
    EXPECT_TRUE(root->FindChild("FireBtn")->ActiveSelf());
}

TEST_F(TouchLayoutTest, TheBoostButtonHoldsTheBoost) {
    GameObject* hud = BuildHud();
    GameObject* root = Controls(hud);
    Frames(1);
    UiButton* boost = root->FindChild("BoostButton")->GetComponent<UiButton>();
    ASSERT_NE(boost, nullptr);
    EXPECT_EQ(boost->holds, Input::VirtualButton::BoostBtn);
    EXPECT_EQ(boost->label, "BOOST");
}

TEST_F(TouchLayoutTest, ButtonsSitOnTheRightHalfAndTheCentreStaysClear) {
    struct Display {
        int width, height;
    };
    // Landscape windows and phones; the UI scale fits the 1280 x 720 reference layout in, as the
    // window does.
    const Display displays[] = {{1280, 720},  {1920, 1080}, {2400, 1080},
                                {2960, 1440}, {800, 480},   {3200, 1440}};
    for (const Display& d : displays) {
        world().Reset();
        Screen::SetSize(d.width, d.height);
        // The smaller ratio wins, so the layout fits both ways: 2400 x 1080 gives min(1.875, 1.5)
        // = 1.5, and 800 x 480 gives min(0.625, 0.667) = 0.625.
        Screen::SetUiScale(std::min(d.width / 1280.0f, d.height / 720.0f));
        GameObject* hud = world().Create("Hud");
        hud->SetTag(Tags::UserInterface);
        // With no pause button in this HUD, the controls add their own, so it is measured along
        // with the rest.
        hud->AddComponent<UserInterface>().match = &hud->AddComponent<Match>();
        GameObject* root = Controls(hud);
        const std::string why = std::to_string(d.width) + "x" + std::to_string(d.height);
        const float cx = d.width * 0.5f, cy = d.height * 0.5f;
        std::vector<UiRect::Box> boxes;
        for (UiRect* r : Rects(root)) {
            // The knob floats to wherever the thumb lands, so the rules for fixed controls do not
            // apply to it.
            if (r->Object().Name() == "JoystickKnob") continue;
            const UiRect::Box b = r->ScreenBox();
            boxes.push_back(b);
            const std::string name = why + " " + r->Object().Name();
            EXPECT_GE(b.x, cx) << name;  // the left half is the joystick's
            EXPECT_LE(b.x + b.width, static_cast<float>(d.width)) << name;
            EXPECT_GE(b.y, 0.0f) << name;
            EXPECT_LE(b.y + b.height, static_cast<float>(d.height)) << name;
            // Clear of the crosshair: a margin of a tenth of the height around the centre.
            const float m = d.height * 0.1f;
            // Two boxes overlap when they do so on both axes. At 1920 x 1080 the margin is 108, so
            // the area to keep clear runs from 852 to 1068 across and from 432 to 648 in height.
            const bool coversCentre =
                b.x < cx + m && b.x + b.width > cx - m && b.y < cy + m && b.y + b.height > cy - m;
            EXPECT_FALSE(coversCentre) << name;
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const auto& a = boxes[i];
                const auto& b = boxes[j];
                // The comparisons are strict, so controls that share an edge pass. Starting `j` at
                // i + 1 compares a pair once and never a box with itself.
                const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                                     b.y < a.y + a.height;
                EXPECT_FALSE(overlap) << why << " controls " << i << " and " << j;
            }
        }
    }
}

}  // namespace
}  // namespace qd::test
