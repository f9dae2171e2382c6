// The ship's flight extras on the ship as the battles build it: the touch stick's turning rate at
// full and small deflection, the boost's timing and its log, the cruise throttle, the aim assist
// (only inside its cone, never through a rock, by device), the camera's views (the ship below the
// marks, the hull never over a mark, the camera key), the HUD's speed and boost read-outs, and the
// blows felt in the hand.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/core/Screen.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "platform/storage/Events.h"
#include "platform/storage/Storage.h"
#include "player/Flight.h"
#include "player/Player3D.h"
#include "player/Weapon.h"
#include "projectiles/Shot.h"
#include "scenes/ChaseCamera.h"
#include "scenes/PlayerShip.h"
#include "scenes/Templates.h"
#include "ui/FlightHud.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;

/// The angle in degrees between two directions.
float Degrees(Vec3 a, Vec3 b) {
    return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

class FlightTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        DataFolder::SetPath(dir.Path());
        Screen::SetSize(1280, 720);
        Screen::SetUiScale(1.0f);
    }

    /// The ship at the origin looking down +z with its camera and HUD; touch play unless `mouse`.
    void Build(bool mouse) {
        Input::Virtual().mousePresent = mouse;
        lib = BuildLibrary();
        rig = BuildPlayer(lib, Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
        ship = rig.ship->GetComponent<Player3D>();
        chase = rig.camera->GetComponent<ChaseCamera>();
        // Whatever is named "Dart" is an enemy to take aim at.
        ship->isTarget = [](const GameObject& o) { return o.Name() == "Dart"; };
        Frame();
    }
    void Frame(float dt = kDt) {
        world().Step(dt);
        Input::BeginFrame();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    /// An enemy of team 2 at `position`, standing still, with a body the aiming ray can strike.
    GameObject* Dart(Vec3 position) {
        GameObject* o = world().Create("Dart");
        o->SetTag(kTeamTags[1]);
        o->SetPosition(position);
        o->AddComponent<RigidBody>();
        o->AddComponent<SphereCollider>().radius = 2.0f;
        return o;
    }
    /// A point `degrees` off the nose (+z) toward `side`, `distance` ahead.
    static Vec3 OffNose(float degrees, Vec3 side, float distance) {
        const float r = glm::radians(degrees);
        return (Vec3(0, 0, 1) * std::cos(r) + side * std::sin(r)) * distance;
    }
    Vec3 Forward() const { return ship->Object().Forward(); }
    /// Puts a thumb down on the left half and, a frame later, drags it `deflection` of full to the right.
    void Thumb(float deflection) {
        Input::Virtual().touches = {{0, {200.0f, 300.0f}}};
        Frame();
        Input::Virtual().touches = {{0, {200.0f + 80.0f * deflection, 300.0f}}};
        Frame();  // the stick reads it this frame
    }

    TempDir dir;
    Library lib;
    PlayerRig rig;
    Player3D* ship = nullptr;
    ChaseCamera* chase = nullptr;
};

// --- the touch stick ------------------------------------------------------------------------------

TEST_F(FlightTest, TouchTurnsAsFastAsAPadAtFullDeflectionAndFinerThanBeforeAtSmall) {
    struct Case {
        const char* what;
        float deflection;
        float touchSensitivity, curve;  // < 0: the defaults
        float degreesPerSecond;
    };
    const Case cases[] = {
        {"full deflection, the defaults: a pad's rate", 1.0f, -1, -1, 90.0f},
        {"a quarter, the defaults: finer than the straight stick's 7.5", 0.25f, -1, -1, 5.625f},
        {"a tenth, the defaults", 0.1f, -1, -1, 0.9f},
        {"full, sensitivity 1 and a straight curve: the rules' step", 1.0f, 1.0f, 1.0f, 30.0f},
        {"half, sensitivity 1 and a straight curve", 0.5f, 1.0f, 1.0f, 15.0f},
        {"full, the most sensitive", 1.0f, 5.0f, 2.0f, 150.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().Reset();
        Input::ResetAll();
        Settings::Clear();
        if (c.touchSensitivity > 0) Settings::SetFloat(Keys::TouchSensitivity, c.touchSensitivity);
        if (c.curve > 0) Settings::SetFloat(Keys::TouchCurve, c.curve);
        Build(false);
        Thumb(c.deflection);
        const Vec3 before = Forward();
        Frames(60);  // one second
        EXPECT_NEAR(Degrees(Forward(), before), c.degreesPerSecond, c.degreesPerSecond * 0.01f + 0.01f);
        EXPECT_GT(Forward().x, before.x);  // dragged right, the nose turns right
    }
}

// --- boost ----------------------------------------------------------------------------------------

TEST(BoostTankTest, ThreeSecondsOfBoostThenWaitsForReleaseAndRefillsInSix) {
    BoostTank tank;
    int boosted = 0;
    for (int i = 0; i < 300; ++i)
        boosted += tank.Step(true, kDt) ? 1 : 0;
    EXPECT_NEAR(boosted, 180, 1) << "three seconds at 60 frames a second, then no more while held";
    EXPECT_FALSE(tank.Boosting());
    EXPECT_FLOAT_EQ(tank.Charge(), 0.0f);
    // Let go: it refills over six seconds, and boosts again only once pressed anew.
    for (int i = 0; i < 180; ++i)
        tank.Step(false, kDt);
    EXPECT_NEAR(tank.Charge(), 0.5f, 1e-3f);
    for (int i = 0; i < 180; ++i)
        tank.Step(false, kDt);
    EXPECT_NEAR(tank.Charge(), 1.0f, 1e-5f);
    // Half a tank used, half refilled in three seconds.
    for (int i = 0; i < 90; ++i)
        EXPECT_TRUE(tank.Step(true, kDt));
    EXPECT_NEAR(tank.Charge(), 0.5f, 1e-3f);
    for (int i = 0; i < 90; ++i)
        tank.Step(false, kDt);
    EXPECT_NEAR(tank.Charge(), 0.75f, 1e-3f);
}

TEST_F(FlightTest, BoostDoublesTheSpeedForThreeSecondsAndIsLogged) {
    struct Case {
        const char* what;
        bool mouse;
        bool button;  // the touch button rather than Left Shift
    };
    for (const Case& c : {Case{"Left Shift", true, false}, Case{"the touch button", false, true}}) {
        SCOPED_TRACE(c.what);
        world().Reset();
        Build(c.mouse);
        const std::string path = dir.File("boost.jsonl");
        ASSERT_TRUE(Events::Open(path));
        if (c.mouse) Input::Virtual().vertical = 1.0f;  // W held: full forward
        Frame();
        EXPECT_NEAR(ship->Speed(), c.mouse ? 50.0f : 0.0f, 1e-3f);
        (c.button ? Input::Virtual().boostBtn : Input::Virtual().boostKey) = true;
        int fast = 0;
        for (int i = 0; i < 240; ++i) {
            Frame();
            if (std::abs(ship->Speed() - 100.0f) < 1e-3f) ++fast;
        }
        EXPECT_NEAR(fast, 180, 1);
        EXPECT_NEAR(ship->Speed(), c.mouse ? 50.0f : 0.0f, 1e-3f) << "empty, back to the throttle's speed";
        Events::Close();
        std::ifstream in(path);
        std::vector<std::string> boosts;
        for (std::string line; std::getline(in, line);) {
            if (line.find(R"("type":"boost")") != std::string::npos) boosts.push_back(line);
        }
        ASSERT_EQ(boosts.size(), 2u);
        EXPECT_NE(boosts[0].find(R"("on":true)"), std::string::npos) << boosts[0];
        EXPECT_NE(boosts[1].find(R"("on":false,"left":0)"), std::string::npos) << boosts[1];
        (c.button ? Input::Virtual().boostBtn : Input::Virtual().boostKey) = false;
        Input::Virtual().vertical = 0.0f;
    }
}

TEST_F(FlightTest, TheHudShowsTheSpeedAndTheBoostLeft) {
    Build(true);
    FlightHud* hud = rig.hud->GetComponent<FlightHud>();
    ASSERT_NE(hud, nullptr);
    Input::Virtual().vertical = 1.0f;
    Frame();
    hud->OnGui();
    EXPECT_EQ(hud->speedText->Text(), "50 m/s");
    EXPECT_FLOAT_EQ(hud->boostFill->scale.x, 1.0f);
    Input::Virtual().boostKey = true;
    Frames(90);
    hud->OnGui();
    EXPECT_EQ(hud->speedText->Text(), "100 m/s");
    EXPECT_NEAR(hud->boostFill->scale.x, 0.5f, 0.01f);
}

// --- cruise throttle ------------------------------------------------------------------------------

TEST_F(FlightTest, CruiseThrottleStepsInTenthsAndStopsOnXOnlyWhenChosen) {
    // Off (the default): the keys fly as the rules say, full speed while held and none after.
    Build(true);
    Input::Virtual().vertical = 1.0f;
    Frame();
    EXPECT_NEAR(ship->Speed(), 50.0f, 1e-3f);
    Input::Virtual().vertical = 0.0f;
    Frame();
    EXPECT_NEAR(ship->Speed(), 0.0f, 1e-3f);

    world().Reset();
    Settings::SetInt(Keys::CruiseThrottle, 1);
    Build(true);
    auto tap = [&](float vertical) {
        Input::Virtual().vertical = vertical;
        Frame();
        Input::Virtual().vertical = 0.0f;
        Frame();
    };
    tap(1.0f);
    EXPECT_NEAR(ship->Speed(), 5.0f, 1e-3f) << "one tenth, kept after the key is let go";
    tap(1.0f);
    tap(1.0f);
    EXPECT_NEAR(ship->Speed(), 15.0f, 1e-3f);
    tap(-1.0f);
    EXPECT_NEAR(ship->Speed(), 10.0f, 1e-3f);
    // Held, it steps on four times a second, up to full.
    Input::Virtual().vertical = 1.0f;
    Frames(240);
    Input::Virtual().vertical = 0.0f;
    Frame();
    EXPECT_NEAR(ship->Speed(), 50.0f, 1e-3f);
    Input::Virtual().throttleStopDown = true;
    Frame();
    EXPECT_NEAR(ship->Speed(), 0.0f, 1e-3f) << "X stops";
}

// --- aim assist -----------------------------------------------------------------------------------

TEST_F(FlightTest, AimAssistPullsOnlyInsideItsConeNeverThroughARockAndByDevice) {
    struct Case {
        const char* what;
        bool mouse;
        int setting;  // < 0: the default
        float degrees;
        float distance;
        bool rock;
        bool pulls;
    };
    const Case cases[] = {
        {"touch, 4 degrees off", false, -1, 4.0f, 200.0f, false, true},
        {"touch, 4 degrees off behind a rock", false, -1, 4.0f, 200.0f, true, false},
        {"touch, 9 degrees off: outside the cone", false, -1, 9.0f, 200.0f, false, false},
        {"touch, in line but beyond the shots' reach", false, -1, 3.0f, 1400.0f, false, false},
        {"touch with the assist off", false, 0, 4.0f, 200.0f, false, false},
        {"mouse: off by default", true, -1, 4.0f, 200.0f, false, false},
        {"mouse with every device chosen", true, 2, 4.0f, 200.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world().Reset();
        Input::ResetAll();
        Settings::Clear();
        if (c.setting >= 0) Settings::SetInt(Keys::AimAssist, c.setting);
        Build(c.mouse);
        const Vec3 at = OffNose(c.degrees, Vec3(1, 0, 0), c.distance);
        Dart(at);
        if (c.rock) {
            GameObject* rock = world().Create("Rock");
            rock->SetPosition(at * 0.5f);
            rock->AddComponent<BoxCollider>().size = Vec3(20.0f, 20.0f, 4.0f);
        }
        Frame();
        const float before = AimAssist::OffNose(Vec3(0.0f), Forward(), at);
        bool acted = false;
        for (int i = 0; i < 60; ++i) {
            Frame();
            acted = acted || ship->AssistActing();
        }
        const float after = AimAssist::OffNose(Vec3(0.0f), Forward(), at);
        EXPECT_EQ(acted, c.pulls);
        if (c.pulls) {
            EXPECT_LT(after, before * 0.5f) << "pulled toward it";
            // Gentle: never faster than its cap.
            EXPECT_GT(after, before - AimAssist::kMaxDegreesPerSecond - 0.01f);
        } else {
            EXPECT_NEAR(after, before, 1e-3f) << "left alone";
        }
    }
}

TEST_F(FlightTest, AimAssistShowsItsMarkWhileItActs) {
    Build(false);
    FlightHud* hud = rig.hud->GetComponent<FlightHud>();
    ASSERT_NE(hud, nullptr);
    hud->OnGui();
    EXPECT_FALSE(hud->assistMark->ActiveSelf());
    Dart(OffNose(3.0f, Vec3(0, 1, 0), 150.0f));
    Frames(10);  // the next search, a tenth of a second on
    hud->OnGui();
    EXPECT_TRUE(ship->AssistActing());
    EXPECT_TRUE(hud->assistMark->ActiveSelf());
    // Paused, or over the end panel: the battle is stopped and the mark goes.
    world().SetTimeScale(0.0f);
    hud->OnGui();
    EXPECT_FALSE(hud->assistMark->ActiveSelf());
}

TEST_F(FlightTest, AHighScoreMadeWithTheAssistSaysSo) {
    Settings::SetInt(Keys::HighScore, 500);
    Input::Virtual().mousePresent = true;
    StoreRecordDetails();
    EXPECT_FALSE(Settings::HasKey(Keys::HighScoreAimAssist)) << "no assist, no new line in the file";
    EXPECT_EQ(RecordDetailsText().find("aim assist"), std::string::npos);
    Input::Virtual().mousePresent = false;  // touch play, the assist on by default
    StoreRecordDetails();
    EXPECT_EQ(StoredInt(Keys::HighScoreAimAssist), 1);
    EXPECT_NE(RecordDetailsText().find(", with aim assist"), std::string::npos) << RecordDetailsText();
    Input::Virtual().mousePresent = true;
    StoreRecordDetails();
    EXPECT_EQ(StoredInt(Keys::HighScoreAimAssist), 0) << "a later record without it clears the note";
}

// --- the camera -----------------------------------------------------------------------------------

/// The ship's outline on screen as the camera sees it (the box round its drawn parts), grown by
/// `margin` pixels.
void HullOutline(const Camera& camera, const GameObject& ship, float margin, Vec2* lo, Vec2* hi) {
    *lo = Vec2(1e30f);
    *hi = Vec2(-1e30f);
    for (int i = 0; i < 8; ++i) {
        const Vec3 c((i & 1 ? 3.6f : -3.6f), (i & 2 ? 1.4f : -1.4f), (i & 4 ? 4.8f : -4.8f));
        const Vec3 p = camera.WorldToScreenPoint(ship.Position() + ship.Right() * c.x + ship.Up() * c.y +
                                                 ship.Forward() * c.z);
        *lo = glm::min(*lo, Vec2(p.x, p.y));
        *hi = glm::max(*hi, Vec2(p.x, p.y));
    }
    *lo -= Vec2(margin);
    *hi += Vec2(margin);
}

TEST_F(FlightTest, TheHighChaseKeepsTheShipBelowMarksTenToTwentyDegreesUnderTheNoseFromSixtyMetres) {
    Settings::SetInt(Keys::CameraView, static_cast<int>(CameraView::HighChase));
    Build(true);
    Frames(30);
    const Camera& camera = *Camera::Main();
    Vec2 lo, hi;
    HullOutline(camera, ship->Object(), 36.0f, &lo, &hi);
    for (float degrees : {10.0f, 15.0f, 20.0f}) {
        for (float distance : {60.0f, 150.0f, 600.0f}) {
            const Vec3 p = camera.WorldToScreenPoint(OffNose(degrees, Vec3(0, -1, 0), distance));
            EXPECT_GT(p.y, hi.y) << degrees << " degrees down at " << distance << ": above the hull";
        }
    }
    EXPECT_FALSE(chase->HullHidden());
    // The whole ship on screen, above the weapon label and the health bar at the foot (the HUD's
    // marks there are not drawn on the hull either).
    EXPECT_GT(lo.y + 36.0f, 100.0f);
}

TEST_F(FlightTest, NoMarkIsDrawnOnTheHullInAnyView) {
    for (int view = 0; view < kCameraViews; ++view) {
        SCOPED_TRACE(view);
        world().Reset();
        Settings::SetInt(Keys::CameraView, view);
        Build(true);
        // A target 15° under the nose, 40 m out: in the chase view it falls on the ship.
        GameObject* dart = Dart(OffNose(15.0f, Vec3(0, -1, 0), 40.0f));
        ship->SelectedWeaponComponent()->SetSelectedTarget(ObjectRef(dart), "Dart");
        Frames(30);
        const Camera& camera = *Camera::Main();
        Vec2 lo, hi;
        HullOutline(camera, ship->Object(), 36.0f, &lo, &hi);
        const Vec3 p = camera.WorldToScreenPoint(dart->Position());
        const bool onHull = p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
        EXPECT_TRUE(!onHull || chase->HullHidden()) << "the mark is on the hull and the hull is drawn";
        if (view == static_cast<int>(CameraView::Chase)) {
            EXPECT_TRUE(onHull) << "the case this guards";
        }
        if (view == static_cast<int>(CameraView::Nose)) {
            EXPECT_TRUE(chase->HullHidden());
        }
        // Once the target is gone from there, the hull shows again (except from the nose).
        world().Destroy(dart);
        Frames(40);
        EXPECT_EQ(chase->HullHidden(), view == static_cast<int>(CameraView::Nose));
        for (const ObjectRef& part : chase->hull)
            EXPECT_EQ(part->ActiveSelf(), !chase->HullHidden());
    }
}

TEST_F(FlightTest, TheCameraKeyCyclesTheViewsAndKeepsTheChoice) {
    Build(true);
    EXPECT_EQ(chase->View(), CameraView::Chase) << "today's chase view by default";
    const CameraView order[] = {CameraView::HighChase, CameraView::Nose, CameraView::Chase};
    for (CameraView want : order) {
        Input::Virtual().cameraDown = true;
        Frame();
        EXPECT_EQ(chase->View(), want);
        EXPECT_EQ(StoredInt(Keys::CameraView), static_cast<int>(want));
    }
    Frame();
    EXPECT_EQ(chase->View(), CameraView::Chase) << "a press counts once";
}

TEST_F(FlightTest, APadsBoostAndCameraButtonsWorkWhenBound) {
    std::ofstream(dir.File("TestPad.ini")) << "Boost=334,,False,1\nCamera=335,,False,1\n";
    Input::Virtual().joystickNames = {"Test Pad"};
    Build(true);
    Input::Virtual().joystickButtons[4] = true;  // key code 334 held
    Frame();
    EXPECT_TRUE(ship->Boost().Boosting());
    EXPECT_NEAR(ship->Speed(), 100.0f, 1e-3f);
    Input::Virtual().joystickButtons[4] = false;
    Input::Virtual().joystickButtonsDown[5] = true;  // 335 went down
    Frame();
    EXPECT_FALSE(ship->Boost().Boosting());
    EXPECT_EQ(chase->View(), CameraView::HighChase);
}

// --- feel -----------------------------------------------------------------------------------------

TEST_F(FlightTest, BlowsOnTheShipRumbleUnderTheVibrationSetting) {
    Build(true);
    GameObject* shot = world().Create("Shot");
    shot->AddComponent<Shot>().damage = 30;
    ship->OnTriggerEnter(*shot);
    EXPECT_EQ(Input::RumblesAsked(), 1u);
    Settings::SetInt(Keys::Vibration, 0);
    GameObject* second = world().Create("Shot");
    second->AddComponent<Shot>().damage = 30;
    ship->OnTriggerEnter(*second);
    EXPECT_EQ(Input::RumblesAsked(), 1u) << "off: nothing";
}

}  // namespace
}  // namespace qd::test
