// The aim marks on the battle HUD, on the ship as the battles build it: the crosshair lies on the
// path the selected weapon's shots really fly at every range, the lead pip where the game's own
// intercept says to aim (hidden when no shot can meet the target), and a guided weapon's lock.
#include <cstdlib>
#include <new>
#include <vector>

#include "TestSupport.h"
#include "ai/AIUnit.h"
#include "platform/core/Screen.h"
#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "platform/storage/Storage.h"
#include "player/AimMarks.h"
#include "player/Player3D.h"
#include "player/Weapon.h"
#include "projectiles/Shot.h"
#include "scenes/ChaseCamera.h"
#include "scenes/PlayerShip.h"
#include "scenes/Templates.h"
#include "ui/UserInterface.h"
#include "world/Intercept.h"
#include "world/Vocabulary.h"

#include "CountAllocations.h"  // `allocations`: every allocation of this program, counted

namespace qd::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kPixels = 2.0f;  // how closely a mark must sit on what it stands for

enum WeaponSlot { kLaser = 0, kCannon = 1, kMissile = 2 };

class AimMarksTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        DataFolder::SetPath(dir.Path());
        UseScreen(1280, 720, 1.0f);
    }
    void TearDown() override {
        UseScreen(1280, 720, 1.0f);
        WorldTest::TearDown();
    }
    static void UseScreen(int width, int height, float uiScale) {
        Screen::SetSize(width, height);
        Screen::SetUiScale(uiScale);
    }

    /// The ship at the origin looking down +z, its camera and HUD, with `slot` selected.
    void Build(int slot = kLaser) {
        lib = BuildLibrary();
        rig = BuildPlayer(lib, Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
        ship = rig.ship->GetComponent<Player3D>();
        hud = rig.hud->GetComponent<UserInterface>();
        Frame();
        for (int i = 0; i < slot; ++i)
            ship->SwitchWeapon();
        Frame();
    }
    void Frame() {
        world().Step(kDt);
        Input::BeginFrame();
    }
    Weapon& Selected() const { return *ship->SelectedWeaponComponent(); }
    static Vec2 Centre(const UiRect& rect) {
        const UiRect::Box b = rect.ScreenBox();
        return Vec2(b.x + b.width * 0.5f, b.y + b.height * 0.5f);
    }
    Vec2 CrosshairPoint() const { return Centre(*hud->crosshair.Get()); }
    static Vec2 Project(Vec3 world) {
        const Vec3 p = Camera::Main()->WorldToScreenPoint(world);
        return Vec2(p.x, p.y);
    }
    /// A thin wall square to the nose whose face is `depth` ahead of the ship.
    void Wall(float depth) {
        GameObject* wall = world().Create("Wall");
        wall->SetPosition(Vec3(0, 0, depth + 0.5f));
        wall->AddComponent<BoxCollider>().size = Vec3(80.0f, 80.0f, 1.0f);
    }
    /// A target moving at `velocity`, seen by nothing but the weapon it is handed to.
    GameObject* Target(Vec3 position, Vec3 velocity) {
        GameObject* o = world().Create("Dart");
        o->SetPosition(position);
        o->AddComponent<RigidBody>().SetVelocity(velocity);
        return o;
    }
    /// The mean of the selected weapon's muzzles, where its shots start.
    Vec3 Muzzles() const {
        Vec3 sum(0.0f);
        for (const ObjectRef& p : Selected().firePoints)
            sum += p->Position();
        return sum / static_cast<float>(Selected().firePoints.size());
    }
    bool Shown(const ObjectRef& mark) const { return mark->ActiveInHierarchy(); }

    TempDir dir;
    Library lib;
    PlayerRig rig;
    Player3D* ship = nullptr;
    UserInterface* hud = nullptr;
};

// --- the crosshair --------------------------------------------------------------------------------

TEST_F(AimMarksTest, CrosshairLiesOnTheShotsPathAtEveryRange) {
    struct Screen {
        int width, height;
        float uiScale;
    };
    const Screen screens[] = {{1280, 720, 1.0f}, {2340, 1080, 2.25f}};
    const struct {
        int slot;
        size_t volley;  // shots that make one round of the weapon's muzzles
    } weapons[] = {{kLaser, 2}, {kCannon, 1}};
    // In every camera view: the chase view, the high chase and the nose view.
    for (int view = 0; view < kCameraViews; ++view) {
        for (const Screen& screen : screens) {
            for (const auto& weapon : weapons) {
                for (float depth : {10.0f, 40.0f, 300.0f, 2000.0f}) {
                    world().Reset();
                    Input::ResetAll();
                    Input::Virtual().mousePresent = true;
                    UseScreen(screen.width, screen.height, screen.uiScale);
                    Settings::SetInt(Keys::CameraView, view);
                    Build(weapon.slot);
                    ASSERT_EQ(static_cast<int>(rig.camera->GetComponent<ChaseCamera>()->View()), view);
                    Wall(depth);
                    Frame();
                    // Fire a full volley, taking each shot's path as it leaves the muzzle: the point where
                    // it crosses the wall's face, seen through the camera.
                    Input::Virtual().fire1 = true;
                    std::vector<ObjectRef> seen;
                    Vec3 sum(0.0f);
                    for (int frame = 0; frame < 120 && seen.size() < weapon.volley; ++frame) {
                        Frame();
                        for (GameObject* o : world().LiveObjects()) {
                            const Shot* shot = o->GetComponent<Shot>();
                            if (o->IsPrototype() || !shot || !shot->isPlayerShot) continue;
                            if (std::find(seen.begin(), seen.end(), ObjectRef(o)) != seen.end()) continue;
                            seen.push_back(ObjectRef(o));
                            const Vec3 v = o->GetComponent<RigidBody>()->Velocity();
                            sum += o->Position() + v * ((depth - o->Position().z) / v.z);
                        }
                    }
                    Input::Virtual().fire1 = false;
                    ASSERT_EQ(seen.size(), weapon.volley);
                    const Vec2 path = Project(sum / static_cast<float>(seen.size()));
                    const Vec2 cross = CrosshairPoint();
                    EXPECT_NEAR(cross.x, path.x, kPixels) << "view " << view << " " << screen.width
                                                          << " weapon " << weapon.slot << " at " << depth;
                    EXPECT_NEAR(cross.y, path.y, kPixels) << "view " << view << " " << screen.width
                                                          << " weapon " << weapon.slot << " at " << depth;
                }
            }
        }
    }
}

TEST_F(AimMarksTest, CrosshairRestsOnTheRaysHitOrFarDownTheNose) {
    Build();
    // Nothing ahead: the crosshair sits where the nose line vanishes, above the screen's centre,
    // because the camera rides above the ship.
    const Vec2 far = CrosshairPoint();
    EXPECT_GT(far.y, 720.0f * 0.5f + 20.0f);
    EXPECT_NEAR(far.x, 640.0f, kPixels);
    // A wall close ahead pulls it down the screen to where the shots meet the wall.
    Wall(15.0f);
    Frame();
    Frame();
    const Vec2 near = CrosshairPoint();
    EXPECT_LT(near.y, far.y - 40.0f);
    EXPECT_NEAR(near.y, Project(Muzzles() + Vec3(0, 0, 15.0f - Muzzles().z)).y, kPixels);
}

// --- the lead pip ---------------------------------------------------------------------------------

TEST_F(AimMarksTest, LeadPipSitsOnTheInterceptAndHidesWithoutOne) {
    struct Case {
        const char* what;
        int slot;
        Vec3 position, velocity;
        float throttle;  // the ship's own flight, forward
        bool shown;
    };
    const Case cases[] = {
        {"crossing, laser", kLaser, {60, 20, 300}, {-40, 0, 0}, 0.0f, true},
        {"crossing and closing, cannon", kCannon, {-90, -50, 250}, {30, 10, -25}, 0.0f, true},
        {"still, while the ship flies on", kLaser, {40, 40, 200}, {0, 0, 0}, 1.0f, true},
        {"beside the ship, flying along", kLaser, {30, 0, 100}, {0, 0, 50}, 1.0f, true},
        {"running faster than the shot", kLaser, {0, 20, 300}, {0, 0, 400}, 0.0f, false},
        {"beyond the shot's reach", kLaser, {20, 20, 2000}, {5, 0, 0}, 0.0f, false},
    };
    for (const Case& c : cases) {
        world().Reset();
        Input::ResetAll();
        Input::Virtual().mousePresent = true;
        Build(c.slot);
        GameObject* dart = Target(c.position, c.velocity);
        Selected().SetSelectedTarget(ObjectRef(dart), "Enemy\nDart");
        Input::Virtual().vertical = c.throttle;
        Frames(20);
        EXPECT_EQ(Shown(hud->leadPip), c.shown) << c.what;
        EXPECT_FALSE(Shown(hud->lockMark)) << c.what;
        EXPECT_EQ(hud->lockText->Text(), "") << c.what;
        if (!c.shown || !Shown(hud->leadPip)) continue;
        const Shot& shot = *Selected().shot->Get<Shot>();
        const Vec3 aim = Helper::FirstOrderIntercept(
            Muzzles(), rig.ship->GetComponent<RigidBody>()->Velocity(), shot.shotSpeed, dart->Position(),
            dart->GetComponent<RigidBody>()->Velocity());
        const Vec2 expected = Project(aim);
        const Vec2 pip = Centre(*hud->leadPip->GetComponent<UiRect>());
        EXPECT_NEAR(pip.x, expected.x, kPixels) << c.what;
        EXPECT_NEAR(pip.y, expected.y, kPixels) << c.what;
    }
}

TEST_F(AimMarksTest, CrosshairOverThePipPutsTheShotOnTheTarget) {
    // With nothing under the ray, the crosshair is drawn at the target's lead distance: the pip and
    // the crosshair meet exactly when a shot fired now meets the target.
    Build();
    GameObject* dart = Target(Vec3(0, 0, 0), Vec3(-40, 0, 0));
    Selected().SetSelectedTarget(ObjectRef(dart), "Enemy\nDart");
    const Shot& shot = *Selected().shot->Get<Shot>();
    // Put the target where its lead point falls on the guns' line: t seconds of flight to a point
    // 300 ahead, the target 40 t to the right of it.
    const Vec3 guns = Muzzles();
    // The frame's physics step moves it by one frame's flight before the marks are placed.
    const float t = (300.0f - guns.z) / shot.shotSpeed;
    dart->SetPosition(Vec3(guns.x + 40.0f * (t + kDt), guns.y, 300.0f));
    Frame();
    // Where the pip stands for, the lead point, lies on the crosshair; the pip itself gives way there.
    Vec3 lead(0.0f);
    ASSERT_TRUE(LeadPoint(Muzzles(), Vec3(0.0f), shot.shotSpeed, shot.destroyTime, *dart, &lead));
    const Vec2 pip = Project(lead);
    const Vec2 cross = CrosshairPoint();
    EXPECT_NEAR(pip.x, cross.x, kPixels);
    EXPECT_NEAR(pip.y, cross.y, kPixels);
    EXPECT_FALSE(Shown(hud->leadPip)) << "the pip hides when it sits on the crosshair";
    // A little off the crosshair's parts, it shows again.
    dart->SetPosition(dart->Position() + Vec3(12.0f, 12.0f, 0));
    Frame();
    EXPECT_TRUE(Shown(hud->leadPip));
}

TEST_F(AimMarksTest, NoTargetNoPip) {
    Build();
    Frames(5);
    EXPECT_FALSE(Shown(hud->leadPip));
    GameObject* dart = Target(Vec3(30, 0, 200), Vec3(-10, 0, 0));
    Selected().SetSelectedTarget(ObjectRef(dart), "Enemy\nDart");
    Frame();
    EXPECT_TRUE(Shown(hud->leadPip));
    world().Destroy(dart);
    Frames(2);
    EXPECT_FALSE(Shown(hud->leadPip));
}

TEST_F(AimMarksTest, AnAllyGetsNeitherPipNorLockFrame) {
    // The aiming ray makes allies the weapon's target too; the marks that say "shoot here" are for
    // enemies only.
    for (int slot : {kLaser, kMissile}) {
        SCOPED_TRACE(slot);
        world().Reset();
        Build(slot);
        GameObject* dart = Target(Vec3(30, 10, 200), Vec3(-20, 0, 0));
        dart->SetTag(kTeamTags[1]);
        Selected().SetSelectedTarget(ObjectRef(dart), "Enemy\nDart");
        Frame();
        EXPECT_TRUE(Shown(slot == kLaser ? hud->leadPip : hud->lockMark)) << "an enemy has its mark";
        dart->SetTag(rig.ship->Tag());
        Selected().SetSelectedTarget(ObjectRef(dart), "Allied\nDart");
        Frame();
        EXPECT_FALSE(Shown(hud->leadPip));
        EXPECT_FALSE(Shown(hud->lockMark));
    }
}

// --- the lock -------------------------------------------------------------------------------------

TEST_F(AimMarksTest, GuidedWeaponShowsItsLockInsteadOfThePip) {
    Build(kMissile);
    Frame();
    EXPECT_EQ(hud->lockText->Text(), "No lock");
    EXPECT_FALSE(Shown(hud->lockMark));

    GameObject* dart = Target(Vec3(30, 10, 200), Vec3(-20, 0, 0));
    Selected().SetSelectedTarget(ObjectRef(dart), "Enemy\nDart fighter");
    Frame();
    EXPECT_EQ(hud->lockText->Text(), "Locked: Enemy Dart fighter");
    EXPECT_FALSE(Shown(hud->leadPip));
    ASSERT_TRUE(Shown(hud->lockMark));
    const Vec2 frame = Centre(*hud->lockMark->GetComponent<UiRect>());
    const Vec2 expected = Project(dart->Position());
    EXPECT_NEAR(frame.x, expected.x, kPixels);
    EXPECT_NEAR(frame.y, expected.y, kPixels);

    // Behind the camera: still locked, nothing to frame.
    dart->SetPosition(Vec3(0, 0, -100));
    Frame();
    EXPECT_EQ(hud->lockText->Text(), "Locked: Enemy Dart fighter");
    EXPECT_FALSE(Shown(hud->lockMark));

    world().Destroy(dart);
    Frames(2);
    EXPECT_EQ(hud->lockText->Text(), "No lock");

    ship->SwitchWeapon();  // the mine: neither lock nor pip
    Frame();
    EXPECT_EQ(hud->lockText->Text(), "");
    EXPECT_FALSE(Shown(hud->lockMark));
    EXPECT_FALSE(Shown(hud->leadPip));
}

TEST_F(AimMarksTest, WhatTheCrosshairRestsOnIsLockedUnderItsReadout) {
    Build(kMissile);
    GameObject* unit = world().Create("Unit");
    unit->SetTag("Team3");
    unit->SetPosition(Vec3(0, 0, 120));
    unit->AddComponent<BoxCollider>().size = Vec3(8.0f);
    unit->AddComponent<AIUnit>().unitName = "Dart fighter";
    Frames(2);
    EXPECT_EQ(Selected().SelectedTarget(), ObjectRef(unit));
    EXPECT_EQ(hud->lockText->Text(), "Locked: Enemy Dart fighter");
    // The crosshair on the unit's face where the ray struck it; the frame gives way to it there.
    EXPECT_NEAR(CrosshairPoint().y, Project(Muzzles() + Vec3(0, 0, 116.0f - Muzzles().z)).y, kPixels);
    EXPECT_FALSE(Shown(hud->lockMark)) << "the frame does not lie over the crosshair";
    // Off the crosshair the frame is on the unit again, still locked.
    unit->SetPosition(Vec3(60, 40, 120));
    Frames(2);
    EXPECT_EQ(hud->lockText->Text(), "Locked: Enemy Dart fighter");
    ASSERT_TRUE(Shown(hud->lockMark));
    const Vec2 frame = Centre(*hud->lockMark->GetComponent<UiRect>());
    EXPECT_NEAR(frame.x, Project(unit->Position()).x, kPixels);
    EXPECT_NEAR(frame.y, Project(unit->Position()).y, kPixels);
}

// --- cost -----------------------------------------------------------------------------------------

TEST_F(AimMarksTest, SteadyFramesAllocateNothing) {
    for (int slot : {kLaser, kMissile}) {
        world().Reset();
        Build(slot);
        GameObject* dart = Target(Vec3(30, 10, 200), Vec3(-20, 0, 0));
        Selected().SetSelectedTarget(ObjectRef(dart), "Enemy\nWarden gunship");
        Frames(3);
        AimMarks* marks = rig.camera->GetComponent<AimMarks>();
        ASSERT_NE(marks, nullptr);
        const size_t before = allocations;
        for (int i = 0; i < 30; ++i)
            marks->Update();
        EXPECT_EQ(allocations, before) << slot;
    }
}

}  // namespace
}  // namespace qd::test
