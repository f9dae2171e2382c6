/*
 * Turns stored settings or a date into a battle set-up, and keeps the best scores that go with
 * them. A chosen skirmish passes through Playable whenever it is read, while the day's battle is
 * computed from its date alone and stores no set-up. The battle's date comes from a pinned value,
 * then a settings override, then the UTC clock, so pinning must come before anything that has to
 * agree on the date. The functions that store settings leave saving to their callers.
 */
#include "world/Skirmish.h"

#include <chrono>
#include <ctime>

#include "platform/core/Random.h"
#include "platform/storage/Storage.h"

namespace qd {
namespace {

constexpr int kMaxSeed = 2147483647;

unsigned PresentAllies(int teams) {
    // For 4 teams this is (1 << 3) - 1 = 7, bits 0 to 2 for teams 1 to 3; for 2 teams it is 1.
    return (1u << (teams - 1)) - 1u;  // teams 1 .. teams-1
}

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

int DateSetting(std::string_view key) {
    if (!Settings::HasKey(key)) return 0;
    return Settings::GetInt(key, 0);
}

int ReadSkirmishBest() {
    return StoredInt(Keys::SkirmishBest);
}

void StoreSkirmishBest(int score) {
    Settings::SetInt(Keys::SkirmishBest, score);
}

int ReadDailyBest() {
    // A best kept for another date reads as 0, so the first points of a new day's battle set a
    // record.
    return DailyBestOn(DailyBattleDate());
}

void StoreDailyBest(int score) {
    Settings::SetInt(Keys::DailyBest, score);
    // Written with the score, since DailyBestOn ignores a score whose date differs.
    Settings::SetInt(Keys::DailyBestDate, DailyBattleDate());
}

}  // namespace

const RecordRule kSkirmishRecord{&ReadSkirmishBest, &StoreSkirmishBest};
const RecordRule kDailyRecord{&ReadDailyBest, &StoreDailyBest};

std::string_view ArenaName(Arena arena) {
    return arena == Arena::OrbitalPlatform ? "Orbital Platform" : "Asteroid Field";
}

std::string_view DensityName(int density) {
    switch (density) {
        case 0:
            return "None";
        case 1:
            return "Sparse";
        case 2:
            return "Normal";
        default:
            return "Dense";
    }
}

SkirmishSetup Playable(SkirmishSetup s, std::string* problem) {
    problem->clear();
    // Absent teams go first, so that the comparison below sees only sides in the battle: with 2
    // teams, allies 5 becomes 1, equals the full mask and is dropped to 0.
    s.allies &= PresentAllies(s.teams);
    if (s.allies != 0 && s.allies == PresentAllies(s.teams)) {
        *problem = "every other side fights beside the player, so there is no enemy: no allies this time";
        s.allies = 0;
    }
    return s;
}

SkirmishSetup StoredSkirmish(std::string* problem) {
    SkirmishSetup s;
    s.arena = StoredInt(Keys::SkirmishArena) == 1 ? Arena::OrbitalPlatform : Arena::AsteroidField;
    s.teams = StoredInt(Keys::SkirmishTeams);
    s.allies = static_cast<unsigned>(StoredInt(Keys::SkirmishAllies));
    s.unitCap = StoredInt(Keys::SkirmishUnitCap);
    s.difficulty = static_cast<Difficulty>(StoredInt(Keys::SkirmishDifficulty));
    s.density = StoredInt(Keys::SkirmishDensity);
    s.seed = static_cast<uint32_t>(StoredInt(Keys::SkirmishSeed));
    return Playable(s, problem);
}

void StoreSkirmish(const SkirmishSetup& s) {
    Settings::SetInt(Keys::SkirmishArena, static_cast<int>(s.arena));
    Settings::SetInt(Keys::SkirmishTeams, s.teams);
    Settings::SetInt(Keys::SkirmishAllies, static_cast<int>(s.allies));
    Settings::SetInt(Keys::SkirmishUnitCap, s.unitCap);
    Settings::SetInt(Keys::SkirmishDifficulty, static_cast<int>(s.difficulty));
    Settings::SetInt(Keys::SkirmishDensity, s.density);
    Settings::SetInt(Keys::SkirmishSeed, static_cast<int>(s.seed));
}

uint32_t FreshSkirmishSeed() {
    return static_cast<uint32_t>(Random::Range(0, kMaxSeed));
}

// --- the day's battle ----------------------------------------------------------------------------

int ClockDate() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    return (utc.tm_year + 1900) * 10000 + (utc.tm_mon + 1) * 100 + utc.tm_mday;
}

int Today() {
    const int d = DateSetting(Keys::DailyDate);
    return IsDate(d) ? d : ClockDate();
}

SkirmishSetup DailySetup(int date) {
    const uint64_t h = Mix(static_cast<uint64_t>(date));
    SkirmishSetup s;
    s.arena = (h & 1u) ? Arena::OrbitalPlatform : Arena::AsteroidField;
    s.teams = 2 + static_cast<int>((h >> 1) % 3);
    s.allies = 0;
    // One ally at most, and only with three or more teams, so an enemy remains: for 3 teams the
    // remainder is 0 or 1, which sets the bit of team 1 or 2.
    if (s.teams >= 3 && ((h >> 3) & 1u)) s.allies = 1u << ((h >> 4) % static_cast<uint64_t>(s.teams - 1));
    s.unitCap = 3 + static_cast<int>((h >> 8) % 6);
    s.difficulty = static_cast<Difficulty>(1 + static_cast<int>((h >> 12) % 3));
    s.density = 1 + static_cast<int>((h >> 16) % 3);
    // The mask keeps 31 bits, so the seed stays within 0 to 2147483647.
    s.seed = static_cast<uint32_t>((h >> 32) & 0x7FFFFFFFu);
    return s;
}

int DailyBattleDate() {
    const int d = DateSetting(Keys::DailyBattleDate);
    return IsDate(d) ? d : Today();
}

void PinDailyBattleDate() {
    // A date already pinned stays, so a battle begun before midnight UTC keeps its date after it.
    if (IsDate(DateSetting(Keys::DailyBattleDate))) return;
    Settings::SetRunInt(Keys::DailyBattleDate, Today());
}

void PinDailyBattleDateToToday() {
    Settings::SetRunInt(Keys::DailyBattleDate, Today());
}

bool DailyFlownToday() {
    return StoredInt(Keys::DailyFlown) == Today();
}

void MarkDailyFlown(int date) {
    Settings::SetInt(Keys::DailyFlown, date);
}

int DailyBestOn(int date) {
    return StoredInt(Keys::DailyBestDate) == date ? StoredInt(Keys::DailyBest) : 0;
}

}  // namespace qd
