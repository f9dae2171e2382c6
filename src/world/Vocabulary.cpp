/*
 * Translates between the game's numbers and its stored or displayed text, with kSettingKeys
 * supplying the types, defaults and ranges of settings. StoredInt and StoredFloat take their
 * defaults from that table, and UseSettingRules hands the settings store SettingValueAllowed,
 * which checks values against it. StoreRecordDetails and RecordDetailsText work as a pair: one
 * writes how a high score was made, the other later words it for the player.
 */
#include "world/Vocabulary.h"

#include <algorithm>
#include <cstdio>

#include "platform/input/Input.h"
#include "platform/storage/Storage.h"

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

std::optional<int> TeamOfTag(std::string_view tag) {
    for (size_t n = 0; n < kTeamTags.size(); ++n) {
        if (kTeamTags[n] == tag) return static_cast<int>(n);
    }
    return std::nullopt;
}

std::string_view TeamName(int team) {
    static constexpr std::array<std::string_view, kTeamCount> kNames = {"Blue", "Orange", "Teal", "Purple"};
    // The range test must come before the cast, which would turn a negative team into a huge
    // index.
    return team >= 0 && team < kTeamCount ? kNames[static_cast<size_t>(team)] : std::string_view("Unknown");
}

std::optional<int> TeamAssociation::Find(std::string_view tag) const {
    for (const auto& [t, n] : entries_) {
        if (t == tag) return n;
    }
    return std::nullopt;
}

std::string_view DifficultyName(Difficulty difficulty) {
    if (difficulty == Difficulty::Easy) return "Easy";
    if (difficulty == Difficulty::Normal) return "Normal";
    return "Hard";
}

const SettingKey* FindSettingKey(std::string_view key) {
    for (const auto& k : kSettingKeys) {
        // Points into the constant table, so the result stays valid for the whole run.
        if (k.key == key) return &k;
    }
    return nullptr;
}

bool IsDate(int d) {
    // 20240229 splits into 2024, 202402 % 100 = 2 and 29.
    const int year = d / 10000, month = d / 100 % 100, day = d % 100;
    // Also keeps month within 1 to 12 before it indexes kDays.
    if (year < 2000 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: 2000 is, 2100 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

namespace {

bool IsDateKey(std::string_view key) {
    return key == Keys::DailyDate || key == Keys::DailyBattleDate || key == Keys::DailyBestDate ||
           key == Keys::DailyFlown;
}

}  // namespace

bool SettingValueAllowed(std::string_view key, bool isFloat, double value) {
    const SettingKey* k = FindSettingKey(key);
    if (!k) return true;
    // The comparison is negated as a whole so that NaN, which fails both tests, is rejected.
    // Passing it also means a date fits an int before the cast below.
    if (k->isFloat != isFloat || !(value >= k->minValue && value <= k->maxValue)) return false;
    // A date is a day of the calendar (or 0, "none", where the range holds it).
    return !IsDateKey(key) || value == 0 || IsDate(static_cast<int>(value));
}

std::string SettingRangeText(const SettingKey& key) {
    auto number = [](double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return std::string(buf);
    };
    if (!key.isFloat && key.minValue <= -kAnyInt) return "a whole number";
    // Dates are worded before the general range because %g keeps six significant digits and would
    // print 20000101 as 2.00001e+07.
    if (IsDateKey(key.key)) return key.minValue > 0 ? "a day as YYYYMMDD" : "a day as YYYYMMDD, or 0";
    const std::string range = "from " + number(key.minValue) + " to " + number(key.maxValue);
    if (key.isFloat) return "a number " + range;
    // An upper limit of kAnyInt means no real limit, so it is left out: HighScore gives "a whole
    // number from 0 up".
    return key.maxValue >= kAnyInt ? "a whole number from " + number(key.minValue) + " up"
                                   : "a whole number " + range;
}

int StoredInt(std::string_view key) {
    const SettingKey* k = FindSettingKey(key);
    // A key missing from the table falls back to 0.
    return Settings::GetInt(key, k ? static_cast<int>(k->defaultValue) : 0);
}

float StoredFloat(std::string_view key) {
    const SettingKey* k = FindSettingKey(key);
    return Settings::GetFloat(key, k ? k->defaultValue : 0.0f);
}

Difficulty StoredDifficulty() {
    return static_cast<Difficulty>(StoredInt(Keys::Difficulty));
}

bool CheatInForce() {
    // The two tests differ: a stored 2 counts as a cheat for Invulnerability but not for Infinite
    // Ammo.
    return StoredInt(Keys::Invulnerability) != 0 || StoredInt(Keys::InfiniteAmmo) == 1;
}

bool AimAssistActsFor(bool touch, bool pad) {
    const int mode = StoredInt(Keys::AimAssist);
    if (mode == 2) return true;
    if (mode == 1) return touch || pad;
    return false;
}

bool AimAssistInForce() {
    return AimAssistActsFor(!Input::MousePresent(), !Input::JoystickNames().empty());
}

void UseSettingRules() {
    Settings::SetValueRule(&SettingValueAllowed);
    // The braces list the same four keys that StoreRecordDetails writes; a new detail has to be
    // added in both places.
    Settings::KeepLargest(std::string(Keys::HighScore),
                          {std::string(Keys::HighScoreDifficulty), std::string(Keys::HighScoreUnitCap),
                           std::string(Keys::HighScoreCheats), std::string(Keys::HighScoreAimAssist)});
    Settings::KeepLargest(std::string(Keys::SkirmishBest), {});
}

void StoreRecordDetails() {
    // StoredInt does not check ranges, so the value is clamped to the levels. The lower bound of 1
    // matters: RecordDetailsText takes anything below 1 as unknown.
    const int difficulty = std::clamp(StoredInt(Keys::Difficulty), static_cast<int>(Difficulty::Easy),
                                      static_cast<int>(Difficulty::Hard));
    Settings::SetInt(Keys::HighScoreDifficulty, difficulty);
    Settings::SetInt(Keys::HighScoreUnitCap, std::clamp(StoredInt(Keys::UnitCap), 1, 15));
    Settings::SetInt(Keys::HighScoreCheats, CheatInForce() ? 1 : 0);
    // Written once the assist has made a record, so a settings file without it stays as it was.
    const bool assist = AimAssistInForce();
    // Once the key exists it must also be overwritten with 0, or a later record made without the
    // assist would keep the old 1.
    if (assist || Settings::HasKey(Keys::HighScoreAimAssist))
        Settings::SetInt(Keys::HighScoreAimAssist, assist ? 1 : 0);
}

std::string RecordDetailsText() {
    const int difficulty = StoredInt(Keys::HighScoreDifficulty);
    const int unitCap = StoredInt(Keys::HighScoreUnitCap);
    // The detail keys default to 0, so a score stored without them gives no text.
    if (StoredInt(Keys::HighScore) < 1 || difficulty < 1 || unitCap < 1) return "";
    std::string text = "set on ";
    // Difficulty 3, unit cap 5 and cheats 1 give "set on Hard, unit cap 5, with a cheat on".
    text += DifficultyName(static_cast<Difficulty>(difficulty));
    text += ", unit cap " + std::to_string(unitCap);
    if (StoredInt(Keys::HighScoreCheats) != 0) text += ", with a cheat on";
    if (StoredInt(Keys::HighScoreAimAssist) != 0) text += ", with aim assist";
    return text;
}

}  // namespace qd
