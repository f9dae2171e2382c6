// Blows and kills: a blow takes its amount, the one that empties the health kills once, and a kill
// is logged with its killer before it is scored, the score going only to the player's shots.
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/storage/Events.h"
#include "world/Damage.h"

namespace qd::test {
namespace {

/// Records the points it is given.
class RecordingScore : public ScoreKeeper {
  public:
    void UpdateScore(int inScore) override { added.push_back(inScore); }
    std::vector<int> added;
};

class PlayerShipDouble : public Component, public PlayerShipMark {};

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(TakeBlow, TakesTheAmountAndKillsOnceAtZeroOrBelow) {
    struct Case {
        int health, amount;
        bool alreadyDead;
        int healthAfter;
        bool killed;
    };
    const Case cases[] = {
        {10, 5, false, 5, false},   // wounded
        {10, 10, false, 0, true},   // exactly emptied
        {10, 15, false, -5, true},  // overkilled: health goes below zero
        {0, 5, true, 0, false},     // struck again before removal: nothing more
        {10, 0, false, 10, false},  // a harmless blow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.health << " - " << c.amount);
        int health = c.health;
        bool dead = c.alreadyDead;
        EXPECT_EQ(TakeBlow(Blow{c.amount, 1, false}, health, dead), c.killed);
        EXPECT_EQ(health, c.healthAfter);
        EXPECT_EQ(dead, c.killed || c.alreadyDead);
    }
}

class KillTest : public WorldTest {
  protected:
    void TearDown() override {
        Events::Close();
        WorldTest::TearDown();
    }
    TempDir dir;
};

TEST_F(KillTest, IsLoggedWithItsKillerAndScoredOnlyForThePlayer) {
    struct Case {
        Blow blow;
        const char* line;
        std::vector<int> scored;
    };
    const Case cases[] = {
        {Blow{5, 0, true}, R"("unit":"Dart","team":2,"killer_team":0,"by_player":true,"points":40})", {40}},
        {Blow{5, 3, false}, R"("unit":"Dart","team":2,"killer_team":3,"by_player":false,"points":0})", {}},
        {UnownedBlow(100), R"("unit":"Dart","team":2,"killer_team":null,"by_player":false,"points":0})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string path = dir.File("kill.jsonl");
        ASSERT_TRUE(Events::Open(path));
        RecordingScore score;
        CreditKill(c.blow, {"unit_destroyed", "unit", "Dart", 2, 40}, &score);
        Events::Close();
        const auto lines = ReadLines(path);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(R"("type":"unit_destroyed",)" + std::string(c.line)), std::string::npos)
            << lines[0];
        EXPECT_EQ(score.added, c.scored);
    }
    // With no one keeping the score the kill is still logged.
    ASSERT_TRUE(Events::Open(dir.File("alone.jsonl")));
    CreditKill(Blow{5, 0, true}, {"hardpoint_destroyed", "hardpoint", "Gun", 1, 10}, nullptr);
    Events::Close();
    const auto lines = ReadLines(dir.File("alone.jsonl"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(R"("type":"hardpoint_destroyed","hardpoint":"Gun","team":1,"killer_team":0,)"
                            R"("by_player":true,"points":10})"),
              std::string::npos)
        << lines[0];
}

TEST_F(KillTest, OnlyThePlayersShipCountsAsThePlayer) {
    GameObject* ship = world().Create("Ship");
    ship->AddComponent<PlayerShipDouble>();
    GameObject* other = world().Create("Other");
    EXPECT_TRUE(IsPlayerShip(ship));
    EXPECT_FALSE(IsPlayerShip(other));
    EXPECT_FALSE(IsPlayerShip(nullptr));
}

}  // namespace
}  // namespace qd::test
