// The whole game as a player goes through it, headless and frame by frame the way the window runs it:
// the main menu, a battle flown with mouse and keyboard, a gamepad or touch, the pause and the end of
// the match, "New Game" and the way back to the menu, with the settings and the high score kept in a
// data folder. The UI is operated through its controls (a click on a button, a slider moved), and the
// devices through the input state the window fills each frame. A few of the same journeys run once
// more in a real window on SDL's offscreen driver, with fingers, mouse, keys and a virtual controller
// sent as SDL events to where the controls are drawn.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OffscreenSupport.h"
#include "RunGame.h"
#include "TestSupport.h"
#include "ai/AIUnit.h"
#include "controls/Bindings.h"
#include "controls/ConfigureControls.h"
#include "controls/ConfiguredJoystick.h"
#include "controls/ThrottleSlider.h"
#include "platform/core/Screen.h"
#include "platform/gui/Gui.h"
#include "platform/gui/Ui.h"
#include "platform/physics/Physics.h"
#include "player/Player3D.h"
#include "player/Weapon.h"
#include "projectiles/Shot.h"
#include "scenes/Scenes.h"
#include "ui/EndAccount.h"
#include "ui/MainMenu.h"
#include "ui/UserInterface.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

constexpr float kDt = 1.0f / 30.0f;
constexpr const char* kPadName = "Test Pad 1";
constexpr const char* kPadFile = "TestPad1.ini";  // the controller name: its letters and digits

// Controller axes and buttons as the input layer numbers them.
constexpr int kStickX = 0, kStickY = 1, kRollAxis = 2, kThrottleAxis = 3;
constexpr int kFireButton = 0, kSwitchButton = 1, kPauseButton = 7, kNextTargetButton = 3;

enum class Device { MouseKeyboard, Gamepad, Touch };

const char* DeviceName(Device d) {
    switch (d) {
        case Device::MouseKeyboard:
            return "MouseKeyboard";
        case Device::Gamepad:
            return "Gamepad";
        case Device::Touch:
            return "Touch";
    }
    return "?";
}

/// What the player does with the device during one frame.
struct Controls {
    bool forward = false;
    bool turn = false;  // right and nose up together
    bool fire = false;
    bool switchWeapon = false;
    bool pause = false;
};

/// The first component of type T on an active object of the running scene.
template <class T>
T* FindLive() {
    for (GameObject* o : World::Get().LiveObjects()) {
        if (o->IsPrototype() || !o->ActiveInHierarchy()) continue;
        if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

std::string Text(const Ref<UiLabel>& label) {
    return label ? label->Text() : "<no label>";
}

class GameLoop : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterScenes();
        Screen::SetSize(1280, 720);
        DataFolder::SetPath(dir_.Path());
        Settings::Open(SettingsPath());
    }
    void TearDown() override {
        WorldTest::TearDown();
        Input::ResetAll();
    }

    std::string SettingsPath() const { return dir_.File("settings.txt"); }

    /// One frame as the application runs it: input edges cleared, this frame's input written, the
    /// world stepped, then the GUI pass.
    void Play(int frames) {
        for (int i = 0; i < frames; ++i) {
            Input::BeginFrame();
            if (input_) input_();
            world().Step(kDt);
            Gui::BeginPass();
            world().GuiPass();
        }
    }
    /// Plays until `done` holds, at most `limit` frames; true when it held.
    bool PlayUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Play(1);
        }
        return done();
    }

    // --- finding what the player sees ---------------------------------------------------------------

    template <class T>
    T* Find() const {
        return FindLive<T>();
    }
    /// A button on screen with this caption.
    UiButton* ButtonLabelled(std::string_view label) const {
        for (GameObject* o : World::Get().LiveObjects()) {
            if (o->IsPrototype() || !o->ActiveInHierarchy()) continue;
            if (UiButton* b = o->GetComponent<UiButton>(); b && b->label == label) return b;
        }
        return nullptr;
    }
    /// A button on screen on the object of this name (buttons whose caption is a label of their own).
    UiButton* ButtonNamed(std::string_view name) const {
        for (GameObject* o : World::Get().LiveObjects()) {
            if (o->IsPrototype() || !o->ActiveInHierarchy() || o->Name() != name) continue;
            if (UiButton* b = o->GetComponent<UiButton>()) return b;
        }
        return nullptr;
    }
    UiToggle* ToggleLabelled(std::string_view label) const {
        for (GameObject* o : World::Get().LiveObjects()) {
            if (o->IsPrototype() || !o->ActiveInHierarchy()) continue;
            if (UiToggle* t = o->GetComponent<UiToggle>(); t && t->label == label) return t;
        }
        return nullptr;
    }
    /// Clicks the button with this caption; fails the test when it is not on screen.
    void Click(std::string_view label) {
        UiButton* b = ButtonLabelled(label);
        ASSERT_NE(b, nullptr) << "no button \"" << label << "\" on screen in " << world().ActiveScene();
        b->Click();
    }
    UserInterface* Hud() const {
        GameObject* o = World::Get().FindWithTag(Tags::UserInterface);
        return o ? o->GetComponent<UserInterface>() : nullptr;
    }
    Player3D* Ship() const { return Find<Player3D>(); }
    MainMenu* Menu() const { return Find<MainMenu>(); }
    bool PauseMenuShown() const {
        const UserInterface* hud = Hud();
        return hud && hud->pauseMenu && hud->pauseMenu->ActiveSelf();
    }

    /// Shots of the player's ship in flight.
    int PlayerShots() const {
        const Player3D* ship = Ship();
        int n = 0;
        for (GameObject* o : World::Get().LiveObjects()) {
            if (o->IsPrototype() || o->IsDestroying()) continue;
            if (const Shot* s = o->GetComponent<Shot>(); s && ship && s->parent == &ship->Object()) ++n;
        }
        return n;
    }

    // --- the menu -------------------------------------------------------------------------------------

    void OpenMenu() {
        ASSERT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
        Play(1);
        ASSERT_NE(Menu(), nullptr);
    }
    /// Clicks a battle button of the main menu and plays until the battle's first frame has run.
    void StartBattle(std::string_view label, std::string_view scene) {
        const uint64_t loads = world().SceneLoadCount();
        Click(label);
        Play(1);  // the menu's last frame: the loading screen is on screen
        ASSERT_EQ(world().SceneLoadCount(), loads);
        ASSERT_NE(Menu(), nullptr);
        ASSERT_TRUE(Menu()->loadingScreen->ActiveInHierarchy());
        Play(2);
        ASSERT_EQ(world().SceneLoadCount(), loads + 1);
        ASSERT_EQ(world().ActiveScene(), scene);
        ASSERT_NE(Ship(), nullptr);
        ASSERT_NE(Hud(), nullptr);
    }

    /// Binds the eight controls on the gamepad panel the way a player does: tick a control's row,
    /// then push a stick toward its end or press a button; "Save & Back" writes the file.
    void BindGamepadThroughTheMenu() {
        Click("Gamepad");
        ConfigureControls* panel = Find<ConfigureControls>();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->menuActive());
        ASSERT_EQ(Text(panel->controllerText), kPadName);

        auto select = [&](const char* row) {
            UiToggle* t = ToggleLabelled(row);
            ASSERT_NE(t, nullptr) << row;
            t->SetIsOn(true);
        };
        auto flick = [&](int axis) {
            input_ = [axis] { Input::Virtual().joystickAxes[axis] = -1.0f; };
            Play(1);
            input_ = [axis] { Input::Virtual().joystickAxes[axis] = 0.0f; };
            Play(1);
            input_ = nullptr;
        };
        auto press = [&](int button) {
            input_ = [button] {
                Input::Virtual().joystickButtons[button] = true;
                Input::Virtual().joystickButtonsDown[button] = true;
            };
            Play(1);
            input_ = [button] { Input::Virtual().joystickButtons[button] = false; };
            Play(1);
            input_ = nullptr;
        };
        select("Pitch");
        flick(kStickY);
        select("Yaw");
        flick(kStickX);
        select("Roll");
        flick(kRollAxis);
        select("Throttle");
        flick(kThrottleAxis);
        select("Fire");
        press(kFireButton);
        select("Switch weapons");
        press(kSwitchButton);
        select("Pause");
        press(kPauseButton);
        select("Next target");
        press(kNextTargetButton);

        ASSERT_NE(ButtonLabelled("Save & Back"), nullptr);
        Click("Save & Back");
        EXPECT_FALSE(panel->menuActive());
        EXPECT_TRUE(Menu()->mainMenu->ActiveSelf());
        const std::vector<std::string> lines = DataFolder::ReadAllLines(dir_.File(kPadFile));
        const std::vector<std::string> expected = {
            "Pitch=-1,JoystickY,False,1",  "Yaw=-1,JoystickX,False,1", "Roll=-1,3rdAxis,False,1",
            "Throttle=-1,4thAxis,False,1", "Fire=330,,False,1",        "SwitchWeapons=331,,False,1",
            "Pause=337,,False,1",          "NextTarget=333,,False,1",  "Boost=-1,,False,1",
            "Camera=-1,,False,1",          "LastAttacker=-1,,False,1",
        };
        EXPECT_EQ(lines, expected);
    }

    // --- the devices ----------------------------------------------------------------------------------

    /// Makes the devices of a kind present before the menu opens.
    void Connect(Device d) {
        Input::Virtual().mousePresent = d != Device::Touch;
        if (d == Device::Gamepad) Input::Virtual().joystickNames = {kPadName};
    }

    /// Holds `c` on the device from the next frame on (until changed).
    void Hold(Device d, Controls c) {
        touchFrames_ = 0;
        input_ = [this, d, c] {
            Input::State& s = Input::Virtual();
            switch (d) {
                case Device::MouseKeyboard:
                    s.vertical = c.forward ? 1.0f : 0.0f;
                    s.mouseX = c.turn ? 1.0f : 0.0f;  // motion of this frame
                    s.mouseY = c.turn ? 1.0f : 0.0f;
                    s.fire1 = c.fire;
                    s.rightMouseDown = c.switchWeapon;
                    s.escape = c.pause;
                    s.escapeDown = c.pause;
                    break;
                case Device::Gamepad:
                    s.joystickAxes[kThrottleAxis] = c.forward ? 1.0f : 0.0f;
                    s.joystickAxes[kStickX] = c.turn ? 1.0f : 0.0f;   // right
                    s.joystickAxes[kStickY] = c.turn ? -1.0f : 0.0f;  // pushed up: nose up
                    s.joystickButtons[kFireButton] = c.fire;
                    s.joystickButtons[kSwitchButton] = s.joystickButtonsDown[kSwitchButton] = c.switchWeapon;
                    s.joystickButtons[kPauseButton] = s.joystickButtonsDown[kPauseButton] = c.pause;
                    break;
                case Device::Touch:
                    // The left thumb lands at (300, 300) and then drags up and right to full deflection.
                    s.touches.clear();
                    if (c.turn) {
                        const float reach = touchFrames_++ == 0 ? 0.0f : 80.0f;
                        s.touches.push_back({1, Vec2(300.0f + reach, 300.0f + reach)});
                    }
                    s.fireBtn = c.fire;  // the window holds "FireBtn" while a finger is on the FIRE button
                    break;
            }
        };
        // The touch screen's buttons and slider are operated once, as a tap or a drag does.
        if (d == Device::Touch) {
            if (c.forward) TouchThrottle(1.0f);
            if (c.switchWeapon) {
                UiButton* b = ButtonLabelled("WEAPON");
                ASSERT_NE(b, nullptr);
                b->Click();
            }
            if (c.pause) {
                UiButton* b = ButtonLabelled("II");
                ASSERT_NE(b, nullptr);
                b->Click();
            }
        }
    }
    /// Lets go of everything; the devices stay connected and the pointer as the game left it.
    void Release() {
        const Input::State kept = Input::Virtual();
        Input::ResetAll();
        Input::State& s = Input::Virtual();
        s.joystickNames = kept.joystickNames;
        s.cursorLocked = kept.cursorLocked;
        s.cursorVisible = kept.cursorVisible;
        input_ = nullptr;
    }
    void TouchThrottle(float value) {
        const ThrottleSlider* throttle = Find<ThrottleSlider>();
        ASSERT_NE(throttle, nullptr);
        ASSERT_TRUE(throttle->throttleSlider);
        ASSERT_TRUE(throttle->throttleSlider->Object().ActiveInHierarchy())
            << "the slider shows in touch play";
        throttle->throttleSlider->SetValue(value);
    }

    // --- ending a match -------------------------------------------------------------------------------

    /// Shoots down an enemy fighter with the laser: the fighter is held 40 units ahead of the nose
    /// while the player holds the left mouse button. Returns the fighter's starting health (its
    /// score), or 0 when none was shot down.
    int ShootDownAFighter() {
        Ref<AIUnit> fighter;
        for (GameObject* o : world().LiveObjects()) {
            AIUnit* u = o->IsPrototype() || !o->ActiveInHierarchy() ? nullptr : o->GetComponent<AIUnit>();
            if (u && u->myTeam != 0 && u->unitName == "Dart fighter" && !u->inactive) {
                fighter = u;
                break;
            }
        }
        if (!fighter) return 0;
        const int score = static_cast<int>(fighter->StartHealth());
        Ref<Player3D> ship(Ship());
        input_ = [fighter, ship] {
            Input::Virtual().fire1 = true;
            AIUnit* u = fighter.Get();
            Player3D* p = ship.Get();
            if (!u || !p) return;
            u->Object().SetPosition(p->Object().Position() + p->Object().Forward() * 40.0f);
            if (RigidBody* b = u->Object().GetComponent<RigidBody>()) b->SetVelocity(Vec3(0.0f));
        };
        const bool down = PlayUntil([&] { return !fighter || fighter->inactive; }, 150);
        Release();
        return down ? score : 0;
    }

    /// Takes every object of the three other sides out of the battle.
    void RemoveTheOtherSides() {
        std::vector<GameObject*> doomed;
        for (std::string_view tag : {"Team2", "Team3", "Team4"}) {
            for (GameObject* o : world().FindAllWithTag(tag))
                doomed.push_back(o);
        }
        for (GameObject* o : doomed)
            world().Destroy(o);
    }

    /// Fires enemy laser bolts at the ship from 15 units ahead until the match ends.
    /// Launches an enemy laser bolt from `distance` ahead of the ship's nose, flying straight at it.
    bool FireBoltAtTheShip(float distance) {
        const AIUnit* enemy = nullptr;
        for (GameObject* o : world().LiveObjects()) {
            const AIUnit* u = o->IsPrototype() ? nullptr : o->GetComponent<AIUnit>();
            if (u && u->myTeam == 1 && u->possibleShots.size() > 1) {
                enemy = u;
                break;
            }
        }
        const Player3D* ship = Ship();
        if (!enemy || !ship) return false;
        const GameObject& s = ship->Object();
        GameObject* bolt = world().Instantiate(enemy->possibleShots[1], s.Position() + s.Forward() * distance,
                                               LookRotation(-s.Forward(), s.Up()));
        Shot* shot = bolt ? bolt->GetComponent<Shot>() : nullptr;
        if (!shot) return false;
        shot->team = 1;
        shot->parent = &enemy->Object();
        bolt->GetComponent<RigidBody>()->SetVelocity(-s.Forward() * shot->shotSpeed);
        return true;
    }

    /// Fires enemy bolts at the ship from 15 units ahead, one every third frame, until the match ends.
    bool TakeHitsUntilTheMatchEnds() {
        int frame = 0;
        bool fired = true;
        input_ = [&] {
            if (frame++ % 3 == 0) fired = fired && FireBoltAtTheShip(15.0f);
        };
        const bool ended = PlayUntil([&] { return !fired || world().TimeScale() == 0.0f; }, 300);
        Release();
        return fired && ended;
    }

    bool SettingsFileHas(const std::string& line) const {
        Settings::Flush();  // saves are written in the background
        for (const std::string& l : DataFolder::ReadAllLines(SettingsPath())) {
            if (l == line) return true;
        }
        return false;
    }

    TempDir dir_;
    std::function<void()> input_;
    Device device_ = Device::MouseKeyboard;
    int touchFrames_ = 0;
};

// --- menu to battle ----------------------------------------------------------------------------------

TEST_F(GameLoop, BothBattleButtonsStartTheirBattleAtNormalSpeed) {
    struct Case {
        const char* button;
        std::string_view scene;
    };
    for (const Case& c :
         {Case{"ASTEROID FIELD", Scenes::MainGame}, Case{"ORBITAL PLATFORM", Scenes::OrbitalPlatform}}) {
        SCOPED_TRACE(c.button);
        OpenMenu();
        world().SetTimeScale(0.0f);  // as a match left from its end screen might have left it
        StartBattle(c.button, c.scene);
        EXPECT_EQ(world().TimeScale(), 1.0f);
        EXPECT_GT(world().DeltaTime(), 0.0f) << "game time runs in the battle's first frames";
        const UserInterface* hud = Hud();
        EXPECT_EQ(hud->playerScore, 0);
        EXPECT_EQ(Text(hud->scoreText), "Score: --\nHigh Score: --\n");
        EXPECT_FALSE(PauseMenuShown());
        EXPECT_EQ(Text(hud->weaponText), "Laser: 9999");
        EXPECT_TRUE(Input::CursorLocked()) << "the ship takes the mouse pointer";
        EXPECT_FALSE(Input::CursorVisible());
        EXPECT_FALSE(world().FindAllWithTag("Team2").empty());
    }
}

// --- flying by each kind of input ---------------------------------------------------------------------

class ByDevice : public GameLoop, public ::testing::WithParamInterface<Device> {
  protected:
    /// Connects the device, opens the menu (binding the gamepad on its panel) and starts a battle.
    void EnterBattle(std::string_view button, std::string_view scene) {
        device_ = GetParam();
        Connect(device_);
        OpenMenu();
        if (device_ == Device::Gamepad) {
            BindGamepadThroughTheMenu();
            if (HasFatalFailure()) return;
        }
        StartBattle(button, scene);
    }
    /// One press of the device's pause: Escape, the pad's pause button, or the on-screen one.
    void PressPause() {
        Hold(device_, {.pause = true});
        Play(1);
        Release();
    }
};

TEST_P(ByDevice, FliesTurnsFiresSwitchesPausesAndResumes) {
    EnterBattle("ASTEROID FIELD", Scenes::MainGame);
    if (HasFatalFailure()) return;
    Player3D* ship = Ship();
    GameObject& body = ship->Object();
    if (device_ == Device::Gamepad) {
        const ConfiguredJoystick* pad = body.GetComponent<ConfiguredJoystick>();
        ASSERT_TRUE(pad->joystickConnected());
        EXPECT_TRUE(pad->AxisValid("Pitch") && pad->AxisValid("Yaw") && pad->AxisValid("Throttle"));
        EXPECT_TRUE(pad->ButtonValid("Fire") && pad->ButtonValid("Pause"));
        EXPECT_TRUE(Hud()->gamepadIcon->ActiveSelf()) << "the HUD shows the controller icon";
    }
    if (device_ == Device::Touch) {
        EXPECT_NE(ButtonLabelled("FIRE"), nullptr) << "touch play shows the on-screen controls";
        Play(10);
        EXPECT_LT(glm::length(body.GetComponent<RigidBody>()->Velocity()), 0.01f)
            << "a touch player starts at rest until the throttle is moved";
    }

    // Forward at full input: 50 units a second along the nose.
    const Vec3 start = body.Position();
    const Vec3 forward0 = body.Forward(), right0 = body.Right(), up0 = body.Up();
    Hold(device_, {.forward = true});
    Play(30);
    const Vec3 moved = body.Position() - start;
    EXPECT_GT(glm::dot(moved, forward0), 35.0f) << "one second at full forward input";
    EXPECT_LT(glm::length(moved - forward0 * glm::dot(moved, forward0)), 2.0f) << "straight ahead";
    EXPECT_NEAR(glm::length(body.GetComponent<RigidBody>()->Velocity()), 50.0f, 0.5f);

    // Turning: right and nose up.
    Hold(device_, {.turn = true});
    Play(12);
    EXPECT_GT(glm::dot(body.Forward(), right0), 0.05f) << "turned right";
    EXPECT_GT(glm::dot(body.Forward(), up0), 0.05f) << "nose up";
    Release();
    Play(1);
    const Quat settled = body.LocalRotation();
    Play(5);
    EXPECT_GT(glm::dot(settled, body.LocalRotation()), 0.99999f) << "no input, no turning";

    // Fire: the laser launches shots from the ship.
    const Weapon* laser = ship->weapons[0]->GetComponent<Weapon>();
    int launched = 0, inFlight = 0;
    Hold(device_, {.fire = true});
    for (int i = 0; i < 15; ++i) {
        const float nextFire = laser->NextFireTime();
        Play(1);
        if (laser->NextFireTime() != nextFire) ++launched;
        inFlight = std::max(inFlight, PlayerShots());
    }
    Release();
    EXPECT_GE(launched, 4) << "half a second of laser fire at one shot every 0.11 s";
    EXPECT_GE(inFlight, 2) << "the shots fly from the ship";

    // Weapon switch: the next weapon is selected and its label shown.
    Hold(device_, {.switchWeapon = true});
    Play(1);
    Release();
    Play(1);
    EXPECT_EQ(ship->SelectedWeapon(), 1);
    EXPECT_EQ(Text(Hud()->weaponText), "Cannon: 60");

    // Pause: time stops, the pause menu shows, the ship holds still whatever is held.
    if (device_ == Device::Touch) TouchThrottle(1.0f);
    Hold(device_, {.pause = true});
    Play(1);
    EXPECT_EQ(world().TimeScale(), 0.0f);
    EXPECT_TRUE(PauseMenuShown());
    EXPECT_TRUE(Hud()->userPause);
    if (device_ != Device::Touch) {
        EXPECT_FALSE(Input::CursorLocked()) << "the pause frees the pointer for the menu";
        EXPECT_TRUE(Input::CursorVisible());
    }
    Hold(device_, {.forward = true, .turn = true, .fire = true});
    const Vec3 pausedAt = body.Position();
    const Quat pausedRot = body.LocalRotation();
    const int shotsPaused = PlayerShots();
    Play(20);
    EXPECT_LT(glm::length(body.Position() - pausedAt), 0.001f);
    EXPECT_GT(glm::dot(pausedRot, body.LocalRotation()), 0.99999f);
    EXPECT_LE(PlayerShots(), shotsPaused);
    Release();

    // Resume: the pause button of the panel puts the match back in play.
    UiButton* resume = ButtonNamed("ResumeButton");
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(Text(Hud()->resumeButtonText), "Resume");
    resume->Click();
    EXPECT_EQ(world().TimeScale(), 1.0f);
    EXPECT_FALSE(PauseMenuShown());
    EXPECT_FALSE(Hud()->userPause);
    Hold(device_, {.forward = true});
    const Vec3 resumedAt = body.Position();
    Play(15);
    EXPECT_GT(glm::dot(body.Position() - resumedAt, body.Forward()), 15.0f) << "flying again";
    EXPECT_EQ(world().ActiveScene(), Scenes::MainGame);
}

TEST_P(ByDevice, ADefeatAfterAPauseOffersANewMatchInTheSameBattle) {
    Settings::SetInt(Keys::HighScore, 25);  // an earlier run's record
    Settings::Save();
    EnterBattle("ORBITAL PLATFORM", Scenes::OrbitalPlatform);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Text(Hud()->scoreText), "Score: --\nHigh Score: 25\n");
    const bool mouse = device_ != Device::Touch;

    // Paused and resumed earlier in the match.
    PressPause();
    ASSERT_TRUE(PauseMenuShown());
    EXPECT_EQ(Text(Hud()->pauseSubText), "High Score: 25\nScore: 0\n");
    ButtonNamed("ResumeButton")->Click();
    Play(5);
    ASSERT_EQ(world().TimeScale(), 1.0f);

    // Hit until the ship's health falls below zero (it starts low to keep this short).
    Player3D* ship = Ship();
    ship->health = 12.0f;
    ASSERT_TRUE(TakeHitsUntilTheMatchEnds());
    UserInterface* hud = Hud();
    EXPECT_LE(ship->health, 0.0f);
    EXPECT_TRUE(PauseMenuShown());
    EXPECT_EQ(Text(hud->pauseTitleText), "Game Over!");
    EXPECT_EQ(Text(hud->resumeButtonText), "New Game");
    EXPECT_EQ(Text(hud->pauseSubText), "High Score: 25\nYour Score: 0\n");
    EXPECT_FLOAT_EQ(hud->healthBar->scale.x, 0.0f);
    if (mouse) {
        EXPECT_TRUE(Input::CursorVisible());
    }

    // The pause input on the end screen changes nothing.
    PressPause();
    Play(3);
    EXPECT_EQ(Text(hud->pauseTitleText), "Game Over!");
    EXPECT_FALSE(hud->userPause);
    EXPECT_EQ(world().TimeScale(), 0.0f);

    const uint64_t loads = world().SceneLoadCount();
    ButtonNamed("ResumeButton")->Click();
    Play(2);
    EXPECT_EQ(world().SceneLoadCount(), loads + 1) << "New Game reloads the battle";
    EXPECT_EQ(world().ActiveScene(), Scenes::OrbitalPlatform);
    EXPECT_EQ(world().TimeScale(), 1.0f);
    hud = Hud();
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->playerScore, 0);
    EXPECT_EQ(Text(hud->scoreText), "Score: --\nHigh Score: 25\n");
    EXPECT_FALSE(PauseMenuShown());
    EXPECT_EQ(Text(hud->resumeButtonText), "Resume");
    ship = Ship();
    EXPECT_FLOAT_EQ(ship->health, ship->maxHealth);
    if (mouse) {
        EXPECT_TRUE(Input::CursorLocked()) << "the new ship takes the pointer again";
    }
    if (device_ == Device::Gamepad) {
        EXPECT_TRUE(ship->Object().GetComponent<ConfiguredJoystick>()->joystickConnected());
    }

    // The new match is played: the ship flies.
    const Vec3 start = ship->Object().Position();
    Hold(device_, {.forward = true});
    Play(15);
    Release();
    EXPECT_GT(glm::length(ship->Object().Position() - start), 15.0f);

    // From a pause, the exit button leads back to the menu at normal speed.
    PressPause();
    ASSERT_EQ(world().TimeScale(), 0.0f);
    Click("Main Menu");
    Play(2);
    EXPECT_EQ(world().ActiveScene(), Scenes::MainMenu);
    EXPECT_EQ(world().TimeScale(), 1.0f);
    ASSERT_NE(Menu(), nullptr);
    EXPECT_EQ(Text(Menu()->highScoreText), "High Score: 25");
}

INSTANTIATE_TEST_SUITE_P(Devices, ByDevice,
                         ::testing::Values(Device::MouseKeyboard, Device::Gamepad, Device::Touch),
                         [](const ::testing::TestParamInfo<Device>& p) {
                             return std::string(DeviceName(p.param));
                         });

// --- the end of a match ------------------------------------------------------------------------------

TEST_F(GameLoop, AVictorysScoreIsKeptAsTheHighScoreShownOnTheMenu) {
    OpenMenu();
    Click("Settings");
    MainMenu* menu = Menu();
    ASSERT_TRUE(menu->settingsMenu->ActiveSelf());
    menu->unitCap->SetValue(1.0f);  // a small battle
    Click("Back");
    EXPECT_TRUE(SettingsFileHas("int UnitCap=1"));
    EXPECT_EQ(Text(menu->highScoreText), "High Score: ---");
    StartBattle("ASTEROID FIELD", Scenes::MainGame);

    const int kill = ShootDownAFighter();
    ASSERT_GT(kill, 0) << "the laser shot down the fighter ahead";
    UserInterface* hud = Hud();
    EXPECT_EQ(hud->playerScore, kill);
    EXPECT_EQ(Text(hud->scoreText),
              "Score: " + std::to_string(kill) + "\nHigh Score: " + std::to_string(kill) + "\n");
    EXPECT_TRUE(SettingsFileHas("int HighScore=" + std::to_string(kill))) << "saved at once";

    RemoveTheOtherSides();
    ASSERT_TRUE(PlayUntil([&] { return world().TimeScale() == 0.0f; }, 200))
        << "the win check ends the match";
    EXPECT_TRUE(PauseMenuShown());
    EXPECT_EQ(Text(hud->pauseTitleText), "Victory!");
    EXPECT_EQ(Text(hud->resumeButtonText), "New Game");
    const std::string k = std::to_string(kill);
    EXPECT_EQ(Text(hud->pauseSubText),
              "High Score: " + k + "\nYour Score: " + k + "\nYou got a new high score!");
    const EndAccount* account = hud->Object().GetComponent<EndAccount>();
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(Text(account->recordText), "Best " + k + ", set on Easy, unit cap 1")
        << "the record's own line";
    EXPECT_TRUE(SettingsFileHas("int HighScoreUnitCap=1")) << "how the record was made, saved with it";
    EXPECT_FALSE(Input::CursorLocked());
    EXPECT_TRUE(Input::CursorVisible());
    Play(10);
    EXPECT_EQ(world().TimeScale(), 0.0f) << "the end screen holds the battle still";

    const uint64_t loads = world().SceneLoadCount();
    Click("Main Menu");
    Play(2);
    EXPECT_EQ(world().SceneLoadCount(), loads + 1);
    EXPECT_EQ(world().ActiveScene(), Scenes::MainMenu);
    EXPECT_EQ(world().TimeScale(), 1.0f);
    menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Text(menu->highScoreText), "High Score: " + k);
    EXPECT_EQ(Text(menu->recordDetailsText), "High score set on Easy, unit cap 1");
    EXPECT_TRUE(menu->mainMenu->ActiveSelf());
    EXPECT_FALSE(menu->loadingScreen->ActiveSelf());
    EXPECT_TRUE(Input::CursorVisible());

    // The record outlives the run: a fresh start reads it from the data folder.
    Settings::Open(SettingsPath());
    EXPECT_EQ(Settings::GetInt(Keys::HighScore, 0), kill);
    EXPECT_EQ(Settings::GetInt(Keys::UnitCap, 0), 1);
}

TEST_F(GameLoop, ABoltStrikingTheWreckAsThePlayerLeavesDoesNotFreezeTheNextScene) {
    struct Case {
        const char* leaveBy;  // the end screen's button
        std::string_view nextScene;
    };
    for (const Case& c : {Case{"New Game", Scenes::OrbitalPlatform}, Case{"Main Menu", Scenes::MainMenu}}) {
        SCOPED_TRACE(c.leaveBy);
        OpenMenu();
        StartBattle("ORBITAL PLATFORM", Scenes::OrbitalPlatform);
        Ship()->health = 4.0f;
        ASSERT_TRUE(TakeHitsUntilTheMatchEnds());
        ASSERT_EQ(Text(Hud()->pauseTitleText), "Game Over!");
        // The crossfire goes on around the wreck: a bolt close enough to strike in the next frame.
        ASSERT_TRUE(FireBoltAtTheShip(2.0f));
        UiButton* leave = std::string_view(c.leaveBy) == "New Game" ? ButtonNamed("ResumeButton")
                                                                    : ButtonLabelled(c.leaveBy);
        ASSERT_NE(leave, nullptr);
        leave->Click();
        Play(3);
        EXPECT_EQ(world().ActiveScene(), c.nextScene);
        EXPECT_EQ(world().TimeScale(), 1.0f) << "the next scene runs";
        EXPECT_FALSE(PauseMenuShown());
    }
}

TEST_F(GameLoop, APadButtonThatPressesAPanelControlIsNotCapturedAsABinding) {
    Connect(Device::Gamepad);
    OpenMenu();
    Click("Gamepad");
    ConfigureControls* panel = Find<ConfigureControls>();
    ToggleLabelled("Fire")->SetIsOn(true);
    auto press = [&](int button) {
        input_ = [button] {
            Input::Virtual().joystickButtons[button] = Input::Virtual().joystickButtonsDown[button] = true;
        };
        Play(1);
        input_ = nullptr;
        Input::Virtual().joystickButtons[button] = false;
    };
    press(2);  // X binds fire
    Play(1);
    ASSERT_EQ(panel->controls.Find("Fire")->buttonKeyCode, 332);
    // A, the pad's confirm button, pressed on "Save & Back": its click comes in the same frame's
    // GUI pass, after the panel has seen the button go down.
    press(0);
    Click("Save & Back");
    const std::vector<std::string> lines = DataFolder::ReadAllLines(dir_.File(kPadFile));
    ASSERT_EQ(lines.size(), std::size(kControlNames));
    EXPECT_EQ(lines[4], "Fire=332,,False,1");
    // A press in one frame and a click on a row in a later one bind as before.
    Click("Gamepad");
    ToggleLabelled("Pause")->SetIsOn(true);
    press(0);
    Play(1);
    ToggleLabelled("Fire")->SetIsOn(true);
    EXPECT_EQ(panel->controls.Find("Pause")->buttonKeyCode, 330);
    EXPECT_EQ(panel->controls.Find("Fire")->buttonKeyCode, 332);
}

TEST_F(GameLoop, TheLookSensitivityChosenOnTheMenuSetsTheTurningRate) {
    // The yaw that ten frames of the same mouse motion give, at the sensitivity on the slider.
    auto yawAfterTenFrames = [&](float sensitivity) {
        OpenMenu();
        Click("Settings");
        Menu()->sensitivitySlider->SetValue(sensitivity);
        Click("Back");
        StartBattle("ASTEROID FIELD", Scenes::MainGame);
        GameObject& ship = Ship()->Object();
        const Vec3 forward0 = ship.Forward();
        input_ = [] { Input::Virtual().mouseX = 0.5f; };
        Play(10);
        Release();
        return glm::degrees(std::acos(std::clamp(glm::dot(ship.Forward(), forward0), -1.0f, 1.0f)));
    };
    const float slow = yawAfterTenFrames(0.25f);
    const float fast = yawAfterTenFrames(1.0f);
    EXPECT_TRUE(SettingsFileHas("float Sensitivity=1")) << "stored at the change";
    EXPECT_NEAR(slow, 10 * 0.5f * 0.25f * 3.0f, 0.5f);
    EXPECT_NEAR(fast, 4.0f * slow, 1.0f);
}

TEST_F(GameLoop, PausingInTheFrameTheMatchIsWonStillOffersANewGame) {
    OpenMenu();
    StartBattle("ASTEROID FIELD", Scenes::MainGame);
    RemoveTheOtherSides();
    // Escape pressed again and again: one of those frames is the one in which the win check runs.
    input_ = [] { Input::Virtual().escape = Input::Virtual().escapeDown = true; };
    bool ended = false;
    for (int i = 0; i < 400 && !ended; ++i) {
        Play(1);
        ended = Text(Hud()->pauseTitleText) == "Victory!";
        if (!ended && PauseMenuShown()) ButtonNamed("ResumeButton")->Click();
    }
    Release();
    ASSERT_TRUE(ended);
    EXPECT_EQ(Text(Hud()->resumeButtonText), "New Game");
    const uint64_t loads = world().SceneLoadCount();
    ButtonNamed("ResumeButton")->Click();
    Play(2);
    EXPECT_EQ(world().SceneLoadCount(), loads + 1) << "a won match is not resumed";
    EXPECT_FALSE(PauseMenuShown());
    EXPECT_EQ(Text(Hud()->pauseTitleText), "Paused");
}

TEST_F(GameLoop, AGamepadPluggedInDuringABattleUsesItsBindingsFile) {
    // The file as the configuration screen writes it for "Test Pad 1".
    ControlsMap bindings;
    bindings.Replace("Pitch", -1, "JoystickY", false, 1.0f);
    bindings.Replace("Yaw", -1, "JoystickX", false, 1.0f);
    bindings.Replace("Fire", 330, "", false, 1.0f);
    bindings.Replace("Pause", 337, "", false, 1.0f);
    ASSERT_TRUE(WriteBindingsFile(dir_.File(kPadFile), bindings));

    OpenMenu();
    StartBattle("ASTEROID FIELD", Scenes::MainGame);
    Player3D* ship = Ship();
    const ConfiguredJoystick* pad = ship->Object().GetComponent<ConfiguredJoystick>();
    EXPECT_FALSE(pad->joystickConnected());
    EXPECT_FALSE(Hud()->gamepadIcon->ActiveSelf());

    Input::Virtual().joystickNames = {kPadName};
    ASSERT_TRUE(PlayUntil([&] { return pad->joystickConnected(); }, 160)) << "noticed within 5 s";
    EXPECT_TRUE(Hud()->gamepadIcon->ActiveSelf());
    EXPECT_EQ(pad->JoystickFilename(), dir_.File(kPadFile));

    const Vec3 forward0 = ship->Object().Forward();
    const Vec3 right0 = ship->Object().Right();
    const Weapon* laser = ship->weapons[0]->GetComponent<Weapon>();
    const float nextFire = laser->NextFireTime();
    input_ = [] {
        Input::Virtual().joystickAxes[kStickX] = 1.0f;
        Input::Virtual().joystickButtons[kFireButton] = true;
    };
    Play(10);
    EXPECT_GT(glm::dot(ship->Object().Forward(), right0), 0.1f);
    EXPECT_LT(glm::dot(ship->Object().Forward(), forward0), 0.99f);
    EXPECT_NE(laser->NextFireTime(), nextFire) << "the pad's fire button fires";

    input_ = [] {
        Input::Virtual().joystickButtons[kPauseButton] = Input::Virtual().joystickButtonsDown[kPauseButton] =
            true;
    };
    Play(1);
    Release();
    EXPECT_EQ(world().TimeScale(), 0.0f);
    EXPECT_TRUE(PauseMenuShown());
}

// --- on a real (offscreen) touch screen -----------------------------------------------------------------

/// The same loop in a real window: fingers land and the mouse clicks where the controls are drawn.
class RealWindow : public OffscreenTest {
  protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        RegisterScenes();
        DataFolder::SetPath(dir_.Path());
        Settings::Open(dir_.File("settings.txt"));
    }
    /// A point inside a control's rect in window pixels from the top left.
    static SDL_Point PointIn(const Component& c, float fx = 0.5f, float fy = 0.5f) {
        const UiRect::Box b = c.Object().GetComponent<UiRect>()->ScreenBox();
        return {static_cast<int>(b.x + b.width * fx),
                static_cast<int>(static_cast<float>(Screen::Height()) - (b.y + b.height * (1.0f - fy)))};
    }
    static UiButton* Button(std::string_view labelOrName) {
        for (GameObject* o : World::Get().LiveObjects()) {
            if (o->IsPrototype() || !o->ActiveInHierarchy()) continue;
            UiButton* b = o->GetComponent<UiButton>();
            if (b && (b->label == labelOrName || o->Name() == labelOrName)) return b;
        }
        return nullptr;
    }
    /// A tap: the finger lands and lifts a frame later.
    void Tap(const Component& c, SDL_FingerID finger) {
        const SDL_Point p = PointIn(c);
        PushFinger(SDL_FINGERDOWN, finger, static_cast<float>(p.x), static_cast<float>(p.y));
        Frame(kDt);
        PushFinger(SDL_FINGERUP, finger, static_cast<float>(p.x), static_cast<float>(p.y));
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame(kDt);
    }
    /// A mouse click on a control: move there, press, release a frame later.
    void ClickOn(const Component& c) {
        const SDL_Point p = PointIn(c);
        PushMouseMove(p.x, p.y);
        Frames(1);
        PushMouseButton(true, p.x, p.y);
        Frames(1);
        PushMouseButton(false, p.x, p.y);
        Frames(2);
    }
    void Key(SDL_Scancode code, int frames) {
        PushKey(true, code);
        Frames(frames);
        PushKey(false, code);
        Frames(1);
    }

    static UiToggle* Toggle(std::string_view label) {
        for (GameObject* o : World::Get().LiveObjects()) {
            if (o->IsPrototype() || !o->ActiveInHierarchy()) continue;
            if (UiToggle* t = o->GetComponent<UiToggle>(); t && t->label == label) return t;
        }
        return nullptr;
    }
    void AttachPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 8;
        desc.nbuttons = 20;
        desc.name = kPadName;
        device_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device_, 0) << SDL_GetError();
        pad_ = SDL_JoystickOpen(device_);
        ASSERT_NE(pad_, nullptr) << SDL_GetError();
    }
    void TearDown() override {
        if (pad_) SDL_JoystickClose(pad_);
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        Frame(kDt);
        OffscreenTest::TearDown();
    }
    void Stick(int axis, Sint16 value) {
        SDL_JoystickSetVirtualAxis(pad_, axis, value);
        Frames(1);
    }
    void Press(int button) {
        SDL_JoystickSetVirtualButton(pad_, button, 1);
        Frames(1);
        SDL_JoystickSetVirtualButton(pad_, button, 0);
        Frames(1);
    }

    TempDir dir_;
    SDL_Joystick* pad_ = nullptr;
    int device_ = -1;
};

TEST_F(RealWindow, FingersStartABattleFlyFirePauseAndResume) {
    Window(true);
    ASSERT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
    Frames(2);
    ASSERT_FALSE(Input::MousePresent());
    UiButton* battle = Button("ASTEROID FIELD");
    ASSERT_NE(battle, nullptr);
    Tap(*battle, 1);
    Frames(1);
    ASSERT_EQ(world().ActiveScene(), Scenes::MainGame);
    Player3D* ship = FindLive<Player3D>();
    ASSERT_NE(ship, nullptr);
    GameObject& body = ship->Object();

    // The throttle: a finger drags the slider from its bottom to its top.
    const ThrottleSlider* throttle = FindLive<ThrottleSlider>();
    ASSERT_NE(throttle, nullptr);
    const SDL_Point low = PointIn(*throttle->throttleSlider.Get(), 0.5f, 0.97f);
    const SDL_Point high = PointIn(*throttle->throttleSlider.Get(), 0.5f, 0.0f);
    PushFinger(SDL_FINGERDOWN, 2, low.x, low.y);
    Frames(2);
    for (int i = 1; i <= 6; ++i) {
        const float y = static_cast<float>(low.y + (high.y - low.y) * i / 6);
        PushFinger(SDL_FINGERMOTION, 2, static_cast<float>(high.x), y);
        Frames(1);
    }
    PushFinger(SDL_FINGERUP, 2, high.x, high.y);
    Frames(2);
    EXPECT_GT(ship->ThrottleValue(), 0.9f);
    EXPECT_EQ(Text(throttle->throttleText), "100%");
    const Vec3 start = body.Position();
    Frames(15);
    EXPECT_GT(glm::dot(body.Position() - start, body.Forward()), 15.0f) << "the ship flies at full throttle";

    // The left thumb lands and drags up and to the right: the ship turns right and noses up, while
    // the right thumb holds FIRE.
    const Vec3 right0 = body.Right(), up0 = body.Up();
    UiButton* fire = Button("FIRE");
    ASSERT_NE(fire, nullptr);
    const SDL_Point f = PointIn(*fire);
    const Weapon* laser = ship->weapons[0]->GetComponent<Weapon>();
    int launched = 0;
    auto frameCountingShots = [&] {
        const float nextFire = laser->NextFireTime();
        Frames(1);
        if (laser->NextFireTime() != nextFire) ++launched;
    };
    PushFinger(SDL_FINGERDOWN, 3, 120, 220);
    PushFinger(SDL_FINGERDOWN, 4, f.x, f.y);
    frameCountingShots();  // FIRE holds from the frame its touch landed in
    PushFinger(SDL_FINGERMOTION, 3, 200, 140);
    for (int i = 0; i < 15; ++i)
        frameCountingShots();
    EXPECT_TRUE(Input::GetButton("FireBtn"));
    PushFinger(SDL_FINGERUP, 3, 200, 140);
    PushFinger(SDL_FINGERUP, 4, f.x, f.y);
    Frames(1);
    EXPECT_FALSE(Input::GetButton("FireBtn"));
    EXPECT_GT(glm::dot(body.Forward(), right0), 0.05f) << "turned right";
    EXPECT_GT(glm::dot(body.Forward(), up0), 0.05f) << "nose up";
    EXPECT_GE(launched, 4) << "half a second with a thumb on FIRE";

    // A tap on WEAPON selects the next weapon.
    UiButton* weaponSwitch = Button("WEAPON");
    ASSERT_NE(weaponSwitch, nullptr);
    Tap(*weaponSwitch, 7);
    EXPECT_EQ(ship->SelectedWeapon(), 1);

    // The pause button, then the panel's resume button.
    UiButton* pause = Button("II");
    ASSERT_NE(pause, nullptr);
    Tap(*pause, 5);
    EXPECT_EQ(world().TimeScale(), 0.0f);
    UserInterface* hud = world().FindWithTag(Tags::UserInterface)->GetComponent<UserInterface>();
    ASSERT_TRUE(hud->pauseMenu->ActiveSelf());
    const Vec3 pausedAt = body.Position();
    Frames(5);
    EXPECT_LT(glm::length(body.Position() - pausedAt), 0.001f);
    UiButton* resume = Button("ResumeButton");
    ASSERT_NE(resume, nullptr);
    Tap(*resume, 6);
    EXPECT_EQ(world().TimeScale(), 1.0f);
    EXPECT_FALSE(hud->pauseMenu->ActiveSelf());
    const Vec3 resumedAt = body.Position();
    Frames(10);
    EXPECT_GT(glm::length(body.Position() - resumedAt), 10.0f) << "flying again at the throttle it had";
}

TEST_F(RealWindow, MouseAndKeysStartABattleFlyFirePauseResumeAndLeave) {
    Window(false);
    ASSERT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
    Frames(2);
    ASSERT_TRUE(Input::MousePresent());
    UiButton* battle = Button("ASTEROID FIELD");
    ASSERT_NE(battle, nullptr);
    ClickOn(*battle);
    Frames(2);  // the loading screen's frame, then the battle's first
    ASSERT_EQ(world().ActiveScene(), Scenes::MainGame);
    Player3D* ship = FindLive<Player3D>();
    ASSERT_NE(ship, nullptr);
    GameObject& body = ship->Object();
    EXPECT_TRUE(Input::CursorLocked());

    // W held for half a second flies the ship ahead.
    const Vec3 start = body.Position();
    Key(SDL_SCANCODE_W, 15);
    EXPECT_GT(glm::dot(body.Position() - start, body.Forward()), 15.0f);

    // The mouse moved right and up turns the ship right and noses it up.
    const Vec3 right0 = body.Right(), up0 = body.Up();
    for (int i = 0; i < 10; ++i) {
        PushMouseMove(kWidth / 2, kHeight / 2, 10, -10);
        Frames(1);
    }
    EXPECT_GT(glm::dot(body.Forward(), right0), 0.05f) << "turned right";
    EXPECT_GT(glm::dot(body.Forward(), up0), 0.05f) << "nose up";

    // The left button held fires the laser.
    const Weapon* laser = ship->weapons[0]->GetComponent<Weapon>();
    int launched = 0;
    PushMouseButton(true, kWidth / 2, kHeight / 2);
    for (int i = 0; i < 15; ++i) {
        const float nextFire = laser->NextFireTime();
        Frames(1);
        if (laser->NextFireTime() != nextFire) ++launched;
    }
    PushMouseButton(false, kWidth / 2, kHeight / 2);
    Frames(1);
    EXPECT_GE(launched, 4);

    // Escape pauses and frees the pointer; a click on the panel's button resumes.
    Key(SDL_SCANCODE_ESCAPE, 1);
    EXPECT_EQ(world().TimeScale(), 0.0f);
    EXPECT_FALSE(Input::CursorLocked());
    UiButton* resume = Button("ResumeButton");
    ASSERT_NE(resume, nullptr);
    ClickOn(*resume);
    EXPECT_EQ(world().TimeScale(), 1.0f);
    EXPECT_TRUE(Input::CursorLocked());
    const Vec3 resumedAt = body.Position();
    Key(SDL_SCANCODE_W, 10);
    EXPECT_GT(glm::length(body.Position() - resumedAt), 10.0f) << "flying again";

    // Paused again, the exit button leads back to the menu at normal speed.
    Key(SDL_SCANCODE_ESCAPE, 1);
    ASSERT_EQ(world().TimeScale(), 0.0f);
    UiButton* exit = Button("Main Menu");
    ASSERT_NE(exit, nullptr);
    ClickOn(*exit);
    EXPECT_EQ(world().ActiveScene(), Scenes::MainMenu);
    EXPECT_EQ(world().TimeScale(), 1.0f);
    EXPECT_FALSE(Input::CursorLocked());
    EXPECT_NE(Button("ORBITAL PLATFORM"), nullptr) << "the menu is ready for the next battle";
}

TEST_F(RealWindow, ABattleButtonDrawsTheLoadingScreenBeforeTheBattle) {
    Window(false);
    ASSERT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
    Frames(2);
    MainMenu* menu = FindLive<MainMenu>();
    ASSERT_NE(menu, nullptr);
    UiButton* battle = Button("ASTEROID FIELD");
    ASSERT_NE(battle, nullptr);
    ClickOn(*battle);
    // The last frame drawn is still the menu's, with the loading screen in place of the main panel.
    ASSERT_EQ(world().ActiveScene(), Scenes::MainMenu);
    ASSERT_TRUE(menu->loadingScreen->ActiveInHierarchy());
    EXPECT_FALSE(menu->mainMenu->ActiveInHierarchy());
    TempDir shots;
    std::string error;
    ASSERT_TRUE(Window().Screenshot(shots.File("loading.png"), &error)) << error;
    const Image shot = ReadPng(shots.File("loading.png"));
    ASSERT_NE(shot.pixels, nullptr);
    auto at = [&](SDL_Point p) { return shot.At(p.x, p.y); };
    // Its caption is drawn in the title colour (bright blue-white) over the dark panel.
    const GameObject* caption = menu->loadingScreen->FindChild("LoadingText");
    ASSERT_NE(caption, nullptr);
    const UiRect& captionRect = *caption->GetComponent<UiRect>();
    int bright = 0;
    for (float fy = 0.05f; fy < 1.0f; fy += 0.05f) {
        for (float fx = 0.02f; fx < 1.0f; fx += 0.01f) {
            const auto c = at(PointIn(captionRect, fx, fy));
            if (c[2] > 200 && c[1] > 160) ++bright;
        }
    }
    EXPECT_GT(bright, 40) << "the loading caption is on screen";
    const auto panel = at(PointIn(*menu->loadingScreen->GetComponent<UiRect>(), 0.04f, 0.5f));
    EXPECT_LT(std::max({panel[0], panel[1], panel[2]}), 90) << "the panel behind it is dark";

    Frames(1);
    EXPECT_EQ(world().ActiveScene(), Scenes::MainGame);
}

TEST_F(RealWindow, AGamepadBoundOnTheMenuFliesFiresAndPauses) {
    Window(false);
    AttachPad();
    if (HasFatalFailure()) return;
    Frames(2);  // the controller arrives with the next events
    ASSERT_EQ(Input::JoystickNames(), std::vector<std::string>{kPadName});
    ASSERT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
    Frames(2);
    ClickOn(*Button("Gamepad"));
    const ConfigureControls* panel = FindLive<ConfigureControls>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->menuActive());

    // Each row ticked with the mouse, then bound by pushing a stick to its end or pressing a button.
    struct Row {
        const char* label;
        int axis;    // -1: a button
        int button;  // -1: an axis
    };
    const Row rows[] = {{"Pitch", kStickY, -1},
                        {"Yaw", kStickX, -1},
                        {"Throttle", kThrottleAxis, -1},
                        {"Fire", -1, kFireButton},
                        {"Pause", -1, kPauseButton}};
    for (const Row& r : rows) {
        UiToggle* row = Toggle(r.label);
        ASSERT_NE(row, nullptr) << r.label;
        ClickOn(*row);
        ASSERT_TRUE(row->IsOn()) << r.label;
        if (r.axis >= 0) {
            Stick(r.axis, -32768);
            Stick(r.axis, 0);
        } else {
            Press(r.button);
        }
    }
    ClickOn(*Button("Save & Back"));
    EXPECT_FALSE(panel->menuActive());
    const std::vector<std::string> expected = {
        "Pitch=-1,JoystickY,False,1",  "Yaw=-1,JoystickX,False,1", "Roll=-1,,False,1",
        "Throttle=-1,4thAxis,False,1", "Fire=330,,False,1",        "SwitchWeapons=-1,,False,1",
        "Pause=337,,False,1",          "NextTarget=-1,,False,1",   "Boost=-1,,False,1",
        "Camera=-1,,False,1",          "LastAttacker=-1,,False,1",
    };
    EXPECT_EQ(DataFolder::ReadAllLines(dir_.File(kPadFile)), expected);

    ClickOn(*Button("ASTEROID FIELD"));
    Frames(2);  // the loading screen's frame, then the battle's first
    ASSERT_EQ(world().ActiveScene(), Scenes::MainGame);
    Player3D* ship = FindLive<Player3D>();
    ASSERT_NE(ship, nullptr);
    GameObject& body = ship->Object();
    ASSERT_TRUE(body.GetComponent<ConfiguredJoystick>()->joystickConnected());

    // Throttle axis pushed to its end flies ahead; the stick to the right turns right; the fire
    // button fires.
    const Vec3 start = body.Position();
    const Vec3 right0 = body.Right();
    const Weapon* laser = ship->weapons[0]->GetComponent<Weapon>();
    SDL_JoystickSetVirtualAxis(pad_, kThrottleAxis, 32767);
    SDL_JoystickSetVirtualAxis(pad_, kStickX, 32767);
    SDL_JoystickSetVirtualButton(pad_, kFireButton, 1);
    int launched = 0;
    for (int i = 0; i < 15; ++i) {
        const float nextFire = laser->NextFireTime();
        Frames(1);
        if (laser->NextFireTime() != nextFire) ++launched;
    }
    SDL_JoystickSetVirtualAxis(pad_, kThrottleAxis, 0);
    SDL_JoystickSetVirtualAxis(pad_, kStickX, 0);
    SDL_JoystickSetVirtualButton(pad_, kFireButton, 0);
    Frames(1);
    EXPECT_GT(glm::length(body.Position() - start), 15.0f) << "flown on the throttle axis";
    EXPECT_GT(glm::dot(body.Forward(), right0), 0.1f) << "turned right";
    EXPECT_GE(launched, 4);

    // The pad's pause button pauses; the mouse resumes.
    Press(kPauseButton);
    EXPECT_EQ(world().TimeScale(), 0.0f);
    UiButton* resume = Button("ResumeButton");
    ASSERT_NE(resume, nullptr);
    ClickOn(*resume);
    EXPECT_EQ(world().TimeScale(), 1.0f);
}

TEST_F(RealWindow, ThePadsConfirmButtonOnThePanelKeepsTheBindingJustMade) {
    Window(false);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = kPadName;
    device_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device_, 0) << SDL_GetError();
    pad_ = SDL_JoystickOpen(device_);
    ASSERT_NE(pad_, nullptr);
    Frames(2);
    ASSERT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
    Frames(2);
    ClickOn(*Button("Gamepad"));
    ConfigureControls* panel = FindLive<ConfigureControls>();
    ASSERT_TRUE(panel->menuActive());

    // "Fire" ticked and bound to X.
    ClickOn(*Toggle("Fire"));
    Press(SDL_CONTROLLER_BUTTON_X);
    ASSERT_EQ(panel->controls.Find("Fire")->buttonKeyCode,
              KeyCode::JoystickButton0 + SDL_CONTROLLER_BUTTON_X);
    // The focus moved with an arrow key, then the focused control pressed with the pad's A.
    PushKey(true, SDL_SCANCODE_DOWN);
    Frames(2);
    PushKey(false, SDL_SCANCODE_DOWN);
    Frames(2);
    // That press is the UI's and leaves the binding just made alone.
    Press(SDL_CONTROLLER_BUTTON_A);
    Frames(1);
    EXPECT_EQ(panel->controls.Find("Fire")->buttonKeyCode,
              KeyCode::JoystickButton0 + SDL_CONTROLLER_BUTTON_X);
    EXPECT_EQ(panel->selectTexts[4]->Text(),
              std::to_string(KeyCode::JoystickButton0 + SDL_CONTROLLER_BUTTON_X));
    if (!panel->menuActive()) {  // the focus landed on "Save & Back": the file has X for fire
        const std::vector<std::string> lines = DataFolder::ReadAllLines(dir_.File(kPadFile));
        ASSERT_EQ(lines.size(), std::size(kControlNames));
        EXPECT_EQ(lines[4], "Fire=332,,False,1");
    }
}

TEST_F(RealWindow, APadAloneReachesABattleFiresWithAAndPausesAndResumes) {
    ControlsMap bindings;  // as the panel saves it for a pad with A to fire and START to pause
    bindings.Replace("Pitch", -1, "JoystickY", false, 1.0f);
    bindings.Replace("Yaw", -1, "JoystickX", false, 1.0f);
    bindings.Replace("Fire", KeyCode::JoystickButton0 + SDL_CONTROLLER_BUTTON_A, "", false, 1.0f);
    bindings.Replace("Pause", KeyCode::JoystickButton0 + SDL_CONTROLLER_BUTTON_START, "", false, 1.0f);
    ASSERT_TRUE(WriteBindingsFile(dir_.File(kPadFile), bindings));
    Window(false);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = kPadName;
    device_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device_, 0) << SDL_GetError();
    pad_ = SDL_JoystickOpen(device_);
    ASSERT_NE(pad_, nullptr);
    Frames(2);
    ASSERT_TRUE(world().LoadSceneNow(Scenes::MainMenu));
    Frames(2);

    // The d-pad finds a battle button (the first press lands on a control, the topmost: Skirmish, at
    // the top right; the next goes down to Settings), A presses it.
    Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    Press(SDL_CONTROLLER_BUTTON_A);
    Frames(2);
    ASSERT_TRUE(world().ActiveScene() == Scenes::MainGame || world().ActiveScene() == Scenes::OrbitalPlatform)
        << world().ActiveScene();
    Player3D* ship = FindLive<Player3D>();
    ASSERT_NE(ship, nullptr);
    ASSERT_TRUE(ship->Object().GetComponent<ConfiguredJoystick>()->joystickConnected());

    // In flight A fires and presses nothing on the HUD.
    const Weapon* laser = ship->weapons[0]->GetComponent<Weapon>();
    const float nextFire = laser->NextFireTime();
    for (int i = 0; i < 3; ++i)
        Press(SDL_CONTROLLER_BUTTON_A);
    EXPECT_NE(laser->NextFireTime(), nextFire);
    EXPECT_EQ(world().TimeScale(), 1.0f) << "no HUD button was pressed";

    // START pauses; the d-pad and A reach the resume button before the exit button.
    Press(SDL_CONTROLLER_BUTTON_START);
    ASSERT_EQ(world().TimeScale(), 0.0f);
    const std::string battle = world().ActiveScene();
    for (int i = 0; i < 6 && world().TimeScale() == 0.0f; ++i) {
        Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        Press(SDL_CONTROLLER_BUTTON_A);
    }
    EXPECT_EQ(world().TimeScale(), 1.0f);
    EXPECT_EQ(world().ActiveScene(), battle);
}

// --- the program as started from the command line -----------------------------------------------------

TEST_F(GameLoop, AHeadlessAutopilotRunPrintsItsSummary) {
    TempDir data;
    const RunResult r = RunGame(
        "--headless --scene OrbitalPlatform --autopilot --frames 300 --fixed-dt 0.0166667 --seed 5 "
        "--data-dir " +
        data.Path());
    const std::string& out = r.out;
    EXPECT_EQ(r.status, 0) << out;
    EXPECT_NE(out.find("quadrant: scene=OrbitalPlatform frames=300 time=5.000"), std::string::npos) << out;
    EXPECT_NE(out.find(" outcome="), std::string::npos) << out;
    EXPECT_NE(out.find(" score="), std::string::npos) << out;
}

}  // namespace
}  // namespace qd::test
