#include "world/Vocabulary.h"

#include "platform/Storage.h"

namespace qd {

std::string TeamTag(int team) {
    return "Team" + std::to_string(team + 1);
}

TeamAssociation::TeamAssociation() {
    entries_.reserve(kTeamCount);
    entries_.emplace_back("Team1", 0);
    entries_.emplace_back("Team2", 1);
    entries_.emplace_back("Team3", 2);
    entries_.emplace_back("Team4", 3);
}

std::optional<int> TeamAssociation::Find(std::string_view tag) const {
    for (const auto& [t, n] : entries_) {
        if (t == tag) return n;
    }
    return std::nullopt;
}

const SettingKey* FindSettingKey(std::string_view key) {
    for (const auto& k : kSettingKeys) {
        if (k.key == key) return &k;
    }
    return nullptr;
}

int StoredInt(std::string_view key) {
    const SettingKey* k = FindSettingKey(key);
    return Settings::GetInt(key, k ? static_cast<int>(k->defaultValue) : 0);
}

float StoredFloat(std::string_view key) {
    const SettingKey* k = FindSettingKey(key);
    return Settings::GetFloat(key, k ? k->defaultValue : 0.0f);
}

}  // namespace qd
