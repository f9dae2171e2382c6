// The words every component shares: team tags and numbers, the other tags, the stored-setting keys
// with their types and defaults, and the scene names.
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
}  // namespace Tags

// --- scenes --------------------------------------------------------------------------------------
namespace Scenes {
inline constexpr std::string_view MainMenu = "MainMenu";
inline constexpr std::string_view MainGame = "MainGame";
inline constexpr std::string_view OrbitalPlatform = "OrbitalPlatform";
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
inline constexpr std::string_view Resolution = "Resolution";
inline constexpr std::string_view InfiniteAmmo = "Infinite Ammo";
inline constexpr std::string_view Invulnerability = "Invulnerability";
inline constexpr std::string_view HighPoweredWeapons = "High Powered Weapons";
inline constexpr std::string_view Windowed = "Windowed";
inline constexpr std::string_view Volume = "Volume";
}  // namespace Keys

struct SettingKey {
    std::string_view key;
    bool isFloat;
    float defaultValue;  // as read; integers are whole
    bool hasDefault;     // "Resolution" and "High Powered Weapons" are never read in play
};

/// Every stored-setting key with its type and default.
inline constexpr std::array<SettingKey, 14> kSettingKeys = {{
    {Keys::Sensitivity, true, 0.5f, true},
    {Keys::UnitCap, false, 5, true},
    {Keys::Difficulty, false, 1, true},
    {Keys::UseExplosions, false, 1, true},
    {Keys::LowQualityExplosions, false, 0, true},
    {Keys::ShotHits, false, 1, true},
    {Keys::ShowTrails, false, 1, true},
    {Keys::HighScore, false, 0, true},
    {Keys::Resolution, false, 0, false},
    {Keys::InfiniteAmmo, false, 0, true},
    {Keys::Invulnerability, false, 0, true},
    {Keys::HighPoweredWeapons, false, 0, false},
    {Keys::Windowed, false, 0, true},
    {Keys::Volume, true, 0.8f, true},
}};

/// The table entry of a key, or nullptr.
const SettingKey* FindSettingKey(std::string_view key);

/// Stored settings read with the table's default (never written back).
int StoredInt(std::string_view key);
float StoredFloat(std::string_view key);

}  // namespace qd
