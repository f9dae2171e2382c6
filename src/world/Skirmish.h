// A battle of the player's own making from the game's parts: the arena (the asteroid field or the
// orbital platform), two to four teams and which of the computer sides fight beside the player, the
// unit cap, the difficulty, how thick the rocks (or the mines round the station) lie, and the seed
// that lays the arena out. The Skirmish panel keeps the choice in the stored settings ("Skirmish*");
// the day's battle derives one from the date, the same for every player that day.
//
// The records: a skirmish keeps its own best score ("SkirmishBest") and the day's battle the best of
// that day ("DailyBest" with its date); neither touches the rules' "HighScore".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "world/Match.h"
#include "world/Vocabulary.h"

namespace qd {

enum class Arena : int { AsteroidField = 0, OrbitalPlatform = 1 };
inline constexpr int kDensityLevels = 4;  // 0 none, 1 sparse, 2 normal, 3 dense

struct SkirmishSetup {
    Arena arena = Arena::AsteroidField;
    int teams = 4;        // 2 to 4: "Team1" (the player's) and the next ones
    unsigned allies = 0;  // bit n - 1: team n (1..3) fights beside the player
    int unitCap = 5;
    Difficulty difficulty = Difficulty::Easy;
    int density = 2;
    uint32_t seed = 1;  // 0 to 2147483647
    bool operator==(const SkirmishSetup&) const = default;
};

/// "Asteroid Field", "Orbital Platform".
std::string_view ArenaName(Arena arena);
/// "None", "Sparse", "Normal", "Dense".
std::string_view DensityName(int density);

/// The set-up made playable: allies of teams that are not in the battle are dropped silently, and
/// when the allies would leave no enemy they are dropped with `*problem` saying so.
SkirmishSetup Playable(SkirmishSetup setup, std::string* problem);
/// The chosen skirmish as the settings hold it (one-run values first); every value is in its key's
/// range (the settings' rule drops a damaged line with a warning, leaving the default), and the
/// whole is Playable, with the problem in `*problem` ("" when none).
SkirmishSetup StoredSkirmish(std::string* problem);
/// Stores the set-up under the "Skirmish*" keys; the caller saves.
void StoreSkirmish(const SkirmishSetup& setup);
/// A new seed from the game's generator, for a skirmish on a "random" seed.
uint32_t FreshSkirmishSeed();

// --- the day's battle ----------------------------------------------------------------------------

/// The clock's date in UTC, as YYYYMMDD.
int ClockDate();
/// Today for the menu and the day's battle: the "DailyDate" setting when set (the settings' rule
/// takes only a day of the calendar there), else the clock's UTC date.
int Today();
/// The day's battle of a date. From h, the 64-bit mix (splitmix64's finaliser) of date +
/// 0x9E3779B97F4A7C15: arena = h & 1; teams = 2 + (h >> 1) % 3; with three or four teams and bit 3
/// of h set, team 1 + (h >> 4) % (teams - 1) fights beside the player, else none does; unit cap = 3 +
/// (h >> 8) % 6; difficulty = 1 + (h >> 12) % 3; density = 1 + (h >> 16) % 3; seed = (h >> 32) &
/// 0x7FFFFFFF.
SkirmishSetup DailySetup(int date);
/// The date of the day's battle being built: "DailyBattleDate" when it holds a date, else Today().
int DailyBattleDate();
/// Fixes "DailyBattleDate" for this run (a one-run value, never saved), when it is not already
/// set, so that the battle, its record and its replay agree on the date. Run just before the day's
/// battle is loaded; must not load anything.
void PinDailyBattleDate();
/// Starting the day's battle from the menu: the battle's date is today's, whatever an earlier one
/// of the run pinned.
void PinDailyBattleDateToToday();
/// Whether today's battle has been flown; marking it stores "DailyFlown" (the caller saves).
bool DailyFlownToday();
void MarkDailyFlown(int date);
/// The best score of a date's battle (0 when none is kept for it).
int DailyBestOn(int date);

/// The records a skirmish and the day's battle keep (the match's RecordRule).
extern const RecordRule kSkirmishRecord;
extern const RecordRule kDailyRecord;

}  // namespace qd
