// The player's ship: creation, flight (velocity from keys, throttle or a gamepad's throttle axis;
// turning from gamepad, mouse or touch, in that order of preference), pause keys, health with
// damage and pickups, weapon switching, and the aiming ray's target read-out.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>

#include "TestSupport.h"
#include "ai/AIUnit.h"
#include "ai/DroneBuilder.h"
#include "ai/HardPoint.h"
#include "controls/ConfiguredJoystick.h"
#include "controls/InstantJoystick.h"
#include "platform/core/Screen.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "platform/storage/Events.h"
#include "platform/storage/Storage.h"
#include "player/Pickup.h"
#include "player/Player3D.h"
#include "player/Weapon.h"
#include "projectiles/Shot.h"
#include "scenes/PlayerShip.h"
#include "scenes/Scenery.h"
#include "ui/DamageCue.h"
#include "ui/EndAccount.h"
#include "ui/HudLayout.h"
#include "ui/UserInterface.h"
#include "world/Account.h"
#include "world/ShipView.h"
#include "world/Shooters.h"
#include "world/Vocabulary.h"

#include "CountAllocations.h"  // `allocations`: every allocation of this program, counted

namespace qd::test {
namespace {

// Flies a ship through a test world one frame at a time under virtual input, then reads the
// outcome from its body, attitude, health, weapons and HUD. The fixture builds the HUD first, then
// the ship with its colliders, joysticks, ray point and weapons, and steps one frame so that
// creation has run. From there a test either sets input and steps frames, or calls a contact
// handler or ship method directly. Bindings and settings that matter at creation are set before
// the ship is built. A test that resets the world builds again before it touches the fixture's
// pointers.
constexpr float kDt = 1.0f / 60.0f;

// Stands where the HUD would and writes down what the ship, its weapons and its aim marks tell it,
// in the order they tell it.
class ShipLog final : public Component, public ShipView {
  public:
    // One entry per call, so a test can compare content and order in a single equality check; an
    // extra or missing call fails it as surely as a wrong value.
    std::vector<std::string> heard;
    // The direction is dropped here and only the share is kept: 100 damage to a ship of 1000
    // health is noted as "hit 0.100".
    void ShipHit(Vec3 from, float share) override { Note("hit", share); }
    void HealthChanged(float fraction) override { Note("health", fraction); }
    void ReadoutChanged(std::string_view readout) override {
        heard.push_back("readout " + std::string(readout));
    }
    void MessageSent(std::string message, float seconds) override { Note("message " + message, seconds); }
    void WeaponChanged(std::string label) override { heard.push_back("weapon " + label); }
    // The aim marks are noted as bare words without their values. They are here so that a stray
    // call still shows up in the exact list comparison.
    void CrosshairMoved(Vec2) override { heard.push_back("crosshair"); }
    void LeadPipMoved(bool, Vec2) override { heard.push_back("pip"); }
    void LockChanged(bool, bool, std::string_view, bool, Vec2) override { heard.push_back("lock"); }

  private:
    void Note(const std::string& what, float value) {
        char number[32];
        // Three fixed decimals make the entries comparable as text, free of float noise. snprintf
        // cuts off at the buffer's size, so even a huge value cannot write past it.
        std::snprintf(number, sizeof number, " %.3f", value);
        heard.push_back(what + number);
    }
};

class Ship : public WorldTest {
  protected:
    void SetUp() override {
        // The base fixture's set-up runs first, and the data folder then points into this test's
        // own directory, where the bindings file is also written.
        WorldTest::SetUp();
        DataFolder::SetPath(dir.Path());
        Screen::SetSize(1280, 720);
    }

    /// The HUD, then the ship with `weaponNames` weapons, created (one frame stepped) unless told not.
    Player3D& Build(std::vector<std::string> weaponNames = {"Laser"}, bool start = true) {
        // The fixture's pointers are assigned anew on each call, which is what lets a test reset
        // the world and build a second ship.
        hud = BuildHud()->GetComponent<UserInterface>();
        GameObject* o = world().Create("PlayerShip");
        body = &o->AddComponent<RigidBody>();
        o->AddComponent<SphereCollider>().radius = 2.0f;
        // Both joystick components are present on each ship, so which of them steers depends on
        // the input state of the test and not on how the ship was put together.
        o->AddComponent<ConfiguredJoystick>();
        touch = &o->AddComponent<InstantJoystick>();
        Player3D& p = o->AddComponent<Player3D>();
        // The ray point is a child of the ship, so it turns with the ship's heading.
        GameObject* ray = world().Create("RayPoint", o);
        p.rayPoint = ray;
        p.readAim = ReadAim;
        for (const std::string& name : weaponNames) {
            // Weapons are children of the ship and stand in the order of the names given. That
            // order gives the slot numbers that SelectedWeapon and WeaponAt use.
            GameObject* w = world().Create(name, o);
            Weapon& weapon = w->AddComponent<Weapon>();
            // This name is what the label shows and what an ammo pickup is matched against, letter
            // for letter.
            weapon.weaponName = name;
            weapon.player = o;
            weapon.parent = o;
            p.weapons.push_back(w);
        }
        // Handed the HUD and the match as the scene's builder hands them.
        p.userInterface = &hud->Object();
        p.match = hud->match;
        for (const ObjectRef& w : p.weapons)
            w->GetComponent<Weapon>()->userInterface = &hud->Object();
        ship = &p;
        // Creation happens in this frame: after it the pointer is locked when there is a mouse,
        // the first weapon is the only active one and its label is written.
        if (start) Frames(1, kDt);
        return p;
    }
    /// A gamepad named "Test Pad" whose bindings file holds `lines`.
    void Gamepad(const std::string& lines) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the ship is built. The file name is the gamepad's name
        // without its space.
        std::ofstream(dir.File("TestPad.ini")) << lines;
        Input::Virtual().joystickNames = {"Test Pad"};
    }
    /// One frame, then the frame's input edges and motion cleared as the platform does.
    void Frame(float dt = kDt) {
        // Step comes before the clearing, so a press or mouse motion set by the test is seen by
        // exactly one step. Held states such as rollRight or a gamepad axis survive and must be
        // reset by the test.
        world().Step(dt);
        Input::BeginFrame();
    }
    Weapon* WeaponAt(int i) const { return ship->weapons[i]->GetComponent<Weapon>(); }
    std::string WeaponLabel() const { return hud->weaponText->Text(); }
    // The bar is drawn by scaling, so its x scale is the health fraction: 960 of 1000 reads 0.96.
    float HealthBar() const { return hud->healthBar->scale.x; }
    /// A shot object of `damage` (not started: only its fields matter to the ship).
    GameObject* MakeShot(int damage) {
        GameObject* s = world().Create("Shot");
        // Team, shooter and shooterRef keep their defaults; tests that care who fired fill them in
        // before delivering the shot.
        s->AddComponent<Shot>().damage = damage;
        return s;
    }
    GameObject* MakePickup(std::string weapon, int amount, bool isHealth) {
        GameObject* o = world().Create("Pickup");
        Pickup& p = o->AddComponent<Pickup>();
        // For a health pickup the name is passed empty and `amount` counts health instead of
        // ammunition.
        p.weaponAmmo = std::move(weapon);
        p.weaponAmount = amount;
        p.isHealth = isHealth;
        return o;
    }
    /// Euler-free read of the ship's attitude: its forward and up directions.
    Vec3 Forward() const { return ship->Object().Forward(); }

    // Holds the gamepad bindings and the event logs. GoogleTest makes a new fixture object for
    // each test, so no test sees another's files.
    TempDir dir;
    // These are plain pointers to objects that the world created; the fixture does not delete
    // them.
    UserInterface* hud = nullptr;
    Player3D* ship = nullptr;
    RigidBody* body = nullptr;
    InstantJoystick* touch = nullptr;
};

// --- creation -------------------------------------------------------------------------------------

TEST_F(Ship, CreationFillsHealthLocksThePointerAndSelectsTheFirstWeapon) {
    Player3D& p = Build({"Laser", "Missile", "Mine"});
    EXPECT_EQ(p.health, 1000.0f);
    EXPECT_EQ(p.userInterface, ObjectRef(&hud->Object()));
    EXPECT_TRUE(Input::CursorLocked());
    EXPECT_FALSE(Input::CursorVisible());
    // Exactly one weapon object is active at a time; the others exist but are switched off until
    // selected.
    EXPECT_TRUE(p.weapons[0]->ActiveSelf());
    EXPECT_FALSE(p.weapons[1]->ActiveSelf());
    EXPECT_FALSE(p.weapons[2]->ActiveSelf());
    EXPECT_EQ(p.SelectedWeapon(), 0);
    // The label is the weapon's name and its ammunition; 30 is what a weapon starts with when
    // nothing else sets it.
    EXPECT_EQ(WeaponLabel(), "Laser: 30");
}

TEST_F(Ship, TouchPlayLeavesThePointerAlone) {
    // Set before Build, because the pointer is locked during creation, in the frame that Build
    // steps.
    Input::Virtual().mousePresent = false;
    Build();
    EXPECT_FALSE(Input::CursorLocked());
    EXPECT_TRUE(Input::CursorVisible());
}

// --- velocity -------------------------------------------------------------------------------------

TEST_F(Ship, VelocityFromKeysWithAMouse) {
    Build();
    struct Case {
        float vertical, horizontal;
        Vec3 velocity;
    };
    // Sideways speed is 20 times the horizontal input and forward speed 50 times the vertical one,
    // each with its sign. Half forward and half left gives -0.5 x 20 = -10 and 0.5 x 50 = 25.
    const Case cases[] = {
        {1.0f, 0.0f, {0, 0, 50}},  {-1.0f, 0.0f, {0, 0, -50}},  {0.0f, 1.0f, {20, 0, 0}},
        {1.0f, 1.0f, {20, 0, 50}}, {0.5f, -0.5f, {-10, 0, 25}}, {0.0f, 0.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Input::Virtual().vertical = c.vertical;
        Input::Virtual().horizontal = c.horizontal;
        Frame();
        const Vec3 v = body->Velocity();
        EXPECT_NEAR(glm::length(v - c.velocity), 0.0f, 1e-4f) << c.vertical << " " << c.horizontal;
    }
    // The two parts are added without limiting the sum, so flying diagonally is faster than flying
    // straight: the root of 20 x 20 + 50 x 50 = 2900 is 53.85.
    Input::Virtual().vertical = Input::Virtual().horizontal = 1.0f;
    Frame();
    EXPECT_NEAR(glm::length(body->Velocity()), 53.85165f, 1e-3f);
}

TEST_F(Ship, VelocityFollowsTheShipsHeading) {
    Build();
    Input::Virtual().mouseX = 60.0f;  // 60 x 0.5 x 3 = a quarter turn to the right
    Frame();
    // Thrust waits for a second frame so the turn is complete when it is applied. Frame has
    // cleared the mouse motion, so the heading stays at 90 degrees and full forward points along
    // +x.
    Input::Virtual().vertical = 1.0f;
    Frame();
    EXPECT_NEAR(glm::length(body->Velocity() - Vec3(50, 0, 0)), 0.0f, 1e-3f);
}

TEST_F(Ship, ConfiguredThrottleAxisSignDependsOnMousePresence) {
    for (bool mouse : {true, false}) {
        world().Reset();
        // Must come before the mouse and gamepad are set up, or it would wipe them. It also clears
        // the axis values left by the previous pass.
        Input::ResetAll();
        Input::Virtual().mousePresent = mouse;
        Gamepad("Throttle=-1,3rdAxis,False,1\n");
        Build();
        Input::Virtual().joystickAxes[2] = -0.5f;
        Input::Virtual().horizontal = 1.0f;  // strafing is off with a throttle axis
        Input::Virtual().vertical = 1.0f;
        Frame();
        // Half an axis at speed 50 gives 25 either way; only the sign differs. With a mouse the
        // axis value is used as it is, and without one it is negated.
        EXPECT_NEAR(body->Velocity().z, mouse ? -25.0f : 25.0f, 1e-4f) << mouse;
        EXPECT_NEAR(body->Velocity().x, 0.0f, 1e-6f) << mouse;
    }
}

TEST_F(Ship, ThrottleSliderDrivesOnlyTouchPlay) {
    Build();
    // With a mouse present the slider must not keep the value: it still reads 0 after the frame,
    // and so does the velocity.
    ship->AdjustThrottle(1.0f);
    Frame();
    EXPECT_EQ(ship->ThrottleValue(), 0.0f);
    EXPECT_EQ(body->Velocity(), Vec3(0.0f));

    world().Reset();
    // The mouse goes away before the second ship is built, so creation and flight both run as
    // touch play.
    Input::Virtual().mousePresent = false;
    Build();
    Input::Virtual().vertical = 1.0f;  // keys do nothing without a mouse
    Frames(30);
    EXPECT_EQ(body->Velocity(), Vec3(0.0f));
    EXPECT_EQ(ship->Object().Position(), Vec3(0.0f));
    ship->AdjustThrottle(0.5f);
    Frame();
    // The slider's 0.5 times the default forward speed of 50 gives 25. Raising that speed to 100
    // below doubles the velocity while the slider stays where it was.
    EXPECT_NEAR(glm::length(body->Velocity() - Vec3(0, 0, 25)), 0.0f, 1e-4f);
    ship->SetYSensitivity(100.0f);
    Frame();
    EXPECT_NEAR(body->Velocity().z, 50.0f, 1e-4f);
}

TEST_F(Ship, SensitivitySetters) {
    Build();
    // These two scale the flight velocity, sideways and forward. They are separate from the look
    // sensitivity in the settings.
    ship->SetXSensitivity(7.0f);
    ship->SetYSensitivity(9.0f);
    Input::Virtual().vertical = Input::Virtual().horizontal = 1.0f;
    Frame();
    EXPECT_NEAR(glm::length(body->Velocity() - Vec3(7, 0, 9)), 0.0f, 1e-4f);
}

// --- look -------------------------------------------------------------------------------------------

/// The angle in degrees between two directions.
float Degrees(Vec3 a, Vec3 b) {
    // Rounding can push the dot product of two equal unit vectors slightly above 1, where acos
    // returns NaN and the comparison would fail. The clamp prevents that.
    return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

TEST_F(Ship, MouseTurnsPerFrameInTheExpectedSenses) {
    Build();
    Input::Virtual().mouseX = 1.0f;  // right
    Frame();
    const Vec3 f = Forward();
    EXPECT_GT(f.x, 0.0f);
    EXPECT_NEAR(Degrees(f, kForward), 1.5f, 1e-3f);  // 1 x 0.5 x 3 degrees
    // The mouse step is this frame's motion: a longer frame does not turn further.
    world().Reset();
    Build();
    Input::Virtual().mouseX = 1.0f;
    // Three times the usual frame time with the same motion must still give 1.5 degrees. Scaling
    // by time here would give 4.5.
    Frame(1.0f / 20.0f);
    EXPECT_NEAR(Degrees(Forward(), kForward), 1.5f, 1e-3f);

    world().Reset();
    Build();
    Input::Virtual().mouseY = 1.0f;  // up
    Frame();
    EXPECT_GT(Forward().y, 0.0f);
}

TEST_F(Ship, SensitivityIsReadAtEachUse) {
    Build();
    // Changed after the ship has been created, so a value cached at the start would give 1.5
    // degrees. Read at use it gives 1 x 1 x 3 = 3.
    Settings::SetFloat(Keys::Sensitivity, 1.0f);
    Input::Virtual().mouseX = 1.0f;
    Frame();
    EXPECT_NEAR(Degrees(Forward(), kForward), 3.0f, 1e-3f);
}

TEST_F(Ship, TouchJoystickTurnsHalfADegreePerFrameAtSixtyFramesOnAStraightUnscaledStick) {
    // The rules' step: a touch sensitivity of 1 and a straight curve (the defaults turn faster; see
    // FlightTests).
    Settings::SetFloat(Keys::TouchSensitivity, 1.0f);
    Settings::SetFloat(Keys::TouchCurve, 1.0f);
    Input::Virtual().mousePresent = false;
    Build();
    // The finger has to land in one frame and move in a later one: the first position is the point
    // the drag is measured from. The same touch id ties the two together.
    Input::Virtual().touches = {{0, {200.0f, 200.0f}}};
    Frame();
    Input::Virtual().touches = {{0, {200.0f, 300.0f}}};  // full up
    Frame();                                             // the joystick reads it this frame
    // Measured from here and not from the start, so it does not matter whether the ship already
    // turned in the frame where the stick was first read.
    const Vec3 before = Forward();
    Frame();
    EXPECT_NEAR(Degrees(Forward(), before), 0.5f, 1e-3f);
    EXPECT_GT(Forward().y, before.y);  // dragging up pitches the nose up
    // Twice the frame time, twice the step: the same turning rate.
    const Vec3 before2 = Forward();
    // Half a degree per 60th of a second is 30 degrees per second, so 2/60 s must give 1 degree.
    Frame(2.0f / 60.0f);
    EXPECT_NEAR(Degrees(Forward(), before2), 1.0f, 1e-3f);
}

TEST_F(Ship, GamepadStepScalesWithFrameTime) {
    Gamepad("Pitch=-1,JoystickY,False,1\nYaw=-1,JoystickX,False,1\n");
    Build();
    // Axis 0 is the one bound as JoystickX, axis 1 as JoystickY and axis 2 as 3rdAxis. They are
    // held values, so they do not need setting again for the second frame.
    Input::Virtual().joystickAxes[0] = 1.0f;
    Frame();
    EXPECT_NEAR(Degrees(Forward(), kForward), 1.5f, 1e-3f);
    EXPECT_GT(Forward().x, 0.0f);
    const Vec3 before = Forward();
    // The axis is still full, so the rate of 90 degrees per second gives 3 degrees in 1/30 s. This
    // is the opposite of the mouse, whose step ignores the frame time.
    Frame(1.0f / 30.0f);
    EXPECT_NEAR(Degrees(Forward(), before), 3.0f, 1e-3f);
}

TEST_F(Ship, GamepadNeedsBothPitchAndYawElseMouseOrTouch) {
    Gamepad("Pitch=-1,JoystickY,False,1\n");
    Build();
    Input::Virtual().joystickAxes[1] = 1.0f;  // ignored: no valid "Yaw"
    // Both sources are pushed at once and along different directions, so the result tells which
    // one was used: the mouse can only yaw here, the gamepad could only pitch.
    Input::Virtual().mouseX = 1.0f;
    Frame();
    EXPECT_GT(Forward().x, 0.0f);
    EXPECT_NEAR(Forward().y, 0.0f, 1e-5f);

    world().Reset();
    // The gamepad and its pitch-only bindings are kept for this half. Only the mouse is removed,
    // which leaves touch as the next choice.
    Input::Virtual().mousePresent = false;
    Build();
    Input::Virtual().joystickAxes[1] = 1.0f;
    Input::Virtual().touches = {{0, {200.0f, 200.0f}}};
    Frame();
    Input::Virtual().touches = {{0, {280.0f, 200.0f}}};  // full right
    Frame();
    Frame();
    EXPECT_GT(Forward().x, 0.0f);
    EXPECT_NEAR(Forward().y, 0.0f, 1e-5f);
}

TEST_F(Ship, WithoutARollAxisTheShipNeverRolls) {
    Gamepad("Pitch=-1,JoystickY,False,1\nYaw=-1,JoystickX,False,1\n");
    Build();
    Input::Virtual().joystickAxes[0] = 0.7f;
    Input::Virtual().joystickAxes[1] = 0.0f;
    // Sixty steps let even a tiny roll per step add up until it exceeds the tolerance, which a
    // single frame might not show.
    for (int i = 0; i < 60; ++i)
        Frame();
    // A pure yaw keeps the ship's right along the horizon.
    EXPECT_NEAR(ship->Object().Right().y, 0.0f, 1e-4f);
    EXPECT_NEAR(ship->Object().Up().y, 1.0f, 1e-4f);
}

TEST_F(Ship, RollAxisRollsAndKeepsItsLastStep) {
    Gamepad("Pitch=-1,JoystickY,False,1\nYaw=-1,JoystickX,False,1\nRoll=-1,3rdAxis,False,1\n");
    Build();
    Input::Virtual().joystickAxes[2] = 1.0f;
    Frame();
    // The nose is still level and forward, so the right vector's rise against its x part is the
    // roll angle. The check below takes the absolute value and so leaves the sense of the roll
    // open.
    const float rollAngle = glm::degrees(std::atan2(ship->Object().Right().y, ship->Object().Right().x));
    EXPECT_NEAR(std::fabs(rollAngle), 1.5f, 1e-3f);
    EXPECT_NEAR(Degrees(Forward(), kForward), 0.0f, 1e-3f);
}

TEST_F(Ship, RollKeysRollWithMouseTouchOrGamepadAtTheGamepadsRate) {
    // Roll right lowers the right wing, roll left raises it, 1.5 degrees per 60th of a second at
    // the default sensitivity, whatever else steers; the nose stays where it was.
    struct Case {
        const char* what;
        bool mouse;
        // A null pointer means no gamepad is attached for this case.
        const char* pad;
    } cases[] = {{"mouse", true, nullptr},
                 {"touch", false, nullptr},
                 {"gamepad", true, "Pitch=-1,JoystickY,False,1\nYaw=-1,JoystickX,False,1\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().Reset();
        Input::ResetAll();
        Input::Virtual().mousePresent = c.mouse;
        if (c.pad) Gamepad(c.pad);
        Build();
        Input::Virtual().rollRight = true;
        Frame();
        // With a level nose the right vector's y part is the sine of the roll angle, negative when
        // the right wing is down.
        EXPECT_NEAR(glm::degrees(std::asin(ship->Object().Right().y)), -1.5f, 1e-3f);
        EXPECT_NEAR(Degrees(Forward(), kForward), 0.0f, 1e-3f);
        Frame(2.0f / 60.0f);  // twice the time, twice the roll
        EXPECT_NEAR(glm::degrees(std::asin(ship->Object().Right().y)), -4.5f, 1e-3f);
        // The roll keys are held states that Frame does not clear, so one is released before the
        // other is pressed. The angle runs -1.5, then -1.5 - 3 = -4.5, then -4.5 + 1.5 = -3.
        Input::Virtual().rollRight = false;
        Input::Virtual().rollLeft = true;
        Frame();
        EXPECT_NEAR(glm::degrees(std::asin(ship->Object().Right().y)), -3.0f, 1e-3f);
        Input::Virtual().rollLeft = false;
    }
}

// --- pause and switching -----------------------------------------------------------------------

TEST_F(Ship, EscapePausesAndNothingMovesWhilePaused) {
    Build({"Laser", "Missile"});
    Input::Virtual().vertical = 1.0f;
    Frame();
    // Both the held state and the press are set, as on a real key press. Frame clears only the
    // press, so the key counts as held for the rest of the test.
    Input::Virtual().escape = Input::Virtual().escapeDown = true;  // pressed this frame
    Frame();
    EXPECT_EQ(world().TimeScale(), 0.0f);
    EXPECT_TRUE(hud->userPause);
    const Vec3 position = ship->Object().Position();
    const Quat rotation = ship->Object().LocalRotation();
    // Paused: no turning, no moving, no switching, and the held key does not pause again.
    hud->userPause = false;
    // The HUD's flag was just lowered by hand while the time scale is still 0, so a second pause
    // would raise it again and be caught at the end.
    Input::Virtual().mouseX = 5.0f;
    for (int i = 0; i < 10; ++i) {
        // Raised anew on each pass, since Frame clears it; ten presses in all must leave the first
        // weapon selected.
        Input::Virtual().rightMouseDown = true;
        Frame();
    }
    EXPECT_EQ(ship->Object().LocalRotation(), rotation);
    EXPECT_EQ(ship->Object().Position(), position);
    EXPECT_EQ(ship->SelectedWeapon(), 0);
    EXPECT_FALSE(hud->userPause);
}

TEST_F(Ship, EscapePausesOnItsPressAndAKeyStillHeldDoesNotPauseAgain) {
    Build({"Laser", "Missile"});
    Frame();
    // A tap between two frames: the frame sees the press only.
    Input::Virtual().escapeDown = true;
    Frame();
    EXPECT_TRUE(hud->userPause);
    EXPECT_EQ(world().TimeScale(), 0.0f);
    // Resumed while the key is still down: no new press, so the game plays on.
    hud->ResumeButtonClick();
    // The key is now held without a press. A ship that looked at the held state instead of the
    // press would pause again in the frames that follow.
    Input::Virtual().escapeDown = false;
    Input::Virtual().escape = true;
    Frames(5);
    EXPECT_FALSE(hud->userPause);
    EXPECT_EQ(world().TimeScale(), 1.0f);
}

TEST_F(Ship, GamepadButtonsSwitchWeaponsAndPause) {
    // The bound number is 330 plus the button's index, so 332 is button 2 and 337 is button 7.
    Gamepad("SwitchWeapons=332,,False,1\nPause=337,,False,1\n");
    Build({"Laser", "Missile"});
    Input::Virtual().joystickButtons[2] = Input::Virtual().joystickButtonsDown[2] = true;
    Frame();
    EXPECT_EQ(ship->SelectedWeapon(), 1);
    // The button is still held but its press was cleared. With two weapons, switching on the held
    // state would wrap back to 0 here.
    Frame();  // held, not pressed again
    EXPECT_EQ(ship->SelectedWeapon(), 1);
    Input::Virtual().joystickButtons[7] = Input::Virtual().joystickButtonsDown[7] = true;
    Frame();
    EXPECT_EQ(world().TimeScale(), 0.0f);
}

TEST_F(Ship, RightMouseButtonSwitchesOnlyWithAMouse) {
    Build({"Laser", "Missile"});
    Input::Virtual().rightMouseDown = true;
    Frame();
    EXPECT_EQ(ship->SelectedWeapon(), 1);
    Input::Virtual().mousePresent = false;
    // Starting from slot 1 makes a wrongly accepted click visible: with two weapons it would wrap
    // to 0.
    Input::Virtual().rightMouseDown = true;
    Frame();
    EXPECT_EQ(ship->SelectedWeapon(), 1);
}

TEST_F(Ship, SwitchingWrapsAndKeepsEachWeaponsState) {
    Player3D& p = Build({"Laser", "Missile", "Mine"});
    // An unusual count marks this weapon. After three switches, 0 to 1 to 2 to 0, it must come
    // back with 7 and not a fresh 30, so switching only deactivates a weapon.
    WeaponAt(0)->ammoLevel = 7;
    p.SwitchWeapon();
    EXPECT_EQ(p.SelectedWeapon(), 1);
    EXPECT_FALSE(p.weapons[0]->ActiveSelf());
    EXPECT_TRUE(p.weapons[1]->ActiveSelf());
    EXPECT_EQ(WeaponLabel(), "Missile: 30");
    p.SwitchWeapon();
    p.SwitchWeapon();
    EXPECT_EQ(p.SelectedWeapon(), 0);
    EXPECT_TRUE(p.weapons[0]->ActiveSelf());
    EXPECT_EQ(WeaponLabel(), "Laser: 7");
}

TEST_F(Ship, SwitchingASingleWeaponRewritesItsLabel) {
    Player3D& p = Build({"Laser"});
    // Emptied first, because the right text was already there from creation and would otherwise
    // prove nothing.
    hud->weaponText->SetText("");
    p.SwitchWeapon();
    EXPECT_EQ(p.SelectedWeapon(), 0);
    EXPECT_TRUE(p.weapons[0]->ActiveSelf());
    EXPECT_EQ(WeaponLabel(), "Laser: 30");
}

// --- health ---------------------------------------------------------------------------------------

TEST_F(Ship, ExactlyZeroHealthFliesOnAndTheNextHitEndsTheMatch) {
    Build();
    EXPECT_FALSE(ship->TakeDamage(0.0f));
    GameObject* shot = MakeShot(1000);
    // The contact handlers are called directly here, which tests the ship's response without
    // needing shapes to meet in the physics step.
    ship->OnTriggerEnter(*shot);
    EXPECT_EQ(ship->health, 0.0f);
    EXPECT_TRUE(shot->IsDestroying());
    EXPECT_EQ(world().TimeScale(), 1.0f);
    EXPECT_EQ(HealthBar(), 0.0f);
    // Takes the ship from 0 to below 0, which ends the match; health is then shown as 0, not -1.
    // It arrives as a solid collision, which is handled like the trigger contact above.
    ship->OnCollisionEnter(*MakeShot(1));
    EXPECT_EQ(ship->health, 0.0f);
    EXPECT_EQ(world().TimeScale(), 0.0f);
    EXPECT_EQ(hud->pauseTitleText->Text(), "Game Over!");
    EXPECT_EQ(HealthBar(), 0.0f);
}

TEST_F(Ship, EveryBlowIsLoggedWithWhatItTookWhatIsLeftAndWhoStruckIt) {
    struct Case {
        const char* what;
        int invulnerability;
        std::vector<int> shots;  // damage of each shot, struck by team 2; -1 flies into a planet
        const char* lastLine;    // the fields of the last entry after "type"
    };
    // The logged amount is the blow's full damage, not the health it removed: 990 leaves 10, and
    // the next blow logs 20 with 0 left. Likewise an invulnerable ship logs 500 and stays at 1000.
    const Case cases[] = {
        {"an enemy shot", 0, {30}, R"("amount":30,"health":970,"max_health":1000,"team":2})"},
        {"a second shot", 0, {30, 45}, R"("amount":45,"health":925,"max_health":1000,"team":2})"},
        {"the blow that empties the ship",
         0,
         {990, 20},
         R"("amount":20,"health":0,"max_health":1000,"team":2})"},
        {"a planet names no shooter", 0, {-1}, R"("amount":2000,"health":0,"max_health":1000,"team":null})"},
        {"invulnerable", 1, {500}, R"("amount":500,"health":1000,"max_health":1000,"team":2})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().Reset();
        // Set on each pass, so no case inherits the flag of the one before it.
        Settings::SetInt(Keys::Invulnerability, c.invulnerability);
        Build();
        const std::string path = dir.File("hits.jsonl");
        // Opened after Build, so entries written during creation are not in the file. The path is
        // the same on each pass and the count below relies on the log starting empty.
        ASSERT_TRUE(Events::Open(path));
        for (int damage : c.shots) {
            if (damage < 0) {
                GameObject* planet = Scenery::AddPlanet(Vec3(0, 0, 500), 100.0f);
                ship->OnCollisionEnter(*planet);
                continue;
            }
            GameObject* shot = MakeShot(damage);
            shot->GetComponent<Shot>()->team = 2;
            ship->OnTriggerEnter(*shot);
        }
        // Closing comes before reading, so that the file holds each entry.
        Events::Close();
        std::ifstream in(path);
        std::vector<std::string> hits;
        for (std::string line; std::getline(in, line);) {
            if (line.find(R"("type":"player_damaged")") != std::string::npos) hits.push_back(line);
        }
        // One entry per blow, no more and no fewer. It also makes sure there is a last entry
        // before back() is used.
        ASSERT_EQ(hits.size(), c.shots.size());
        // The fields are glued to the type in one search string, so they must follow it directly
        // and in this order.
        EXPECT_NE(hits.back().find(R"("type":"player_damaged",)" + std::string(c.lastLine)),
                  std::string::npos)
            << hits.back();
    }
}

TEST_F(Ship, TheBlowThatDestroysTheShipNamesWhatDidItOnTheEndScreenAndInTheLog) {
    struct Case {
        const char* what;
        Shooters::Kind kind;  // of the shooter, when `shooter` is set
        const char* shooter;  // "" for a shot whose shooter is not known; nullptr for a planet
        int team;
        const char* cause;   // the end screen's line
        const char* logged;  // the fields of player_destroyed after "type"
    };
    // Names the killer in three ways: team and shooter, "your own" for the player's weapon, or the
    // team's fire alone when the shooter is not known. In the last two rows the kind is only a
    // filler, because no shooter is set from it.
    const Case cases[] = {
        {"an enemy battery", Shooters::Kind::HardPoint, "Bastion battery", 1,
         "Destroyed by Orange Bastion battery",
         R"("killer_kind":"hardpoint","killer_name":"Bastion battery","killer_team":1})"},
        {"a fighter", Shooters::Kind::Unit, "Dart fighter", 2, "Destroyed by Teal Dart fighter",
         R"("killer_kind":"unit","killer_name":"Dart fighter","killer_team":2})"},
        {"the ship's own missile", Shooters::Kind::Player, "Missile", 0, "Destroyed by your own Missile",
         R"("killer_kind":"player","killer_name":"Missile","killer_team":0})"},
        {"a shot nobody named", Shooters::Kind::Unit, "", 3, "Destroyed by Purple fire",
         R"("killer_kind":null,"killer_name":null,"killer_team":3})"},
        {"a planet", Shooters::Kind::Unit, nullptr, 0, "Flew into the planet",
         R"("killer_kind":null,"killer_name":null,"killer_team":null})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().Reset();
        Build();
        const std::string path = dir.File("end.jsonl");
        ASSERT_TRUE(Events::Open(path));
        ship->OnTriggerEnter(*MakeShot(990));  // a blow that leaves it flying names nothing
        // 990 leaves 10 health, so nothing is on record as having destroyed the ship yet. The next
        // blow, 50 from a shot or a planet, takes it below zero.
        EXPECT_FALSE(Account::Current().destroyed);
        if (c.shooter) {
            GameObject* shot = MakeShot(50);
            Shot& s = *shot->GetComponent<Shot>();
            s.team = c.team;
            // With an empty name the shooter stays unset while the team remains, which is why that
            // log entry has a null kind and name but still carries team 3.
            if (*c.shooter) s.shooter = Shooters::Id(c.kind, c.shooter);
            ship->OnTriggerEnter(*shot);
        } else {
            ship->OnCollisionEnter(*Scenery::AddPlanet(Vec3(0, 0, 500), 100.0f));
        }
        Events::Close();
        EXPECT_EQ(world().TimeScale(), 0.0f);
        EXPECT_EQ(Account::Current().cause, c.cause);
        const EndAccount* end = hud->Object().GetComponent<EndAccount>();
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->causeText->Text(), c.cause);
        // The cause has a text of its own, so the end text must not repeat it.
        EXPECT_EQ(hud->pauseSubText->Text().find(c.cause), std::string::npos)
            << "beside the end text, not in it";
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_GE(lines.size(), 2u);
        const std::string destroyed = R"("type":"player_destroyed",)" + std::string(c.logged);
        size_t at = 0;
        // Finds the entry by position and not only by content, because its neighbours are checked
        // too: the blow comes before it and the end of the match after it.
        while (at < lines.size() && lines[at].find("player_destroyed") == std::string::npos)
            ++at;
        ASSERT_LT(at, lines.size()) << "no player_destroyed line";
        EXPECT_NE(lines[at].find(destroyed), std::string::npos) << lines[at];
        ASSERT_LT(at + 1, lines.size());
        EXPECT_NE(lines[at + 1].find(R"("type":"match_ended")"), std::string::npos)
            << "then the end of the match";
        EXPECT_NE(lines[at - 1].find(R"("type":"player_damaged")"), std::string::npos) << "after the blow";
    }
}

TEST_F(Ship, TakeDamageReportsZeroOrBelow) {
    Build();
    EXPECT_FALSE(ship->TakeDamage(999.0f));
    // Takes exactly the last point, 999 + 1, and already reports true at 0. This return value
    // alone therefore does not mean the match is over, since a hit to exactly 0 lets the ship fly
    // on.
    EXPECT_TRUE(ship->TakeDamage(1.0f));
    EXPECT_TRUE(ship->TakeDamage(1.0f));
    EXPECT_EQ(ship->health, -1.0f);  // TakeDamage alone does not clamp; the hit handling does
}

TEST_F(Ship, InvulnerabilityKeepsHealthButStillConsumesShots) {
    // Any value but zero counts as on, negative ones included.
    for (int flag : {1, 7, -1}) {
        world().Reset();
        Settings::SetInt(Keys::Invulnerability, flag);
        Build();
        // Set wrong on purpose: health does not change in this test, so only a bar that is
        // rewritten on the hit can read 1 again.
        hud->healthBar->scale.x = 0.25f;
        GameObject* shot = MakeShot(5000);
        ship->OnTriggerEnter(*shot);
        EXPECT_EQ(ship->health, 1000.0f) << flag;
        EXPECT_TRUE(shot->IsDestroying()) << flag;
        EXPECT_EQ(HealthBar(), 1.0f) << flag;
        EXPECT_EQ(world().TimeScale(), 1.0f) << flag;
    }
}

TEST_F(Ship, PlayersOwnShotHurtsAndArrivesThroughPhysics) {
    Build();
    // A shot of the player's own, flying into the ship's sphere.
    Template* t = world().AddTemplate("OwnShot", [] {
        GameObject* o = World::Get().Create("OwnShot");
        Shot& s = o->AddComponent<Shot>();
        s.damage = 40;
        o->AddComponent<RigidBody>();
        // A trigger collider, so the contact reaches the ship through its trigger handler and the
        // shot does not push it.
        o->AddComponent<SphereCollider>().isTrigger = true;
        return o;
    });
    GameObject* shot = world().Instantiate(*t, Vec3(0, 0, 10), kIdentity);
    // Both ways of marking a shot as the player's own are set, and it must still cost its 40
    // damage.
    shot->GetComponent<Shot>()->parent = &ship->Object();
    shot->GetComponent<Shot>()->isPlayerShot = true;
    shot->GetComponent<RigidBody>()->SetVelocity(Vec3(0, 0, -60));
    // Taken while the shot is alive, because the plain pointer cannot be tested once the object is
    // gone; the reference then reads as false.
    const ObjectRef ref(shot);
    // From 10 units out at 60 units per second the shot meets the ship's sphere of radius 2 in
    // less than 8 / 60 = 0.13 s, so half a second is ample.
    RunUntil(world().TimeExact() + 0.5);
    EXPECT_EQ(ship->health, 960.0f);
    EXPECT_FALSE(ref);
    EXPECT_FLOAT_EQ(HealthBar(), 0.96f);
}

TEST_F(Ship, FlyingIntoAPlanetWrecksTheShipUnlessInvulnerable) {
    struct Case {
        int invulnerability;
        float health;
        float timeScale;
    } cases[] = {{0, 0.0f, 0.0f}, {1, 1000.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.invulnerability);
        world().Reset();
        Settings::SetInt(Keys::Invulnerability, c.invulnerability);
        Build();
        // The surface 60 units ahead; the ship flies at it at full speed.
        const ObjectRef planet(Scenery::AddPlanet(Vec3(0, 0, 210), 300.0f));
        // The centre at 210 less the radius of 150 leaves 60 units, which at 50 units per second
        // takes about 1.2 s, well inside the 180 frames below.
        Input::Virtual().vertical = 1.0f;
        Frames(180);  // 3 s; frames, not game time, which stops with the match
        Input::Virtual().vertical = 0.0f;
        EXPECT_EQ(ship->health, c.health);
        EXPECT_EQ(world().TimeScale(), c.timeScale) << "the match ends in defeat";
        // The reference is tested before it is followed, so a removed planet fails the check and
        // does not crash the test.
        EXPECT_TRUE(planet && !planet->IsDestroying()) << "the planet stays";
    }
}

TEST_F(Ship, OtherObjectsAreLeftAlone) {
    Build();
    GameObject* wall = world().Create("Wall");
    ship->OnCollisionEnter(*wall);
    EXPECT_FALSE(wall->IsDestroying());
    EXPECT_EQ(ship->health, 1000.0f);
}

TEST_F(Ship, HealthPickupIsCappedAndRefreshesTheBar) {
    Build();
    ship->health = 980.0f;
    GameObject* pickup = MakePickup("", 50, true);
    // 980 + 50 would be 1030; the cap brings it to 1000.
    ship->OnTriggerEnter(*pickup);
    EXPECT_EQ(ship->health, 1000.0f);
    EXPECT_EQ(HealthBar(), 1.0f);
    EXPECT_TRUE(pickup->IsDestroying());
    // A negative one lowers health, even below zero, and does not end the match.
    ship->health = 10.0f;
    ship->OnTriggerEnter(*MakePickup("", -30, true));
    EXPECT_EQ(ship->health, -20.0f);
    EXPECT_EQ(world().TimeScale(), 1.0f);
}

TEST_F(Ship, AmmoPickupForTheSelectedWeaponShowsAtOnce) {
    Build({"Laser", "Missile"});
    ship->SwitchWeapon();
    ship->OnTriggerEnter(*MakePickup("Missile", 12, false));
    EXPECT_EQ(WeaponAt(1)->ammoLevel, 42);
    EXPECT_EQ(WeaponLabel(), "Missile: 42");
    EXPECT_EQ(hud->messageText->Text(), "Picked up Missile ammo");
    // The message is sent for 2 seconds, so it must be gone 2.1 seconds later.
    RunUntil(world().TimeExact() + 2.1);
    EXPECT_EQ(hud->messageText->Text(), "");
}

TEST_F(Ship, AmmoPickupForADeselectedWeaponShowsWhenSelected) {
    Build({"Laser", "Missile"});
    ship->OnTriggerEnter(*MakePickup("Missile", 5, false));
    // A weapon that is switched off still takes ammunition, 30 + 5, but must not write its label
    // over that of the selected one.
    EXPECT_EQ(WeaponAt(1)->ammoLevel, 35);
    EXPECT_EQ(WeaponLabel(), "Laser: 30");
    ship->SwitchWeapon();
    EXPECT_EQ(WeaponLabel(), "Missile: 35");
}

TEST_F(Ship, TellsWhicheverViewItWasHandedWhatHappenedInOrder) {
    Build({"Laser", "Missile"});
    ShipLog& log = world().Create("Listener")->AddComponent<ShipLog>();
    // The ship and each weapon hold their own reference to the view, so all of them are
    // redirected; otherwise the weapon labels would still go to the HUD.
    ship->userInterface = &log.Object();
    for (const ObjectRef& w : ship->weapons)
        w->GetComponent<Weapon>()->userInterface = &log.Object();
    ship->OnTriggerEnter(*MakeShot(100));
    ship->OnTriggerEnter(*MakePickup("", 50, true));
    ship->OnTriggerEnter(*MakePickup("Missile", 5, false));
    ship->SwitchWeapon();
    ship->OnTriggerEnter(*MakePickup("Missile", 1, false));
    // Health falls to 900 and rises to 950 of 1000. The first ammo pickup gives only a message
    // because the missile is not selected; switching shows 35, and the second pickup shows 36 at
    // once.
    EXPECT_EQ(log.heard,
              (std::vector<std::string>{"hit 0.100", "health 0.900", "health 0.950",
                                        "message Picked up Missile ammo 2.000", "weapon Missile: 35",
                                        "message Picked up Missile ammo 2.000", "weapon Missile: 36"}));
    // The HUD it was built with heard none of it.
    EXPECT_EQ(HealthBar(), 1.0f);
    EXPECT_EQ(WeaponLabel(), "Laser: 30");
}

TEST_F(Ship, AmmoGoesToTheFirstWeaponOfThatNameOnly) {
    Build({"Laser", "Laser"});
    ship->OnTriggerEnter(*MakePickup("Laser", 3, false));
    EXPECT_EQ(WeaponAt(0)->ammoLevel, 33);
    EXPECT_EQ(WeaponAt(1)->ammoLevel, 30);
}

TEST_F(Ship, PickupForAnUnknownWeaponIsConsumedSilently) {
    Build({"Laser"});
    GameObject* pickup = MakePickup("laser", 3, false);  // names match exactly
    // The pickup is used up although no weapon matches, and with no message.
    ship->OnTriggerEnter(*pickup);
    EXPECT_TRUE(pickup->IsDestroying());
    EXPECT_EQ(WeaponAt(0)->ammoLevel, 30);
    EXPECT_EQ(hud->messageText->Text(), "");
}

TEST_F(Ship, AContactAlreadyConsumedThisFrameCountsOnce) {
    Build();
    GameObject* shot = MakeShot(100);
    ship->OnTriggerEnter(*shot);
    // The first contact marks the shot for destruction, and that mark makes the second one a
    // no-op: 1000 - 100 = 900, where counting both would give 800.
    ship->OnCollisionEnter(*shot);
    EXPECT_EQ(ship->health, 900.0f);
}

TEST_F(Ship, UncollectedPickupGoesAfterItsTime) {
    Build();
    // The second, shorter time proves that the pickup obeys its own field and not a fixed minute.
    for (float life : {60.0f, 3.0f}) {
        const double start = world().TimeExact();
        GameObject* o = MakePickup("Laser", 1, false);
        o->GetComponent<Pickup>()->destroyTime = life;
        const ObjectRef ref(o);
        // Steps of 0.05 s keep the long wait cheap, and the margin of 0.1 s on either side is two
        // such steps.
        RunUntil(start + life - 0.1, 0.05f);
        EXPECT_TRUE(ref) << life;
        RunUntil(start + life + 0.1, 0.05f);
        EXPECT_FALSE(ref) << life;
    }
    EXPECT_EQ(Pickup().destroyTime, 60.0f);
}

// --- aiming ray -----------------------------------------------------------------------------------

class AimingRay : public Ship {
  protected:
    /// A static target 100 units ahead of the ship, with a box collider.
    template <class T>
    T& Target(const char* tag) {
        // Tests pick the component type, which decides how the ray reads the object, and the tag,
        // which decides between allied and enemy.
        GameObject* o = world().Create("Target");
        o->SetTag(tag);
        o->SetPosition(Vec3(0, 0, 100));
        o->AddComponent<BoxCollider>().size = Vec3(10.0f);
        T& t = o->AddComponent<T>();
        target = o;
        return t;
    }
    std::string Readout() const { return hud->hudText->Text(); }
    GameObject* target = nullptr;
};

TEST_F(AimingRay, EnemyUnitShowsItsBarAndBecomesTheGuidedTarget) {
    Build({"Laser", "Missile"});
    AIUnit& unit = Target<AIUnit>("Team3");
    unit.unitName = "Drone";
    Frame();
    EXPECT_EQ(Readout(), "Enemy\nDrone");
    EXPECT_TRUE(unit.ShowingHealth());
    // The target is the game object that was hit, not its unit component.
    EXPECT_EQ(WeaponAt(0)->SelectedTarget(), ObjectRef(target));
    EXPECT_FALSE(WeaponAt(1)->SelectedTarget());  // only the selected weapon is told
}

TEST_F(AimingRay, AlliedUnitAndHardPoints) {
    Build();
    AIUnit& unit = Target<AIUnit>("Team1");
    unit.unitName = "Wingman";
    Frame();
    EXPECT_EQ(Readout(), "Allied\nWingman");

    world().Reset();
    Build();
    HardPoint& point = Target<HardPoint>("Team2");
    point.hardPointName = "Turret";
    point.myTeam = 1;
    Frame();
    EXPECT_EQ(Readout(), "Enemy\nTurret");
    EXPECT_EQ(WeaponAt(0)->SelectedTarget(), ObjectRef(target));
}

TEST_F(AimingRay, BuildersAndPickupsAreReadButNotTargeted) {
    Build();
    Target<DroneBuilder>("Team1");
    Frame();
    // A builder's read-out ends with a line break that a unit's does not have; the comparison is
    // exact, so it counts.
    EXPECT_EQ(Readout(), "Allied\nBuilder\n");
    EXPECT_FALSE(WeaponAt(0)->SelectedTarget());

    world().Reset();
    Build();
    Target<DroneBuilder>("Team4");
    Frame();
    EXPECT_EQ(Readout(), "Enemy\nBuilder\n");

    world().Reset();
    Build();
    Target<Pickup>("Untagged").weaponAmmo = "Missile";
    Frame();
    EXPECT_EQ(Readout(), "Missile\nPickup");
    EXPECT_FALSE(WeaponAt(0)->SelectedTarget());
}

TEST_F(AimingRay, TargetIsKeptWhenTheRayMovesOffAndReadoutFades) {
    Build();
    Target<AIUnit>("Team2").unitName = "Drone";
    Frame();
    ship->Object().SetLocalRotation(EulerDegrees(Vec3(0, 90, 0)));
    // Turn the ship away for good: its look update owns the rotation, so steer with the mouse.
    Input::Virtual().mouseX = 60.0f;  // 90 degrees at sensitivity 0.5
    Frame();
    // Forty frames, two thirds of a second, are enough for the read-out to fade after the ray
    // leaves the target. The weapon's target has no such timeout.
    Frames(40);
    EXPECT_EQ(Readout(), "");
    EXPECT_EQ(WeaponAt(0)->SelectedTarget(), ObjectRef(target));
}

TEST_F(AimingRay, RayStopsAtItsLength) {
    Build();
    Target<AIUnit>("Team2").unitName = "Far";
    // The box is 10 deep, so its near face is at 8005 here and at 7985 after the move below. The
    // ray's end must lie between the two.
    target->SetPosition(Vec3(0, 0, 8010));
    Frame();
    EXPECT_EQ(Readout(), "");
    target->SetPosition(Vec3(0, 0, 7990));
    Frame();
    Frame();
    EXPECT_EQ(Readout(), "Enemy\nFar");
}

TEST_F(AimingRay, ReadoutOfALongNameAllocatesNothingFrameByFrame) {
    Build();
    Target<AIUnit>("Team2").unitName = "Warden gunship";
    // Lets the read-out settle first, so that storage made on first use is not counted. The text
    // has 20 characters, more than the 15 that common libraries keep inside a string, so
    // rebuilding it would show up as allocations.
    Frames(3);
    ASSERT_EQ(Readout(), "Enemy\nWarden gunship");
    // The counter covers the whole program, so only the ship's own updates run between the two
    // readings, without a world step.
    const size_t before = allocations;
    for (int i = 0; i < 30; ++i)
        ship->Update();  // the ship's own step: ray, read-out, velocity, look
    EXPECT_EQ(allocations, before);
    EXPECT_EQ(Readout(), "Enemy\nWarden gunship");
}

TEST_F(AimingRay, NothingHappensWhilePaused) {
    Build();
    Target<AIUnit>("Team2").unitName = "Drone";
    // Time stops before the first frame in which the target exists, so the read-out can only stay
    // empty if the ray is not evaluated at all.
    world().SetTimeScale(0.0f);
    Frame();
    EXPECT_EQ(Readout(), "");
}

// --- picking targets by hand ----------------------------------------------------------------------

TEST_F(Ship, NextTargetKeyAndGamepadButtonGoThroughTheNearestEnemies) {
    Gamepad("NextTarget=333,,False,1\n");
    Build({"Laser", "Missile"});
    ship->Object().SetTag(kTeamTags[0]);
    // The ship is handed its test for what may be targeted; here any object with a unit component
    // passes.
    ship->isTarget = [](const GameObject& o) { return o.GetComponent<AIUnit>() != nullptr; };
    // Out of the aiming ray's line, so only the key picks them.
    auto unit = [this](const char* name, Vec3 at, const char* tag) {
        GameObject* o = world().Create(name);
        o->SetTag(tag);
        o->SetPosition(at);
        o->AddComponent<AIUnit>().unitName = name;
        return ObjectRef(o);
    };
    const ObjectRef near = unit("Near", Vec3(60, 0, 0), "Team2");
    const ObjectRef far = unit("Far", Vec3(-200, 0, 0), "Team4");
    // The nearest unit of all, at 20 units, but on the ship's team, so it must be passed over in
    // favour of the enemy at 60.
    unit("Wingman", Vec3(20, 0, 0), "Team1");
    Frame();
    EXPECT_FALSE(WeaponAt(0)->SelectedTarget());

    Input::Virtual().nextTargetDown = true;  // T pressed this frame
    Frame();
    EXPECT_EQ(WeaponAt(0)->SelectedTarget(), near);
    EXPECT_EQ(hud->hudText->Text(), "Enemy\nNear");
    Frame();  // no new press: the target stays
    EXPECT_EQ(WeaponAt(0)->SelectedTarget(), near);

    // Button 3, bound above as 333. The press moves on from the enemy at 60 units to the next
    // nearest, at 200.
    Input::Virtual().joystickButtons[3] = Input::Virtual().joystickButtonsDown[3] = true;
    Frame();
    EXPECT_EQ(WeaponAt(0)->SelectedTarget(), far);
    Input::Virtual().joystickButtons[3] = false;

    // The missile's own target is picked for the missile.
    ship->SwitchWeapon();
    // The missile has no target yet, so its choice starts again at the nearest enemy, although the
    // laser has already moved on to the far one.
    EXPECT_TRUE(ship->CycleTarget());
    EXPECT_EQ(WeaponAt(1)->SelectedTarget(), near);
}

TEST_F(Ship, LastAttackerKeyAndGamepadButtonTargetWhoeverLastHitTheShip) {
    Gamepad("LastAttacker=334,,False,1\n");
    Build();
    ship->isTarget = [](const GameObject& o) { return o.GetComponent<AIUnit>() != nullptr; };
    auto unit = [this](const char* name, Vec3 at) {
        GameObject* o = world().Create(name);
        o->SetTag("Team3");
        o->SetPosition(at);
        o->AddComponent<AIUnit>().unitName = name;
        return ObjectRef(o);
    };
    const ObjectRef first = unit("First", Vec3(300, 0, 0));
    const ObjectRef second = unit("Second", Vec3(-300, 0, 0));
    Frame();
    Input::Virtual().lastAttackerDown = true;  // R, before anyone has fired: nothing to take
    Frame();
    EXPECT_FALSE(WeaponAt(0)->SelectedTarget());

    GameObject* shot = MakeShot(1);
    // Targeting uses this reference to the attacking object; the shooter's name and kind used for
    // the end screen are a separate field.
    shot->GetComponent<Shot>()->shooterRef = first;
    ship->OnTriggerEnter(*shot);
    Input::Virtual().lastAttackerDown = true;
    Frame();
    EXPECT_EQ(WeaponAt(0)->SelectedTarget(), first);
    EXPECT_EQ(hud->hudText->Text(), "Enemy\nFirst");

    shot = MakeShot(1);
    shot->GetComponent<Shot>()->shooterRef = second;
    ship->OnTriggerEnter(*shot);
    // The last attacker is now the second unit, but nothing was pressed, so the target stays with
    // the first until the button asks for a change.
    Frame();
    EXPECT_EQ(WeaponAt(0)->SelectedTarget(), first) << "a hit alone changes no target";
    Input::Virtual().joystickButtons[4] = Input::Virtual().joystickButtonsDown[4] = true;
    Frame();
    EXPECT_EQ(WeaponAt(0)->SelectedTarget(), second);
    Input::Virtual().joystickButtons[4] = false;

    world().Destroy(second.Get());
    // Gives the destruction time to take effect. The ship remembers the attacker by reference, so
    // one that is gone gives false and not a stale target.
    Frames(2);
    EXPECT_FALSE(ship->TargetLastAttacker()) << "a destroyed attacker is no target";
}

TEST_F(Ship, AShotShowsWhereItCameFrom) {
    Build();
    DamageCue& cue = hud->Object().AddComponent<DamageCue>();
    GameObject* camera = world().Create("Camera");
    // The cue is judged by its direction on the screen, which needs a main camera to be measured
    // against.
    camera->SetTag(Tags::MainCamera);
    camera->AddComponent<Camera>();
    GameObject* shot = MakeShot(100);
    // Flying leftward, so it came from the right.
    shot->AddComponent<RigidBody>().SetVelocity(Vec3(-200, 0, 0));
    Frames(1);
    ship->OnTriggerEnter(*shot);
    // The hit only reports the direction; the cue's state is read after a GUI pass has been run
    // over it.
    Gui::BeginPass();
    world().GuiPass();
    ASSERT_TRUE(cue.Showing());
    // The shot flew along -x, so its origin lies along +x, which is close to 1 across the screen
    // for a camera that has not been turned.
    EXPECT_GT(cue.ScreenDirection().x, 0.9f);
    EXPECT_TRUE(cue.Flashing()) << "a tenth of the ship's health is a heavy blow";
}

}  // namespace
}  // namespace qd::test
