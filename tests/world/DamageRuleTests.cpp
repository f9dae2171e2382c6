// The battle's one damage rule: what a shot, an explosion, a contact destroyer, a mine, a rock or a
// pickup costs each kind of thing that takes damage; the order in which a contact shows its hit,
// lands its blow and uses up the shot; and the ship's health with its invulnerability cheat.
#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "player/Pickup.h"
#include "projectiles/Mine.h"
#include "projectiles/Shot.h"
#include "projectiles/WorldEffects.h"
#include "scenes/Scenery.h"
#include "world/Damage.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

/// Records every blow it takes, and what the world looked like when it landed.
class RecordingTarget : public Vulnerable {
  public:
    // Returning false means this target survives each blow. The two flags are taken during the
    // call, because the order of hit effect, blow and shot's end can't be told from the world
    // afterwards.
    bool TakeBlow(const Blow& blow) override {
        blows.push_back(blow);
        hitShownFirst = World::Get().FindWithTag("HitMark") != nullptr;
        shotStillFlying = shot && !shot->IsDestroying();
        return false;
    }
    std::vector<Blow> blows;
    // Left null when a test does not ask about the order; shotStillFlying is then false.
    GameObject* shot = nullptr;
    bool hitShownFirst = false;
    bool shotStillFlying = false;
};

class DamageRule : public WorldTest {
  protected:
    // The base set-up comes first, then the template. Its objects carry a tag, so a test can find
    // the hit effect in the world without a pointer to it.
    void SetUp() override {
        WorldTest::SetUp();
        hit = world().AddTemplate("Hit", [] {
            GameObject* o = World::Get().Create("Hit");
            o->SetTag("HitMark");
            return o;
        });
    }

    GameObject* MakeShot(int team, int damage, bool isPlayerShot = false) {
        GameObject* o = world().Create("Shot");
        auto& shot = o->AddComponent<Shot>();
        shot.team = team;
        shot.damage = damage;
        shot.isPlayerShot = isPlayerShot;
        shot.shotExplosion = hit;
        // Away from the origin, so that a hit effect left at a default place would be noticed.
        o->SetLocalPosition(Vec3(3.0f, 4.0f, 5.0f));
        return o;
    }

    TemplateRef hit = nullptr;
};

TEST_F(DamageRule, PricesEveryContactForEveryKind) {
    constexpr int kTeam = 1;  // the struck thing's team
    // These objects serve several rows each. That works because ContactWith works out what a
    // contact would do without carrying it out: no shot is used up between rows.
    GameObject* enemyShot = MakeShot(2, 7);
    GameObject* ownShot = MakeShot(kTeam, 7);
    GameObject* playerShot = MakeShot(0, 30, true);
    GameObject* blast = world().Create("MineBlast");
    // An explosion is told by its tag, the planet below by its DestroyOnCollision component;
    // neither object is given anything else to go by.
    blast->SetTag(Tags::Explosion);
    GameObject* planet = world().Create("Planet");
    planet->AddComponent<DestroyOnCollision>();
    GameObject* mine = world().Create("Mine");
    mine->AddComponent<Mine>().team = 2;
    GameObject* rock = Scenery::AddAsteroid(Vec3(0.0f), 10.0f, 0, Quat(1.0f, 0.0f, 0.0f, 0.0f));
    GameObject* pickup = world().Create("Pickup");
    pickup->AddComponent<Pickup>().isHealth = true;

    // An empty amount means no blow, while an empty team beside an amount means a blow that
    // belongs to nobody, such as an explosion's. Without an amount the team and byPlayer columns
    // are not compared.
    struct Case {
        const char* what;
        Hurtable kind;
        GameObject* other;
        std::optional<int> amount;  // none: the contact costs nothing
        std::optional<int> team;    // the blow's team
        bool byPlayer, hitShown, shotUsedUp;
    };
    const std::optional<int> none;
    // Some rows may surprise. A unit or hard point shows a hit from its own team's shot yet takes
    // nothing and lets it fly on. A builder loses 1 to a shot of either side, shows no hit and
    // does not use it up. The ship is hurt by its own team's shots and even its own, but
    // explosions cost it nothing, where they cost a unit 100 and a hard point 500.
    const Case cases[] = {
        {"unit, enemy shot", Hurtable::Unit, enemyShot, 7, 2, false, true, true},
        {"unit, own team's shot", Hurtable::Unit, ownShot, none, none, false, true, false},
        {"unit, player's shot", Hurtable::Unit, playerShot, 30, 0, true, true, true},
        {"unit, explosion", Hurtable::Unit, blast, 100, none, false, false, false},
        {"unit, planet (it wrecks units itself)", Hurtable::Unit, planet, none, none, false, false, false},
        {"unit, mine", Hurtable::Unit, mine, none, none, false, false, false},
        {"unit, rock", Hurtable::Unit, rock, none, none, false, false, false},
        {"hard point, enemy shot", Hurtable::HardPoint, enemyShot, 7, 2, false, true, true},
        {"hard point, own team's shot", Hurtable::HardPoint, ownShot, none, none, false, true, false},
        {"hard point, explosion", Hurtable::HardPoint, blast, 500, none, false, false, false},
        {"hard point, planet", Hurtable::HardPoint, planet, none, none, false, false, false},
        {"hard point, mine", Hurtable::HardPoint, mine, none, none, false, false, false},
        {"builder, enemy shot", Hurtable::Builder, enemyShot, 1, 2, false, false, false},
        {"builder, own team's shot", Hurtable::Builder, ownShot, 1, kTeam, false, false, false},
        {"builder, player's shot", Hurtable::Builder, playerShot, 1, 0, true, false, false},
        {"builder, explosion", Hurtable::Builder, blast, none, none, false, false, false},
        {"builder, planet", Hurtable::Builder, planet, none, none, false, false, false},
        {"builder, rock", Hurtable::Builder, rock, none, none, false, false, false},
        {"ship, enemy shot", Hurtable::Ship, enemyShot, 7, 2, false, false, true},
        {"ship, own team's shot", Hurtable::Ship, ownShot, 7, kTeam, false, false, true},
        {"ship, its own shot", Hurtable::Ship, playerShot, 30, 0, true, false, true},
        {"ship, explosion", Hurtable::Ship, blast, none, none, false, false, false},
        {"ship, planet", Hurtable::Ship, planet, 2000, none, false, false, false},
        {"ship, mine", Hurtable::Ship, mine, none, none, false, false, false},
        {"ship, rock", Hurtable::Ship, rock, none, none, false, false, false},
        {"ship, pickup", Hurtable::Ship, pickup, none, none, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Contact contact = ContactWith(c.kind, kTeam, *c.other);
        // An ASSERT, because the lines below read both optionals; a mismatch ends the test at this
        // row.
        ASSERT_EQ(contact.blow.has_value(), c.amount.has_value());
        if (contact.blow) {
            EXPECT_EQ(contact.blow->amount, *c.amount);
            EXPECT_EQ(contact.blow->team, c.team);
            EXPECT_EQ(contact.blow->isPlayerShot, c.byPlayer);
        }
        // The contact names the template to show, so handles are compared here and no effect
        // object is looked for.
        EXPECT_EQ(contact.hitEffect, c.hitShown ? hit : nullptr);
        EXPECT_EQ(contact.usesUpShot, c.shotUsedUp);
    }
}

TEST_F(DamageRule, AContactShowsTheHitThenLandsTheBlowThenUsesUpTheShot) {
    GameObject* shot = MakeShot(2, 7);
    RecordingTarget unit;
    unit.shot = shot;
    // Carries the contact out on the target, where ContactWith would just price it; the recorder
    // notes the state of the world from inside this call.
    TakeBlowFrom(unit, Hurtable::Unit, 1, *shot);
    ASSERT_EQ(unit.blows.size(), 1u);
    EXPECT_EQ(unit.blows[0].amount, 7);
    EXPECT_TRUE(unit.hitShownFirst) << "the hit effect shows before the blow lands";
    EXPECT_TRUE(unit.shotStillFlying) << "the shot is used up after the blow";
    EXPECT_TRUE(shot->IsDestroying());
    GameObject* effect = world().FindWithTag("HitMark");
    ASSERT_NE(effect, nullptr);
    ExpectNear(effect->Position(), Vec3(3.0f, 4.0f, 5.0f));
}

TEST_F(DamageRule, AShotOfTheBuildersOwnTeamWearsItAndFliesOn) {
    GameObject* shot = MakeShot(1, 7);
    RecordingTarget builder;
    TakeBlowFrom(builder, Hurtable::Builder, 1, *shot);
    ASSERT_EQ(builder.blows.size(), 1u);
    EXPECT_EQ(builder.blows[0].amount, 1);
    EXPECT_FALSE(shot->IsDestroying());
    EXPECT_EQ(world().FindWithTag("HitMark"), nullptr) << "a builder shows no hit";
}

TEST_F(DamageRule, NothingLandsFromWhatCostsNothing) {
    GameObject* rock = Scenery::AddAsteroid(Vec3(0.0f), 10.0f, 1, Quat(1.0f, 0.0f, 0.0f, 0.0f));
    RecordingTarget unit;
    TakeBlowFrom(unit, Hurtable::Unit, 1, *rock);
    // The target is not called at all, rather than being given a blow of 0.
    EXPECT_TRUE(unit.blows.empty());
    EXPECT_FALSE(rock->IsDestroying());
}

// This overload works on the ship's fractional health and reports whether it is at or below 0
// after the call. The cheat stops the loss, not the report: in the last row nothing is taken from
// 0, and the answer is still down.
TEST_F(DamageRule, TheShipsHealthPaysUnlessTheInvulnerabilityCheatIsOn) {
    struct Case {
        int invulnerability;
        float health, amount, healthAfter;
        bool down;
    };
    const Case cases[] = {
        {0, 1000.0f, 250.5f, 749.5f, false},
        {0, 1000.0f, 1000.0f, 0.0f, true},  // exactly 0 counts as down; the ship's handler decides the end
        {0, 10.0f, 15.0f, -5.0f, true},     // not clamped here
        {1, 1000.0f, 2000.0f, 1000.0f, false},
        {-3, 1000.0f, 2000.0f, 1000.0f, false},  // any value but 0 is on
        {1, 0.0f, 5.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.invulnerability << ": " << c.health << " - " << c.amount);
        Settings::SetInt(Keys::Invulnerability, c.invulnerability);
        float health = c.health;
        EXPECT_EQ(TakeBlow(c.amount, health), c.down);
        // Exact comparison works here, since values such as 250.5 and 749.5 have no rounding error
        // in binary.
        EXPECT_EQ(health, c.healthAfter);
    }
}

}  // namespace
}  // namespace qd::test
