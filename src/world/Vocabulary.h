// The words every component shares: team tags and numbers, the other tags, the stored-setting keys
// with their types, defaults and ranges, the difficulty levels, and the scene names.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qd {

// --- teams ---------------------------------------------------------------------------------------
inline constexpr int kTeamCount = 4;
/// The four team tags in order; team number n has tag kTeamTags[n].
inline constexpr std::array<std::string_view, kTeamCount> kTeamTags = {"Team1", "Team2", "Team3", "Team4"};

/// Tag of team number n: "Team" followed by n + 1 in decimal.
std::string TeamTag(int team);
/// The team number of a tag, or none for a tag that is not a team tag.
std::optional<int> TeamOfTag(std::string_view tag);

/// The team association: tag text to team number, filled "Team1"→0 … "Team4"→3 in that order.
/// Walking it yields the tags in insertion order.
class TeamAssociation {
  public:
    TeamAssociation();
    /// The team number of a tag, or none for a tag that is not a team tag.
    std::optional<int> Find(std::string_view tag) const;
    bool Contains(std::string_view tag) const { return Find(tag).has_value(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }

  private:
    std::vector<std::pair<std::string, int>> entries_;
};

// --- names the HUD, the feed and the docs share ----------------------------------------------------
// The rules' own texts (the read-out's "Allied"/"Enemy", "Builder", the unit names) stay as they are;
// everything else the player reads names a side by its colour and the drone builder as a factory.

/// A side's name by its colour: "Blue", "Orange", "Teal", "Purple"; "Unknown" for no side.
std::string_view TeamName(int team);
namespace Names {
inline constexpr std::string_view Factory = "factory";  // a drone builder, wherever the player reads of one
}  // namespace Names

// --- other tags ----------------------------------------------------------------------------------
namespace Tags {
inline constexpr std::string_view UserInterface = "UserInterface";
inline constexpr std::string_view MainCamera = "MainCamera";
inline constexpr std::string_view Explosion = "Explosion";
inline constexpr std::string_view Wall = "Wall";
// Pickups and mines are found through the tag index (the scanner, the autopilot).
inline constexpr std::string_view Pickup = "Pickup";
inline constexpr std::string_view Mine = "Mine";
// The bar over a replay being watched: the HUD's marks keep off it.
inline constexpr std::string_view ReplayBar = "ReplayBar";
}  // namespace Tags

// --- scenes --------------------------------------------------------------------------------------
namespace Scenes {
inline constexpr std::string_view MainMenu = "MainMenu";
inline constexpr std::string_view MainGame = "MainGame";
inline constexpr std::string_view OrbitalPlatform = "OrbitalPlatform";
/// A battle of the player's own set-up (the "Skirmish*" settings), and the day's battle, whose
/// set-up comes from the date (world/Skirmish.h).
inline constexpr std::string_view Skirmish = "Skirmish";
inline constexpr std::string_view Daily = "Daily";
/// The guided first flight: not a battle (never recorded, scored or resumed).
inline constexpr std::string_view Training = "Training";
/// True for the battles (not the menu, not the training flight).
inline bool IsBattle(std::string_view scene) {
    return scene == MainGame || scene == OrbitalPlatform || scene == Skirmish || scene == Daily;
}
}  // namespace Scenes

// --- stored settings -----------------------------------------------------------------------------
namespace Keys {
inline constexpr std::string_view Sensitivity = "Sensitivity";
inline constexpr std::string_view UnitCap = "UnitCap";
inline constexpr std::string_view Difficulty = "Difficulty";
inline constexpr std::string_view UseExplosions = "UseExplosions";
inline constexpr std::string_view LowQualityExplosions = "LowQualityExplosions";
inline constexpr std::string_view ShotHits = "ShotHits";
inline constexpr std::string_view ShowTrails = "ShowTrails";
inline constexpr std::string_view HighScore = "HighScore";
// How the high score was made: the difficulty and unit cap in force, and 1 when a cheat was on
// (0 for all three: a record kept from before these keys, whose making is not known).
inline constexpr std::string_view HighScoreDifficulty = "HighScoreDifficulty";
inline constexpr std::string_view HighScoreUnitCap = "HighScoreUnitCap";
inline constexpr std::string_view HighScoreCheats = "HighScoreCheats";
inline constexpr std::string_view Resolution = "Resolution";
inline constexpr std::string_view InfiniteAmmo = "Infinite Ammo";
inline constexpr std::string_view Invulnerability = "Invulnerability";
inline constexpr std::string_view HighPoweredWeapons = "High Powered Weapons";
inline constexpr std::string_view Windowed = "Windowed";
inline constexpr std::string_view Volume = "Volume";
inline constexpr std::string_view HudScale = "HUD scale";        // 0.75 to 1.5, every HUD element's size
inline constexpr std::string_view CameraShake = "Camera shake";  // 1: heavy hits shake the chase camera
// Flight: the touch stick's speed and curve, the aim assist, keyboard cruise, the camera, vibration.
inline constexpr std::string_view TouchSensitivity = "Touch sensitivity";  // 1 to 5, × the rules' step
inline constexpr std::string_view TouchCurve = "Touch curve";  // 1 (straight) to 3: small deflections finer
inline constexpr std::string_view AimAssist = "Aim assist";    // 0 off, 1 touch and gamepad, 2 every device
inline constexpr std::string_view CruiseThrottle = "Cruise throttle";  // 1: W/S step a kept throttle
inline constexpr std::string_view CameraView = "Camera view";          // 0 chase, 1 high chase, 2 nose
inline constexpr std::string_view Vibration = "Vibration";  // 1: the pad rumbles, the phone vibrates
// 1 when the high score was made with the aim assist acting (absent: not known, or not acting).
inline constexpr std::string_view HighScoreAimAssist = "HighScoreAimAssist";
// The skirmish chosen on its panel, kept for next time (world/Skirmish.h says what each means).
inline constexpr std::string_view SkirmishArena = "SkirmishArena";  // 0 asteroid field, 1 orbital platform
inline constexpr std::string_view SkirmishTeams = "SkirmishTeams";  // 2 to 4
inline constexpr std::string_view SkirmishAllies =
    "SkirmishAllies";  // bit n-1: team n+1 fights beside the player
inline constexpr std::string_view SkirmishUnitCap = "SkirmishUnitCap";
inline constexpr std::string_view SkirmishDifficulty = "SkirmishDifficulty";
inline constexpr std::string_view SkirmishDensity =
    "SkirmishDensity";  // rocks, or mines round the station: 0 to 3
inline constexpr std::string_view SkirmishSeed = "SkirmishSeed";
inline constexpr std::string_view SkirmishRandomSeed = "SkirmishRandomSeed";  // 1: a new seed each start
inline constexpr std::string_view SkirmishBest = "SkirmishBest";  // the skirmishes' own best score
// The day's battle: "today" as YYYYMMDD for the menu and the day's battle (absent: the clock's UTC
// date; tests and --set give another), the date the battle being fought was made for (set when it
// starts, so that its replay builds the same battle), its best score with that score's date, and
// the last date whose battle was flown.
inline constexpr std::string_view DailyDate = "DailyDate";
inline constexpr std::string_view DailyBattleDate = "DailyBattleDate";
inline constexpr std::string_view DailyBest = "DailyBest";
inline constexpr std::string_view DailyBestDate = "DailyBestDate";
inline constexpr std::string_view DailyFlown = "DailyFlown";
// 1 once the training flight has been flown to its end (the menu marks it done).
inline constexpr std::string_view TrainingDone = "TrainingDone";
// The 3D view's share of the screen's pixels each way (the HUD stays sharp): 0 chooses it from the
// screen's density and the frame time, 0.25 to 1 fixes it.
inline constexpr std::string_view RenderScale = "Render scale";
}  // namespace Keys

/// The levels of the "Difficulty" setting, as stored.
enum class Difficulty : int { Easy = 1, Normal = 2, Hard = 3 };

/// The menu's name of a level: "Easy", "Normal", and "Hard" for any other number.
std::string_view DifficultyName(Difficulty difficulty);

struct SettingKey {
    std::string_view key;
    bool isFloat;
    float defaultValue;  // as read; integers are whole
    bool hasDefault;     // "Resolution" and "High Powered Weapons" are never read in play
    double minValue;     // the range a stored or one-run value must lie in, both ends included
    double maxValue;
};

inline constexpr double kAnyInt = 2147483647.0;

/// Every stored-setting key with its type, default and range. The ranges are the menu's: its sliders,
/// its seven resolution rows; toggles and cheat flags take any whole number (on when exactly 1).
inline constexpr std::array<SettingKey, 42> kSettingKeys = {{
    {Keys::Sensitivity, true, 0.5f, true, 0.1, 1.5},
    {Keys::UnitCap, false, 5, true, 1, 15},
    {Keys::Difficulty, false, static_cast<float>(Difficulty::Easy), true,
     static_cast<double>(Difficulty::Easy), static_cast<double>(Difficulty::Hard)},
    {Keys::UseExplosions, false, 1, true, -kAnyInt - 1, kAnyInt},
    {Keys::LowQualityExplosions, false, 0, true, -kAnyInt - 1, kAnyInt},
    {Keys::ShotHits, false, 1, true, -kAnyInt - 1, kAnyInt},
    {Keys::ShowTrails, false, 1, true, -kAnyInt - 1, kAnyInt},
    {Keys::HighScore, false, 0, true, 0, kAnyInt},
    {Keys::HighScoreDifficulty, false, 0, true, 0, static_cast<double>(Difficulty::Hard)},
    {Keys::HighScoreUnitCap, false, 0, true, 0, 15},
    {Keys::HighScoreCheats, false, 0, true, 0, 1},
    {Keys::Resolution, false, 0, false, 0, 6},
    {Keys::InfiniteAmmo, false, 0, true, -kAnyInt - 1, kAnyInt},
    {Keys::Invulnerability, false, 0, true, -kAnyInt - 1, kAnyInt},
    {Keys::HighPoweredWeapons, false, 0, false, -kAnyInt - 1, kAnyInt},
    {Keys::Windowed, false, 0, true, -kAnyInt - 1, kAnyInt},
    {Keys::Volume, true, 0.8f, true, 0.0, 1.0},
    {Keys::HudScale, true, 1.0f, true, 0.75, 1.5},
    {Keys::CameraShake, false, 1, true, -kAnyInt - 1, kAnyInt},
    {Keys::TouchSensitivity, true, 3.0f, true, 1.0, 5.0},
    {Keys::TouchCurve, true, 2.0f, true, 1.0, 3.0},
    {Keys::AimAssist, false, 1, true, 0, 2},
    {Keys::CruiseThrottle, false, 0, true, -kAnyInt - 1, kAnyInt},
    {Keys::CameraView, false, 0, true, 0, 2},
    {Keys::Vibration, false, 1, true, -kAnyInt - 1, kAnyInt},
    {Keys::HighScoreAimAssist, false, 0, true, 0, 1},
    {Keys::SkirmishArena, false, 0, true, 0, 1},
    {Keys::SkirmishTeams, false, 4, true, 2, 4},
    {Keys::SkirmishAllies, false, 0, true, 0, 7},
    {Keys::SkirmishUnitCap, false, 5, true, 1, 15},
    {Keys::SkirmishDifficulty, false, static_cast<float>(Difficulty::Easy), true,
     static_cast<double>(Difficulty::Easy), static_cast<double>(Difficulty::Hard)},
    {Keys::SkirmishDensity, false, 2, true, 0, 3},
    {Keys::SkirmishSeed, false, 1, true, 0, kAnyInt},
    {Keys::SkirmishRandomSeed, false, 1, true, 0, 1},
    {Keys::SkirmishBest, false, 0, true, 0, kAnyInt},
    {Keys::DailyDate, false, 0, false, 20000101, 99991231},
    {Keys::DailyBattleDate, false, 0, false, 20000101, 99991231},
    {Keys::DailyBest, false, 0, true, 0, kAnyInt},
    {Keys::DailyBestDate, false, 0, true, 0, 99991231},
    {Keys::DailyFlown, false, 0, true, 0, 99991231},
    {Keys::TrainingDone, false, 0, true, 0, 1},
    {Keys::RenderScale, true, 0.0f, true, 0.0, 1.0},
}};

/// The table entry of a key, or nullptr.
const SettingKey* FindSettingKey(std::string_view key);

/// Whether a value from outside the game (the settings file, the command line) may be stored: a
/// known key must have its type and lie in its range; keys the game does not know are kept as they
/// are. The rule the settings store applies.
bool SettingValueAllowed(std::string_view key, bool isFloat, double value);
/// Start-up: gives the settings store the game's rules, SettingValueAllowed for every value from
/// outside and the high score as a record kept with its details (and the skirmishes' best as a
/// record), so that copies of the game sharing the data folder never lose the higher score.
void UseSettingRules();
/// Whether `yyyymmdd` is a day of the calendar from 2000-01-01 to 9999-12-31 (the date settings take
/// only such days, or 0 where the table allows it).
bool IsDate(int yyyymmdd);
/// The range of a key as text for messages ("from 0.1 to 1.5", "a whole number from 1 to 15").
std::string SettingRangeText(const SettingKey& key);

/// Stored settings read with the table's default (never written back).
int StoredInt(std::string_view key);
float StoredFloat(std::string_view key);
/// The stored "Difficulty", unchecked: a number outside the levels is passed on as it is.
Difficulty StoredDifficulty();

/// A cheat that the game reads is on: "Invulnerability" not 0, or "Infinite Ammo" exactly 1.
bool CheatInForce();
/// Whether the "Aim assist" setting lets the assist act for a look source: 0 never, 1 for touch and
/// gamepad play, 2 for every device.
bool AimAssistActsFor(bool touch, bool pad);
/// Whether it acts in the present play: touch (no mouse) or a controller connected, by the setting.
bool AimAssistInForce();
/// Stores, beside a new high score, how it is being made (difficulty, unit cap, cheats); the caller
/// saves.
void StoreRecordDetails();
/// How the stored high score was made, for the menu and the end screen ("set on Hard, unit cap 5",
/// "... with a cheat on"), or "" when that is not known.
std::string RecordDetailsText();

}  // namespace qd
