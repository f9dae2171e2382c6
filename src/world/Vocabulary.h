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

// --- other tags ----------------------------------------------------------------------------------
namespace Tags {
inline constexpr std::string_view UserInterface = "UserInterface";
inline constexpr std::string_view MainCamera = "MainCamera";
inline constexpr std::string_view Explosion = "Explosion";
inline constexpr std::string_view Wall = "Wall";
// Pickups and mines are found through the tag index (the scanner, the autopilot).
inline constexpr std::string_view Pickup = "Pickup";
inline constexpr std::string_view Mine = "Mine";
}  // namespace Tags

// --- scenes --------------------------------------------------------------------------------------
namespace Scenes {
inline constexpr std::string_view MainMenu = "MainMenu";
inline constexpr std::string_view MainGame = "MainGame";
inline constexpr std::string_view OrbitalPlatform = "OrbitalPlatform";
/// True for the two battles (not the menu).
inline bool IsBattle(std::string_view scene) {
    return scene == MainGame || scene == OrbitalPlatform;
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
inline constexpr std::array<SettingKey, 20> kSettingKeys = {{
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
    {Keys::RenderScale, true, 0.0f, true, 0.0, 1.0},
}};

/// The table entry of a key, or nullptr.
const SettingKey* FindSettingKey(std::string_view key);

/// Whether a value from outside the game (the settings file, the command line) may be stored: a
/// known key must have its type and lie in its range; keys the game does not know are kept as they
/// are. The rule the settings store applies.
bool SettingValueAllowed(std::string_view key, bool isFloat, double value);
/// Start-up: gives the settings store the game's rules, SettingValueAllowed for every value from
/// outside and the high score as a record kept with its details, so that copies of the game sharing
/// the data folder never lose the higher score.
void UseSettingRules();
/// The range of a key as text for messages ("from 0.1 to 1.5", "a whole number from 1 to 15").
std::string SettingRangeText(const SettingKey& key);

/// Stored settings read with the table's default (never written back).
int StoredInt(std::string_view key);
float StoredFloat(std::string_view key);
/// The stored "Difficulty", unchecked: a number outside the levels is passed on as it is.
Difficulty StoredDifficulty();

/// A cheat that the game reads is on: "Invulnerability" not 0, or "Infinite Ammo" exactly 1.
bool CheatInForce();
/// Stores, beside a new high score, how it is being made (difficulty, unit cap, cheats); the caller
/// saves.
void StoreRecordDetails();
/// How the stored high score was made, for the menu and the end screen ("set on Hard, unit cap 5",
/// "... with a cheat on"), or "" when that is not known.
std::string RecordDetailsText();

}  // namespace qd
