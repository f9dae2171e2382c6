// The set-up of a skirmish and of the day's battle: the choice kept in the stored settings (damaged
// values fall back to the defaults with a warning, allies that would leave no enemy are dropped), the
// day's battle derived from the date alone, the sides allied with the player counted as one by the
// win check, the damage rule and the target search, and the records kept apart from the high score.
#include <set>
#include <string>

#include "TestSupport.h"
#include "platform/core/World.h"
#include "platform/storage/Storage.h"
#include "projectiles/Shot.h"
#include "world/BattleRules.h"
#include "world/DailyReplay.h"
#include "world/Damage.h"
#include "world/Match.h"
#include "world/Skirmish.h"
#include "world/TeamSearch.h"
#include "world/Vocabulary.h"

namespace qd::test {
namespace {

using Skirmish = WorldTest;

TEST_F(Skirmish, TheChoiceIsKeptInTheSettingsFileForNextTime) {
    const TempDir dir;
    Settings::Open(dir.File("settings.txt"));
    SkirmishSetup s;
    s.arena = Arena::OrbitalPlatform;
    s.teams = 3;
    s.allies = 2;
    s.unitCap = 11;
    s.difficulty = Difficulty::Hard;
    s.density = 0;
    s.seed = 123456;
    StoreSkirmish(s);
    ASSERT_TRUE(Settings::SaveNow());
    Settings::Clear();
    Settings::Open(dir.File("settings.txt"));
    std::string problem;
    EXPECT_EQ(StoredSkirmish(&problem), s);
    EXPECT_EQ(problem, "");
}

TEST_F(Skirmish, AnotherCopysHigherSkirmishBestIsNeverLoweredBySave) {
    UseSettingRules();
    const TempDir dir;
    Settings::Open(dir.File("settings.txt"));
    // Another copy of the game sharing the folder saved a better skirmish since this one started.
    WriteFile(dir.File("settings.txt"), "# Quadrant settings 1\nint SkirmishBest=900\n");
    // The file gained its 900 after it was opened, so this copy does not know of it. Saving has to
    // compare with the file and keep the larger of 300 and 900, or the other copy's best would be
    // lost.
    Settings::SetInt(Keys::SkirmishBest, 300);
    ASSERT_TRUE(Settings::SaveNow());
    EXPECT_NE(ReadFile(dir.File("settings.txt")).find("SkirmishBest=900"), std::string::npos);
}

TEST_F(Skirmish, DamagedValuesFallBackWithAWarningAndTheFileIsKeptAside) {
    // The rules come before the file is opened, because they tell which values are out of range.
    // The file holds a team count of 9, a seed of the wrong type, a density of -1 and a unit cap
    // of 0, each to be replaced by its default.
    UseSettingRules();
    const TempDir dir;
    WriteFile(dir.File("settings.txt"),
              "# Quadrant settings 1\nint SkirmishTeams=9\nfloat SkirmishSeed=2.5\nint SkirmishDensity=-1\n"
              "int SkirmishArena=1\nint SkirmishUnitCap=0\n");
    Log::StartCapture();
    Settings::Open(dir.File("settings.txt"));
    int warnings = 0;
    for (const Log::Entry& e : Log::Captured())
        warnings += e.level == Log::Level::Warning;
    Log::StopCapture();
    EXPECT_GE(warnings, 1);
    std::string problem;
    const SkirmishSetup s = StoredSkirmish(&problem);
    SkirmishSetup want;
    want.arena = Arena::OrbitalPlatform;  // the one sound line is kept
    EXPECT_EQ(s, want);
    EXPECT_NE(ReadFile(dir.File("settings.txt.damaged")).find("SkirmishTeams=9"), std::string::npos);
}

// The allies are bits, with bit 0 for team 1, bit 1 for team 2 and bit 2 for team 3. In {4, 7}
// teams 1 to 3 are all allied, which leaves no enemy, so the choice is dropped and a problem
// reported. In {3, 4} the bit belongs to team 3, which is absent among teams 0 to 2, so it goes
// silently.
TEST_F(Skirmish, AlliesOfAbsentTeamsOrOfEverySideAreDropped) {
    struct Case {
        int teams;
        unsigned allies, want;
        bool problem;
    };
    const Case cases[] = {
        {4, 0, 0, false}, {4, 3, 3, false}, {4, 7, 0, true},  {3, 3, 0, true},
        {3, 4, 0, false}, {2, 1, 0, true},  {2, 6, 0, false}, {3, 1, 1, false},
    };
    for (const Case& c : cases) {
        SkirmishSetup s;
        s.teams = c.teams;
        s.allies = c.allies;
        std::string problem;
        EXPECT_EQ(Playable(s, &problem).allies, c.want) << c.teams << " " << c.allies;
        EXPECT_EQ(problem.empty(), !c.problem) << c.teams << " " << c.allies;
    }
    Settings::SetRunInt(Keys::SkirmishTeams, 3);
    Settings::SetRunInt(Keys::SkirmishAllies, 3);
    std::string problem;
    EXPECT_EQ(StoredSkirmish(&problem).allies, 0u);
    EXPECT_NE(problem.find("no enemy"), std::string::npos);
}

// The day after a date, as YYYYMMDD.
int NextDay(int date) {
    // Steps through plain numbers and leaves the shorter months to IsDate: after 20270228 the days
    // 29 to 31 are refused, and 32 rolls over to 20270301.
    for (int d = date + 1;; ++d) {
        if (d % 100 > 31) d = d / 100 * 100 + 100 + 1;
        // Must follow the day's roll-over, which can produce month 13: 20261232 turns into
        // 20261301 and then 20270101.
        if (d / 100 % 100 > 12) d = (d / 10000 + 1) * 10000 + 101;
        if (IsDate(d)) return d;
    }
}

TEST_F(Skirmish, TheDayGivesTheSameBattleToEveryoneAndAnotherDayAnother) {
    // The documented derivation, pinned for one date.
    const SkirmishSetup pinned = DailySetup(20270104);
    SkirmishSetup want;
    want.arena = Arena::AsteroidField;
    want.teams = 4;
    want.allies = 0;
    want.unitCap = 5;
    want.difficulty = Difficulty::Normal;
    want.density = 1;
    want.seed = 314062844u;
    EXPECT_EQ(pinned, want);
    std::set<uint32_t> seeds;
    std::set<int> arenas, teams;
    int date = 20261215;
    for (int day = 0; day < 60; ++day, date = NextDay(date)) {
        const SkirmishSetup s = DailySetup(date);
        EXPECT_EQ(s, DailySetup(date));
        EXPECT_FALSE(s == DailySetup(NextDay(date))) << date;
        EXPECT_GE(s.teams, 2);
        EXPECT_LE(s.teams, 4);
        std::string problem;
        EXPECT_EQ(Playable(s, &problem), s) << date;  // always a battle with an enemy
        EXPECT_GE(s.unitCap, 3);
        EXPECT_LE(s.unitCap, 8);
        seeds.insert(s.seed);
        arenas.insert(static_cast<int>(s.arena));
        teams.insert(s.teams);
    }
    // Sixty steps from 15 December reach 13 February, so NextDay has crossed the year's end
    // without losing a day.
    EXPECT_EQ(date, 20270213);
    EXPECT_EQ(seeds.size(), 60u);
    EXPECT_EQ(arenas.size(), 2u);
    EXPECT_EQ(teams.size(), 3u);
}

TEST_F(Skirmish, TodayIsTheSettingWhenItHoldsADateElseTheClock) {
    EXPECT_EQ(Today(), ClockDate());
    EXPECT_TRUE(IsDate(ClockDate()));
    Settings::SetRunInt(Keys::DailyDate, 20280229);
    EXPECT_EQ(Today(), 20280229);
    // A day that is not in the calendar is refused like any value out of range.
    for (int bad : {20270229, 20271301, 20270100, 19991231, 20270431, 20270132}) {
        // The list has 29 February outside a leap year, month 13, day 0, a year before the range,
        // 31 April and 32 January. Both the calendar test and the setting's rule must refuse each.
        EXPECT_FALSE(IsDate(bad)) << bad;
        EXPECT_FALSE(SettingValueAllowed(Keys::DailyDate, false, bad)) << bad;
    }
    EXPECT_TRUE(SettingValueAllowed(Keys::DailyDate, false, 20240229));
    EXPECT_TRUE(SettingValueAllowed(Keys::DailyFlown, false, 0));
    EXPECT_FALSE(SettingValueAllowed(Keys::DailyDate, false, 0));
    // The battle's date, once pinned, stays while "today" moves on.
    Settings::SetRunInt(Keys::DailyDate, 20270104);
    PinDailyBattleDate();
    Settings::SetRunInt(Keys::DailyDate, 20270105);
    // The second pin changes nothing, because a date is already pinned; PinDailyBattleDateToToday
    // below replaces it regardless.
    PinDailyBattleDate();
    EXPECT_EQ(DailyBattleDate(), 20270104);
    PinDailyBattleDateToToday();
    EXPECT_EQ(DailyBattleDate(), 20270105);
}

TEST_F(Skirmish, ASideAlliedWithThePlayerCountsAsTheirsInTheWinCheck) {
    // The allies are bits here too: 5 is teams 1 and 3, so {0, 1, 3} is one side and has won. The
    // player's own team need not be left: with team 1 allied, {1} alone is a victory, while {2} is
    // a defeat.
    struct Case {
        unsigned allies;
        std::set<int> left;
        const char* outcome;  // "none" while the match goes on
    };
    const Case cases[] = {
        {0, {0, 1}, "none"},       {1, {0, 1}, "victory"}, {1, {0, 1, 2}, "none"},
        {5, {0, 1, 3}, "victory"}, {1, {1}, "victory"},    {1, {2}, "defeat"},
        {0, {1}, "defeat"},        {0, {0}, "victory"},    {6, {2, 3}, "victory"},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh start, so the reset comes before the alliance and the match are
        // set up.
        ResetAllState();
        BattleRules::Set({.alliedWithPlayer = c.allies});
        GameObject* hud = world().Create("HUD");
        Match& m = hud->AddComponent<Match>();
        for (int team : c.left)
            world().Create("Unit")->SetTag(TeamTag(team));
        Frames(1);
        m.WinCheck();
        const std::string outcome = !m.Ended() ? "none" : m.Won() ? "victory" : "defeat";
        EXPECT_EQ(outcome, c.outcome) << "allies " << c.allies;
    }
}

TEST_F(Skirmish, AlliesNeitherPickNorHurtEachOtherAndFightTheRest) {
    GameObject* player = world().Create("Ship");
    player->SetTag(TeamTag(0));
    GameObject* ally = world().Create("Ally");
    ally->SetTag(TeamTag(1));
    GameObject* enemy = world().Create("Enemy");
    enemy->SetTag(TeamTag(2));
    EXPECT_EQ(CountOtherTeamObjects(TeamTag(1)), 2u);  // the rules: everyone else
    BattleRules::Set({.alliedWithPlayer = 1});
    // Team 1 no longer counts the player, just the enemy. The enemy's own count below stays at 2,
    // since both allied teams still oppose it.
    EXPECT_EQ(CountOtherTeamObjects(TeamTag(1)), 1u);
    EXPECT_EQ(CountOtherTeamObjects(TeamTag(0)), 1u);
    EXPECT_EQ(CountOtherTeamObjects(TeamTag(2)), 2u);
    // Repeated, because a single pick might hit the enemy by luck if the ally were still a
    // candidate.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(PickOtherTeamObject(TeamTag(1)), enemy);
        EXPECT_EQ(PickOtherTeamObject(TeamTag(0)), enemy);
    }
    EXPECT_TRUE(BattleRules::SameSide(0, 1));
    EXPECT_FALSE(BattleRules::SameSide(1, 2));
    // Tags count from 1 and indexes from 0, so "Team1" and "Team2" are teams 0 and 1, the pair
    // just checked. A tag that names no team, such as "Wall", does not count as the same side.
    EXPECT_TRUE(BattleRules::SameSideTags("Team1", "Team2"));
    EXPECT_FALSE(BattleRules::SameSideTags("Team2", "Team3"));
    EXPECT_FALSE(BattleRules::SameSideTags("Team2", "Wall"));
}

TEST_F(Skirmish, AnAllysShotIsStoppedByNoneOfTheSideAndHurtsNone) {
    TemplateRef hit = world().AddTemplate("Hit", [] { return World::Get().Create("Hit"); });
    GameObject* o = world().Create("Shot");
    auto& shot = o->AddComponent<Shot>();
    shot.team = 0;  // the player's side
    shot.damage = 7;
    shot.shotExplosion = hit;
    struct Case {
        unsigned allies;
        Hurtable kind;
        int team;
        bool hurts;
    };
    const Case cases[] = {
        {0, Hurtable::Unit, 1, true},       {1, Hurtable::Unit, 1, false},     {1, Hurtable::Unit, 2, true},
        {1, Hurtable::HardPoint, 1, false}, {2, Hurtable::HardPoint, 1, true}, {7, Hurtable::Unit, 3, false},
        {1, Hurtable::Builder, 1, true},  // builders are worn by every shot, as in the rules
    };
    for (const Case& c : cases) {
        // One shot serves each row, since ContactWith does not spend it; the alliance is what
        // changes. With 2 it is team 2 that is allied, so team 1 is still hurt; with 7 team 3 is
        // spared too.
        BattleRules::Set({.alliedWithPlayer = c.allies});
        const Contact contact = ContactWith(c.kind, c.team, *o);
        EXPECT_EQ(contact.blow.has_value(), c.hurts) << c.allies << " " << c.team;
        if (c.kind != Hurtable::Builder) {
            EXPECT_NE(contact.hitEffect, nullptr);  // every hit shows
        }
    }
}

TEST_F(Skirmish, TheDaysBestReplayIsTheBattleThatHoldsTheDaysRecord) {
    const TempDir dir;
    DataFolder::SetPath(dir.Path());
    // Two battles of one date and score must differ in their bytes, or a wrongly replaced file
    // could not be told from the kept one; the random state makes them differ.
    auto battle = [](int date, int score, uint64_t state) {
        Replay::Header h;
        h.build = std::string(Replay::BuildId());
        h.scene = std::string(Scenes::Daily);
        h.randomState = state;
        h.score = score;
        h.settings.push_back({std::string(Keys::DailyBattleDate), false, date, 0.0f});
        return h;
    };
    const Replay::Recorder recorder;
    auto offer = [&](const Replay::Header& h) { OfferDailyReplay(h, recorder.Encode(h)); };
    // The day's record is stored before a battle is offered, here and in the steps below, because
    // the offer is judged against the stored score and date.
    Settings::SetInt(Keys::DailyBest, 50);
    Settings::SetInt(Keys::DailyBestDate, 20270104);
    offer(battle(20270104, 40, 1));  // short of the day's record
    EXPECT_FALSE(DailyBestReplayFor(20270104));
    offer(battle(20270104, 50, 2));
    EXPECT_TRUE(DailyBestReplayFor(20270104));
    EXPECT_FALSE(DailyBestReplayFor(20270105));
    const std::string kept = ReadFile(DailyBestReplayPath());
    offer(battle(20270104, 50, 3));  // another battle that only ties it
    EXPECT_EQ(ReadFile(DailyBestReplayPath()), kept);
    Settings::SetInt(Keys::DailyBest, 70);
    offer(battle(20270104, 70, 4));
    EXPECT_NE(ReadFile(DailyBestReplayPath()), kept);
    // 10 is less than the 70 already kept, yet it must replace it, because the record now belongs
    // to another date.
    Settings::SetInt(Keys::DailyBest, 10);
    Settings::SetInt(Keys::DailyBestDate, 20270105);
    offer(battle(20270105, 10, 5));  // a new day's first score
    EXPECT_TRUE(DailyBestReplayFor(20270105));
}

TEST_F(Skirmish, ASkirmishAndTheDaysBattleKeepTheirOwnBestsNotTheHighScore) {
    Settings::SetInt(Keys::HighScore, 50);
    struct Case {
        const RecordRule* rule;
        std::string_view key;
    };
    Settings::SetRunInt(Keys::DailyBattleDate, 20270104);
    for (const Case& c : {Case{&kSkirmishRecord, Keys::SkirmishBest}, Case{&kDailyRecord, Keys::DailyBest}}) {
        World::Get().Reset();
        GameObject* hud = world().Create("HUD");
        Match& m = hud->AddComponent<Match>();
        m.recordRule = c.rule;
        Frames(1);
        m.UpdateScore(30);
        EXPECT_EQ(StoredInt(c.key), 30) << c.key;
        // Points add up: 30 and 40 make 70, which would also have beaten the high score of 50 had
        // it been kept there.
        m.UpdateScore(40);
        EXPECT_EQ(StoredInt(c.key), 70) << c.key;
        EXPECT_EQ(StoredInt(Keys::HighScore), 50) << c.key;
    }
    EXPECT_EQ(StoredInt(Keys::DailyBestDate), 20270104);
    EXPECT_EQ(DailyBestOn(20270104), 70);
    EXPECT_EQ(DailyBestOn(20270105), 0);  // a new day starts from nothing
    // The rule's read goes by the date of the battle being played, so the 70 of the day before
    // does not count.
    Settings::SetRunInt(Keys::DailyBattleDate, 20270105);
    EXPECT_EQ(kDailyRecord.read(), 0);
}

}  // namespace
}  // namespace qd::test
