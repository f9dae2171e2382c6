// The player's weapons: what holds fire, rate of fire, fire points in turn, ammunition and the
// weapon label (with both kinds of infinite ammunition), what a fired shot or mine is given, and the
// "High Powered Weapons" cheat.
#include <fstream>

#include "TestSupport.h"
#include "controls/ConfiguredJoystick.h"
#include "controls/InstantJoystick.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/storage/Storage.h"
#include "player/Player3D.h"
#include "player/Weapon.h"
#include "projectiles/Mine.h"
#include "projectiles/Shot.h"
#include "ui/HudLayout.h"
#include "ui/UserInterface.h"
#include "world/Account.h"
#include "world/Shooters.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// Each test goes the same way: Build makes a HUD and a ship with one weapon, the test sets the
// virtual input, Frame advances the world, and then the clones, the ammunition, the label and the
// account are read. The templates are registered with the world, so a test that loops over cases
// calls ResetWorld and then Build again. The pointers kept below go to objects of the current
// world, and after ResetWorld they must not be used until Build has filled them again.
class Weapons : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The data folder becomes this test's own temporary directory, where WhatHoldsFire writes
        // its gamepad file.
        DataFolder::SetPath(dir.Path());
        AddTemplates();
    }
    /// A fresh world (templates go with it), with the test templates registered again.
    void ResetWorld() {
        world().Reset();
        AddTemplates();
    }
    void AddTemplates() {
        shotTemplate = world().AddTemplate("TestShot", [] {
            GameObject* o = World::Get().Create("TestShot");
            Shot& s = o->AddComponent<Shot>();
            // Chosen apart from the ship's speed of 50, so that the sum of the two shows in a
            // fired shot's velocity.
            s.shotSpeed = 100.0f;
            s.damage = 5;
            // Longer than a test runs (the longest takes 1.6 s of game time), so no shot expires
            // and the number of clones equals the number fired.
            s.destroyTime = 100.0f;
            o->AddComponent<RigidBody>();
            return o;
        });
        mineTemplate = world().AddTemplate("TestMine", [] {
            GameObject* o = World::Get().Create("TestMine");
            o->AddComponent<Mine>();
            o->AddComponent<RigidBody>();
            return o;
        });
        // Has a body but neither Shot nor Mine, for the case where the weapon finds nothing on the
        // clone to fill in.
        plainTemplate = world().AddTemplate("Plain", [] {
            GameObject* o = World::Get().Create("Plain");
            o->AddComponent<RigidBody>();
            return o;
        });
    }

    /// The HUD and a ship with one weapon of `points` fire points cloning `t`; started.
    Weapon& Build(TemplateRef t, int points = 1, bool start = true) {
        hud = BuildHud()->GetComponent<UserInterface>();
        GameObject* o = world().Create("PlayerShip");
        body = &o->AddComponent<RigidBody>();
        o->AddComponent<ConfiguredJoystick>();
        o->AddComponent<InstantJoystick>();
        ship = &o->AddComponent<Player3D>();
        GameObject* w = world().Create("Gun", o);
        Weapon& weapon = w->AddComponent<Weapon>();
        weapon.weaponName = "Gun";
        weapon.player = o;
        weapon.parent = o;
        weapon.shot = t;
        for (int i = 0; i < points; ++i) {
            GameObject* p = world().Create("FirePoint", o);
            // Fire points stand 2 apart along x (0, 2, 4 for three of them), so the x of a shot
            // flying along z tells which one it came from.
            p->SetLocalPosition(Vec3(static_cast<float>(i) * 2.0f, 0, 5));
            weapon.firePoints.push_back(p);
        }
        ship->weapons.push_back(w);
        // Handed the HUD and the match as the scene's builder hands them.
        ship->userInterface = &hud->Object();
        ship->match = hud->match;
        weapon.userInterface = &hud->Object();
        gun = &weapon;
        // With `start` false the caller can still change the weapon's fields before the first
        // frame, which is when the label is first written.
        if (start) Frame();
        return weapon;
    }
    // The step comes before BeginFrame so that it runs on the input the test has just set.
    void Frame(float dt = 1.0f / 60.0f) {
        world().Step(dt);
        Input::BeginFrame();
    }
    /// Clones of `name` made so far, in creation order.
    std::vector<GameObject*> Clones(const char* name) const {
        std::vector<GameObject*> out;
        for (GameObject* o : World::Get().LiveObjects()) {
            // The template's prototype carries the same name as its clones, so without this test
            // it would be counted as a shot.
            if (!o->IsPrototype() && o->Name() == name && !o->IsDestroying()) out.push_back(o);
        }
        return out;
    }
    std::string Label() const { return hud->weaponText->Text(); }

    TempDir dir;
    Template* shotTemplate = nullptr;
    Template* mineTemplate = nullptr;
    Template* plainTemplate = nullptr;
    UserInterface* hud = nullptr;
    Player3D* ship = nullptr;
    RigidBody* body = nullptr;
    Weapon* gun = nullptr;
};

// The weapon is made on its own, with no object around it; the 30 rounds and 0.3 s here are what
// the other tests count from.
TEST_F(Weapons, Defaults) {
    const Weapon w;
    EXPECT_EQ(w.weaponName, "Unknown");
    EXPECT_EQ(w.ammoLevel, 30);
    EXPECT_FLOAT_EQ(w.rateOfFire, 0.3f);
    EXPECT_FALSE(w.infiniteAmmo);
    EXPECT_TRUE(w.firePoints.empty());
    EXPECT_EQ(w.shot, nullptr);
}

TEST_F(Weapons, WhatHoldsFire) {
    struct Case {
        const char* what;
        bool mouse, fireBtn, fire1, padButton;
        bool fires;
    };
    // Fire1 counts only while a mouse is present; the on-screen button and the gamepad's button
    // fire without one.
    const Case cases[] = {
        {"nothing", true, false, false, false, false},
        {"on-screen button", false, true, false, false, true},
        {"Fire1 with a mouse", true, false, true, false, true},
        {"Fire1 without a mouse", false, false, true, false, false},
        {"gamepad Fire", false, false, false, true, true},
    };
    for (const Case& c : cases) {
        ResetWorld();
        Input::ResetAll();
        Input::Virtual().mousePresent = c.mouse;
        Input::Virtual().joystickNames = {"Test Pad"};
        // The temporary stream closes at the end of the statement, so the file is complete before
        // Build adds and starts ConfiguredJoystick. It is written in each case, so between cases
        // only the inputs differ, not the pad's set-up.
        std::ofstream(dir.File("TestPad.ini")) << "Fire=335,,False,1\n";
        Build(shotTemplate);
        // Pressed only after Build, whose own first frame must pass without a shot; the next frame
        // can then fire once at most, 30 to 29.
        Input::Virtual().fireBtn = c.fireBtn;
        Input::Virtual().fire1 = c.fire1;
        Input::Virtual().joystickButtons[5] = c.padButton;
        Frame();
        EXPECT_EQ(Clones("TestShot").size(), c.fires ? 1u : 0u) << c.what;
        EXPECT_EQ(gun->ammoLevel, c.fires ? 29 : 30) << c.what;
    }
}

TEST_F(Weapons, ShotIsThePlayersAndInheritsTheShipsVelocity) {
    Build(shotTemplate);
    Input::Virtual().vertical = 1.0f;  // the ship flies at 50 along z
    Frame();
    // The ship gets a frame of its own first, so it is already moving when the shot is made. Fire1
    // works here because the virtual input starts with a mouse present.
    Input::Virtual().fire1 = true;
    Frame();
    const auto shots = Clones("TestShot");
    ASSERT_EQ(shots.size(), 1u);
    Shot* s = shots[0]->GetComponent<Shot>();
    EXPECT_EQ(s->parent, ObjectRef(&ship->Object()));
    EXPECT_EQ(s->team, 0);
    EXPECT_TRUE(s->isPlayerShot);
    EXPECT_EQ(s->damage, 5);
    const Vec3 v = shots[0]->GetComponent<RigidBody>()->Velocity();
    // The ship's 50 plus the shot's own speed of 100, both along z.
    EXPECT_NEAR(glm::length(v - Vec3(0, 0, 150)), 0.0f, 1e-3f);
    EXPECT_EQ(Label(), "Gun: 29");
    // It names the weapon as its shooter, and the match's account counts it.
    const Shooters::Shooter* shooter = Shooters::Find(s->shooter);
    ASSERT_NE(shooter, nullptr);
    EXPECT_EQ(shooter->kind, Shooters::Kind::Player);
    EXPECT_EQ(shooter->name, "Gun");
    EXPECT_EQ(Account::Current().shots, 1);
}

TEST_F(Weapons, TheMatchsAccountCountsEveryShot) {
    Build(shotTemplate, 3);
    // With no wait between shots a held button fires once in each frame, so five frames give five
    // shots, not one for each of the three fire points.
    gun->rateOfFire = 0.0f;
    Input::Virtual().fireBtn = true;
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Account::Current().shots, 5);
}

TEST_F(Weapons, HighPoweredWeaponsDoubleDamageOnlyWhenExactlyOne) {
    for (int flag : {1, 2, 0}) {
        ResetWorld();
        // Stored before Build, because its first frame may already fire: the loop never releases
        // the button. The 0.3 s between shots still keeps each pass to one shot.
        Settings::SetInt(Keys::HighPoweredWeapons, flag);
        Build(shotTemplate);
        Input::Virtual().fireBtn = true;
        Frame();
        const auto shots = Clones("TestShot");
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_EQ(shots[0]->GetComponent<Shot>()->damage, flag == 1 ? 10 : 5) << flag;
        // Doubling must happen on the clone. Written into the template, it would pass on to later
        // clones and double again, 5 to 10 to 20.
        EXPECT_EQ(shotTemplate->Get<Shot>()->damage, 5);  // the template is untouched
    }
}

// A mine is given the player's team and costs a round like a shot, but it leaves the account's
// count of shots at zero.
TEST_F(Weapons, MineIsTheTeamsAndGetsTheShipsVelocity) {
    Build(mineTemplate);
    body->SetVelocity(Vec3(3, 0, 4));
    ship->SetYSensitivity(0.0f);
    ship->SetXSensitivity(0.0f);
    Input::Virtual().fireBtn = true;
    Frame();
    const auto mines = Clones("TestMine");
    ASSERT_EQ(mines.size(), 1u);
    EXPECT_EQ(mines[0]->GetComponent<Mine>()->team, 0);
    EXPECT_EQ(mines[0]->GetComponent<RigidBody>()->Velocity(), Vec3(0.0f));  // the ship stood still
    EXPECT_EQ(gun->ammoLevel, 29);
    EXPECT_EQ(Account::Current().shots, 0) << "a mine is not a shot of the account";
}

// The round is spent for the clone itself, whatever it carries; with no Shot or Mine on it the
// body keeps zero velocity.
TEST_F(Weapons, CloneWithNeitherShotNorMineStillCostsAmmunition) {
    Build(plainTemplate);
    Input::Virtual().fireBtn = true;
    Frame();
    const auto clones = Clones("Plain");
    ASSERT_EQ(clones.size(), 1u);
    EXPECT_EQ(clones[0]->GetComponent<RigidBody>()->Velocity(), Vec3(0.0f));
    EXPECT_EQ(gun->ammoLevel, 29);
}

TEST_F(Weapons, FirePointsInTurn) {
    Build(shotTemplate, 3);
    gun->rateOfFire = 0.0f;
    Input::Virtual().fireBtn = true;
    for (int i = 0; i < 5; ++i)
        Frame();
    const auto shots = Clones("TestShot");
    ASSERT_EQ(shots.size(), 5u);
    const float xs[] = {0, 2, 4, 0, 2};
    for (size_t i = 0; i < shots.size(); ++i) {
        // Each shot is placed at its fire point, then has flown for the frames since.
        EXPECT_NEAR(shots[i]->Position().x, xs[i], 1e-4f) << i;
    }
    // The five shots used points 0, 1, 2, 0, 1, so the index stands at the next one to fire, 2.
    EXPECT_EQ(gun->FirePointIndex(), 2);
}

TEST_F(Weapons, RateOfFireCountsGameTimeAndReleasingDoesNotShortenIt) {
    Build(shotTemplate);
    Input::Virtual().fireBtn = true;
    const float dt = 0.04f;  // 0.3 s is 7.5 frames: a shot every 8th frame
    std::vector<uint64_t> shotFrames;
    size_t seen = 0;
    for (int i = 0; i < 40; ++i) {
        // The shots fall at i = 0, 8, 16 and so on. The button is up for i = 10 and 11 and down
        // again well before 16, so the third shot must still come on time, neither sooner for the
        // release nor later.
        if (i == 10) Input::Virtual().fireBtn = false;  // let go between the 2nd and 3rd shot
        if (i == 12) Input::Virtual().fireBtn = true;
        Frame(dt);
        const size_t now = Clones("TestShot").size();
        // Clones only add up during the test, so a changed count marks a frame that fired.
        if (now != seen) shotFrames.push_back(world().FrameCount());
        seen = now;
    }
    ASSERT_GE(shotFrames.size(), 4u);
    // A gap of 8 each time also shows that the wait starts at the shot itself. If the half frame
    // left over were carried on, some gaps would be 7.
    for (size_t i = 1; i < shotFrames.size(); ++i)
        EXPECT_EQ(shotFrames[i] - shotFrames[i - 1], 8u) << i;
}

TEST_F(Weapons, OneShotPerFrameAtMost) {
    Build(shotTemplate);
    // A hundred intervals fit into one 0.1 s frame, yet each frame gives a single shot and no
    // missed ones are made up.
    gun->rateOfFire = 0.001f;
    Input::Virtual().fireBtn = true;
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ(Clones("TestShot").size(), 2u);
}

TEST_F(Weapons, NoAmmunitionNoShotEvenWhenInfinite) {
    Build(shotTemplate);
    // Infinite ammunition only stops rounds from being spent; it does not load an empty weapon, so
    // at least one round is needed.
    gun->ammoLevel = 0;
    gun->infiniteAmmo = true;
    Input::Virtual().fireBtn = true;
    Frame();
    Frame();
    EXPECT_TRUE(Clones("TestShot").empty());

    ResetWorld();
    // Released before Build, since a button still held from the first half could fire in Build's
    // first frame, before the fields below are set.
    Input::Virtual().fireBtn = false;
    Build(shotTemplate);
    gun->ammoLevel = 1;
    gun->infiniteAmmo = true;
    gun->rateOfFire = 0.0f;
    // Build's first frame wrote the label from the default fields, so it has to be written again
    // after they change.
    gun->SetSelected();
    EXPECT_EQ(Label(), "Gun: 9999");
    Input::Virtual().fireBtn = true;
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(Clones("TestShot").size(), 10u);
    // Ten shots were fired from a single round, and the round is still there.
    EXPECT_EQ(gun->ammoLevel, 1);
    EXPECT_EQ(Label(), "Gun: 9999");
}

// Two rounds and five frames: the first two frames fire, the other three do nothing, and the count
// stops at 0 instead of going below.
TEST_F(Weapons, LastRoundThenSilence) {
    Build(shotTemplate);
    gun->ammoLevel = 2;
    gun->rateOfFire = 0.0f;
    Input::Virtual().fireBtn = true;
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(Clones("TestShot").size(), 2u);
    EXPECT_EQ(gun->ammoLevel, 0);
    EXPECT_EQ(Label(), "Gun: 0");
}

TEST_F(Weapons, StoredInfiniteAmmoShowsOnTheFirstShot) {
    struct Case {
        int stored;
        bool own;
        const char* selected;
        const char* afterShot;
        int ammoAfter;
    };
    // The weapon's own flag shows in the label at once, while the stored setting is taken up only
    // at the first shot. That shot is already free: in the first row the count stays at 30
    // although the label had just shown it.
    const Case cases[] = {
        {1, false, "Gun: 30", "Gun: 9999", 30},
        {2, false, "Gun: 30", "Gun: 29", 29},  // only exactly 1 counts
        {0, true, "Gun: 9999", "Gun: 9999", 30},
        {1, true, "Gun: 9999", "Gun: 9999", 30},
        {0, false, "Gun: 30", "Gun: 29", 29},
    };
    for (const Case& c : cases) {
        ResetWorld();
        Settings::SetInt(Keys::InfiniteAmmo, c.stored);
        // Not started yet, so that the weapon's own flag below is in place when the first frame
        // writes the label.
        Weapon& w = Build(shotTemplate, 1, false);
        w.infiniteAmmo = c.own;
        Frame();
        EXPECT_EQ(Label(), c.selected) << c.stored << c.own;
        Input::Virtual().fireBtn = true;
        Frame();
        // Released so that the next case sees its label before a shot is fired.
        Input::Virtual().fireBtn = false;
        EXPECT_EQ(Label(), c.afterShot) << c.stored << c.own;
        EXPECT_EQ(w.ammoLevel, c.ammoAfter) << c.stored << c.own;
    }
}

TEST_F(Weapons, GuidedShotGetsTheSelectedTargetOrNone) {
    Template* guided = world().AddTemplate("Guided", [] {
        GameObject* o = World::Get().Create("Guided");
        Shot& s = o->AddComponent<Shot>();
        s.isGuided = true;
        s.destroyTime = 100.0f;
        o->AddComponent<RigidBody>();
        return o;
    });
    Build(guided);
    gun->rateOfFire = 0.0f;
    Input::Virtual().fireBtn = true;
    Frame();
    auto shots = Clones("Guided");
    ASSERT_EQ(shots.size(), 1u);
    // With no target selected the shot starts without one; the weapon does not pick one for it.
    EXPECT_FALSE(shots[0]->GetComponent<Shot>()->Target());
    Input::Virtual().fireBtn = false;
    Frame();

    GameObject* enemy = world().Create("Enemy");
    enemy->SetTag("Team2");
    enemy->SetPosition(Vec3(0, 0, 300));
    gun->SetSelectedTarget(enemy);
    Input::Virtual().fireBtn = true;
    Frame();
    shots = Clones("Guided");
    // The button was up for a frame in between, so this is exactly one more shot, and creation
    // order puts it last.
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[1]->GetComponent<Shot>()->Target(), ObjectRef(enemy));
}

TEST_F(Weapons, NothingFiresWhilePausedOrDeselected) {
    Build(shotTemplate);
    Input::Virtual().fireBtn = true;
    world().SetTimeScale(0.0f);
    Frame();
    EXPECT_TRUE(Clones("TestShot").empty());
    // Time runs again before the weapon is switched off, so in the second half only the inactive
    // object holds fire.
    world().SetTimeScale(1.0f);
    gun->Object().SetActive(false);
    Frame();
    EXPECT_TRUE(Clones("TestShot").empty());
}

}  // namespace
}  // namespace qd::test
