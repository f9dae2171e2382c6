// The battles of a set-up, as built: the "Skirmish*" settings (as --set gives them, for the run only)
// reach the scene, its teams, allies, unit cap, density and seed; the day's battle is built from the
// date; the rules' battles after a skirmish are the rules' again.
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ai/AIUnit.h"
#include "ai/DroneBuilder.h"
#include "platform/storage/Storage.h"
#include "projectiles/Mine.h"
#include "scenes/Scenes.h"
#include "world/BattleRules.h"
#include "world/Match.h"
#include "world/Skirmish.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

// Load starts a fresh one for each scene it builds and fills it in a single pass over the live
// objects, so nothing carries over from an earlier battle. The team sets drop duplicates, while
// caps keeps one entry per builder.
struct Built {
    std::set<int> builderTeams, unitTeams;
    int rocks = 0, mines = 0;
    std::vector<Vec3> rockPlaces;
    std::vector<int> caps;  // each builder's cap at its first launch
    // Points at the rule the scene's Match holds, and stays null when the scene has no Match. The
    // tests compare it by address, so an equal copy of a rule would not pass.
    const RecordRule* record = nullptr;
};

class SkirmishScene : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        RegisterScenes();
    }
    // Builds the scene at once and tallies what stands in it. Settings must be in place before the
    // call, as the battle takes its set-up from them while it is built.
    Built Load(std::string_view scene) {
        Built b;
        EXPECT_TRUE(world().LoadSceneNow(scene));
        for (GameObject* o : world().LiveObjects()) {
            // Prototypes are in the live list too; counting them would add teams, caps and mines
            // that are not part of the battle.
            if (o->IsPrototype()) continue;
            if (const DroneBuilder* d = o->GetComponent<DroneBuilder>()) {
                // The tag is dereferenced unchecked: every builder, and every unit below, has to
                // carry a team tag.
                b.builderTeams.insert(*TeamOfTag(o->Tag()));
                b.caps.push_back(d->EffectiveCap());
            }
            if (o->GetComponent<AIUnit>()) b.unitTeams.insert(*TeamOfTag(o->Tag()));
            if (o->GetComponent<Mine>()) ++b.mines;
            if (o->Name() == "Asteroid") {
                ++b.rocks;
                b.rockPlaces.push_back(o->Position());
            }
            if (const Match* m = o->GetComponent<Match>()) b.record = m->recordRule;
        }
        return b;
    }
};

TEST_F(SkirmishScene, TheSetKeysReachTheBattleTeamsAlliesCapDensityAndSeed) {
    struct Case {
        int arena, teams, allies, cap, difficulty, density;
        std::set<int> wantTeams;
        // A bit mask in which bit 0 stands for team 1, since team 0 is the player's own. 5 is
        // binary 101, so teams 1 and 3 are allied and team 2 is not.
        unsigned wantAllies;
    };
    const Case cases[] = {
        {0, 2, 0, 3, 1, 1, {0, 1}, 0},
        {0, 3, 2, 7, 1, 3, {0, 1, 2}, 2},
        {1, 4, 5, 9, 1, 2, {0, 1, 2, 3}, 5},
        {1, 3, 1, 4, 1, 0, {0, 1, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("arena " + std::to_string(c.arena) + ", teams " + std::to_string(c.teams));
        Settings::SetRunInt(Keys::SkirmishArena, c.arena);
        Settings::SetRunInt(Keys::SkirmishTeams, c.teams);
        Settings::SetRunInt(Keys::SkirmishAllies, c.allies);
        Settings::SetRunInt(Keys::SkirmishUnitCap, c.cap);
        Settings::SetRunInt(Keys::SkirmishDifficulty, c.difficulty);
        Settings::SetRunInt(Keys::SkirmishDensity, c.density);
        const Built b = Load(Scenes::Skirmish);
        EXPECT_EQ(b.builderTeams, c.wantTeams);
        EXPECT_EQ(b.unitTeams, c.wantTeams);
        EXPECT_EQ(BattleRules::Get().alliedWithPlayer, c.wantAllies);
        // Shifts by team - 1 to match the mask: with allies 2, team 1 reads bit 0 (clear) and team
        // 2 reads bit 1 (set).
        for (int team = 1; team < 4; ++team)
            EXPECT_EQ(BattleRules::OnPlayerSide(team), ((c.wantAllies >> (team - 1)) & 1u) != 0) << team;
        // Without a builder the loop below would check nothing and still pass.
        ASSERT_FALSE(b.caps.empty());
        for (int cap : b.caps)
            EXPECT_EQ(cap, c.cap);  // on Easy every builder keeps the set-up's cap
        EXPECT_EQ(b.record, &kSkirmishRecord);
        // The density: no rocks (or mines) at 0, more at each step.
        if (c.arena == 1) {
            // Indexed by the density step, so density 2 expects 16 mines.
            const int kMines[] = {0, 8, 16, 28};
            EXPECT_EQ(b.mines, kMines[c.density]);
        } else {
            EXPECT_GT(b.rocks, 0);
        }
    }
    // The stored "UnitCap" does not rule a skirmish, and does once the rules' battle is back.
    Settings::SetRunInt(Keys::UnitCap, 2);
    // The run settings of the last case still hold, hence its cap of 4 and not the 2 just set.
    EXPECT_EQ(Load(Scenes::Skirmish).caps.front(), 4);
    EXPECT_EQ(Load(Scenes::MainGame).caps.front(), 2);
    EXPECT_TRUE(BattleRules::AtStart());
}

TEST_F(SkirmishScene, MoreDensityMoreRocksAndTheSeedLaysThemOut) {
    // Sets both keys before it loads, so each call is a new battle that differs from another only
    // in the density or seed passed.
    auto rocks = [&](int density, int seed) {
        Settings::SetRunInt(Keys::SkirmishDensity, density);
        Settings::SetRunInt(Keys::SkirmishSeed, seed);
        return Load(Scenes::Skirmish);
    };
    EXPECT_EQ(rocks(0, 5).rocks, 0);
    const int sparse = rocks(1, 5).rocks, normal = rocks(2, 5).rocks, dense = rocks(3, 5).rocks;
    EXPECT_LT(0, sparse);
    EXPECT_LT(sparse, normal);
    EXPECT_LT(normal, dense);
    // The same density and seed built twice must give the same places in the same order; the third
    // battle changes the seed alone.
    const Built a = rocks(2, 5), again = rocks(2, 5), other = rocks(2, 6);
    ASSERT_FALSE(a.rockPlaces.empty());
    EXPECT_EQ(a.rockPlaces.size(), again.rockPlaces.size());
    // Bounded by both sizes because the size check above does not stop the test when it fails.
    for (size_t i = 0; i < a.rockPlaces.size() && i < again.rockPlaces.size(); ++i)
        EXPECT_EQ(a.rockPlaces[i], again.rockPlaces[i]);
    EXPECT_NE(a.rockPlaces.front(), other.rockPlaces.front());
}

TEST_F(SkirmishScene, ADifficultyShrinksThePlayersOwnCapAsInTheRules) {
    Settings::SetRunInt(Keys::SkirmishUnitCap, 5);
    Settings::SetRunInt(Keys::SkirmishDifficulty, 3);
    // Following this 1 would leave team 0 its full cap of 5, so the expected 3 also shows which
    // difficulty was read.
    Settings::SetRunInt(Keys::Difficulty, 1);  // the menu's, which a skirmish does not follow
    Load(Scenes::Skirmish);
    // Pairs team with cap, which Built does not keep. Builders that agree collapse into one pair,
    // and one that differs from its team adds another and fails the comparison.
    std::set<std::pair<int, int>> caps;
    for (GameObject* o : world().LiveObjects()) {
        if (const DroneBuilder* d = o->GetComponent<DroneBuilder>(); d && !o->IsPrototype())
            caps.insert({*TeamOfTag(o->Tag()), d->EffectiveCap()});
    }
    // Difficulty 3 takes the player's cap from 5 to 3, while teams 1 to 3 keep the 5 that was set.
    EXPECT_EQ(caps, (std::set<std::pair<int, int>>{{0, 3}, {1, 5}, {2, 5}, {3, 5}}));
}

TEST_F(SkirmishScene, TheDailyBattleIsBuiltFromItsDateAndMarkedFlown) {
    Settings::SetRunInt(Keys::DailyDate, 20270104);
    EXPECT_FALSE(DailyFlownToday());
    // The expected values come from the same date through DailySetup, so the test ties the scene
    // to that function and not to fixed numbers.
    const SkirmishSetup s = DailySetup(20270104);
    const Built b = Load(Scenes::Daily);
    std::set<int> want;
    // Teams are numbered from 0 without gaps: a set-up of 3 teams wants {0, 1, 2}.
    for (int t = 0; t < s.teams; ++t)
        want.insert(t);
    EXPECT_EQ(b.builderTeams, want);
    EXPECT_EQ(BattleRules::Get().alliedWithPlayer, s.allies);
    EXPECT_EQ(BattleRules::Get().unitCap, s.unitCap);
    EXPECT_EQ(b.record, &kDailyRecord);
    // Only the load lies between this and the false check above, so building the battle is what
    // marks it flown.
    EXPECT_TRUE(DailyFlownToday());
    // The mark belongs to one date: moving to another makes the daily battle unflown again.
    Settings::SetRunInt(Keys::DailyDate, 20270105);
    EXPECT_FALSE(DailyFlownToday());
}

}  // namespace
}  // namespace qd::test
