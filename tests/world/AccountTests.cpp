// The match's account: what the damage rule, the drone builders and the ship write into it, how it
// is kept in a replay's header, and what the match's end writes into the event log.
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/storage/Events.h"
#include "projectiles/Shot.h"
#include "world/Account.h"
#include "world/Damage.h"
#include "world/Match.h"
#include "world/Shooters.h"

namespace qd::test {
namespace {

// Takes blows as the rule lands them on a unit: health, one death, the kill's credit.
class Target final : public Component, public Vulnerable {
  public:
    int health = 10;
    bool dead = false;
    std::string name = "Dart fighter";
    // The member hides the free rule of the same name, hence the qualified call. That call changes
    // health and dead and returns true just for the blow that kills, so a struck wreck credits
    // nothing.
    bool TakeBlow(const Blow& blow) override {
        if (!qd::TakeBlow(blow, health, dead)) return false;
        CreditKill(blow, {"unit_destroyed", "unit", name, 1, 10}, nullptr);
        return true;
    }
};

class AccountTest : public WorldTest {
  protected:
    // With players false the shot still belongs to team 0 and differs just in isPlayerShot, which
    // is how an ally's shot is made. Each call makes a separate shot, which matters because hits
    // are counted per shot.
    GameObject* PlayerShot(int damage, bool players = true) {
        GameObject* o = world().Create("Shot");
        Shot& s = o->AddComponent<Shot>();
        s.damage = damage;
        s.team = 0;
        s.isPlayerShot = players;
        return o;
    }
};

TEST_F(AccountTest, TheDamageRuleKeepsThePlayersHitsDamageAndKills) {
    Account::Begin();
    Target& fighter = world().Create("Fighter")->AddComponent<Target>();
    TakeBlowFrom(fighter, Hurtable::Unit, 1, *PlayerShot(6));
    TakeBlowFrom(fighter, Hurtable::Unit, 1, *PlayerShot(6));         // 4 were left: it takes no more
    TakeBlowFrom(fighter, Hurtable::Unit, 1, *PlayerShot(6));         // dead already: nothing
    TakeBlowFrom(fighter, Hurtable::Unit, 1, *PlayerShot(6, false));  // an ally's: not the player's
    Target& bomber = world().Create("Bomber")->AddComponent<Target>();
    bomber.name = "Hammer bomber";
    bomber.health = 1;
    TakeBlowFrom(bomber, Hurtable::Unit, 1, *PlayerShot(6));
    // A shot wears a factory down and flies on: one shot that struck, two blows.
    Target& factory = world().Create("Factory")->AddComponent<Target>();
    // A builder loses 1 a blow whatever the shot's damage, so two blows from a shot of 50 leave 98
    // and add no kill.
    factory.health = 100;
    // Kept in a variable because both blows must come from the same object for the hit to count
    // once.
    GameObject* through = PlayerShot(50);
    TakeBlowFrom(factory, Hurtable::Builder, 1, *through);
    TakeBlowFrom(factory, Hurtable::Builder, 1, *through);
    // A shot of its own team does the unit nothing and is no hit.
    GameObject* own = PlayerShot(6);
    TakeBlowFrom(fighter, Hurtable::Unit, 0, *own);

    const Account::Summary a = Account::Current();
    EXPECT_EQ(a.hits, 4) << "the fighter's two, the bomber's one, the factory's shot once; not the wreck's";
    // In order: the fighter's first 6 and its last 4, the bomber's single point of health although
    // the shot carried 6, and two blows of 1 on the factory.
    EXPECT_EQ(a.damageDealt, 6 + 4 + 1 + 2);
    ASSERT_EQ(a.kills.size(), 2u);
    EXPECT_EQ(a.kills[0].kind, "Dart fighter");
    EXPECT_EQ(a.kills[0].count, 1);
    EXPECT_EQ(a.kills[1].kind, "Hammer bomber");
    EXPECT_EQ(a.TotalKills(), 2);
}

TEST_F(AccountTest, AccuracyAndTheClock) {
    Account::Begin();
    // Without shots the percentage would divide by zero, so 0 is the expected answer.
    EXPECT_EQ(Account::Current().Accuracy(), 0) << "no shots";
    for (int i = 0; i < 8; ++i)
        Account::ShotFired();
    for (int i = 0; i < 3; ++i)
        Account::ShotLanded();
    // 3 of 8 is 37.5 percent, and the fraction is dropped rather than rounded up to 38.
    EXPECT_EQ(Account::Current().Accuracy(), 37);
    RunUntil(2.0);
    // Ended before the second run, or the clock would read about 3.
    Account::End();
    RunUntil(3.0);
    EXPECT_NEAR(Account::Current().seconds, 2.0, 0.02) << "the clock stops with the match";
}

TEST_F(AccountTest, CauseTexts) {
    using K = Shooters::Kind;
    // Sides are given by index and named by colour: 1 is Orange, 2 Teal, 3 Purple. The player's
    // own shot says "your own" in place of a colour, and a kind of -1 with no name leaves just the
    // side's fire. When the first argument is false the last text decides, with a bare "Destroyed"
    // if it is empty.
    EXPECT_EQ(Account::CauseText(true, static_cast<int>(K::HardPoint), "Bastion battery", 1, ""),
              "Destroyed by Orange Bastion battery");
    EXPECT_EQ(Account::CauseText(true, static_cast<int>(K::Unit), "Dart fighter", 3, ""),
              "Destroyed by Purple Dart fighter");
    EXPECT_EQ(Account::CauseText(true, static_cast<int>(K::Player), "Missile", 0, ""),
              "Destroyed by your own Missile");
    EXPECT_EQ(Account::CauseText(true, -1, "", 2, ""), "Destroyed by Teal fire");
    EXPECT_EQ(Account::CauseText(false, -1, "", 0, "Sun"), "Flew into the sun");
    EXPECT_EQ(Account::CauseText(false, -1, "", 0, ""), "Destroyed");
}

TEST_F(AccountTest, KeptAsNamedNumbersAndReadBack) {
    Account::Summary a;
    a.shots = 240;
    a.hits = 96;
    a.captures = 2;
    a.damageDealt = 820;
    a.damageTaken = 1000;
    a.kills = {{"Dart fighter", 8}, {"Warden gunship", 3}};
    a.destroyed = true;
    a.cause = "Destroyed by Orange Bastion battery";
    // The duration is not among the tallies and is passed separately, which is why b gets 185
    // though a has no seconds set.
    const Account::Summary b = Account::FromTallies(Account::ToTallies(a), 185.0);
    EXPECT_EQ(b.shots, 240);
    EXPECT_EQ(b.hits, 96);
    EXPECT_EQ(b.captures, 2);
    EXPECT_EQ(b.damageDealt, 820);
    EXPECT_EQ(b.damageTaken, 1000);
    ASSERT_EQ(b.kills.size(), 2u);
    EXPECT_EQ(b.kills[1].kind, "Warden gunship");
    EXPECT_EQ(b.kills[1].count, 3);
    EXPECT_TRUE(b.destroyed);
    EXPECT_EQ(b.cause, a.cause);
    EXPECT_EQ(b.seconds, 185.0);
    // Names it does not know (a later build's) are passed over.
    const Account::Summary c = Account::FromTallies({{"shots", 5}, {"medals", 3}}, 0.0);
    EXPECT_EQ(c.shots, 5);
    EXPECT_TRUE(c.kills.empty());
    EXPECT_FALSE(c.destroyed);
}

TEST_F(AccountTest, TheEndOfTheMatchWritesTheAccountIntoItsLogLine) {
    TempDir dir;
    const std::string path = dir.File("end.jsonl");
    ASSERT_TRUE(Events::Open(path));
    GameObject* o = world().Create("Match");
    Match& match = o->AddComponent<Match>();
    world().Create("Enemy")->SetTag("Team2");
    Frames(1);
    for (int i = 0; i < 4; ++i)
        Account::ShotFired();
    Account::ShotLanded();
    Account::Dealt(30);
    Account::Killed("Dart fighter");
    // The quotes in the name must come out escaped, or the line would not be valid JSON. The third
    // kill joins the first entry, and the kinds stay in order of first kill, not of the alphabet.
    Account::Killed("Dart \"Ace\" fighter");
    Account::Killed("Dart fighter");
    Account::Captured();
    Account::Took(250);
    match.EndGame(false);
    Events::Close();
    std::ifstream in(path);
    std::string last;
    for (std::string line; std::getline(in, line);)
        last = line;
    // The search starts at the type field, so whatever the log puts before it is not compared,
    // while the closing brace pins damage_taken as the last field.
    EXPECT_NE(
        last.find(R"("type":"match_ended","outcome":"defeat","score":0,"high_score":0,)"
                  R"("kills":{"Dart fighter":2,"Dart \"Ace\" fighter":1},"shots":4,"hits":1,"captures":1,)"
                  R"("damage_dealt":30,"damage_taken":250})"),
        std::string::npos)
        << last;
}

}  // namespace
}  // namespace qd::test
