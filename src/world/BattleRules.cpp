/*
 * Holds one battle's rules in a single file-scope value and answers side, cap and difficulty
 * questions from it, falling back to the stored settings where a field is 0.
 */
#include "world/BattleRules.h"

namespace qd::BattleRules {
namespace {

Rules rules;

}  // namespace

void Set(const Rules& r) {
    rules = r;
    rules.alliedWithPlayer &= 7u;  // teams 1..3 only
}

const Rules& Get() {
    return rules;
}

bool OnPlayerSide(int team) {
    if (team == 0) return true;
    // Team n sits at bit n - 1: with a mask of 4, team 3 shifts by 2 and finds 1. The range test
    // comes first so the shift is never negative.
    return team > 0 && team < kTeamCount && (rules.alliedWithPlayer >> (team - 1)) & 1u;
}

bool SameSide(int a, int b) {
    return a == b || (OnPlayerSide(a) && OnPlayerSide(b));
}

bool SameSideTags(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (rules.alliedWithPlayer == 0) return false;
    const std::optional<int> ta = TeamOfTag(a), tb = TeamOfTag(b);
    return ta && tb && SameSide(*ta, *tb);
}

int SideOf(int team) {
    return OnPlayerSide(team) ? 0 : team;
}

int UnitCap() {
    return rules.unitCap > 0 ? rules.unitCap : StoredInt(Keys::UnitCap);
}

Difficulty BattleDifficulty() {
    return static_cast<int>(rules.difficulty) != 0 ? rules.difficulty : StoredDifficulty();
}

void Reset() {
    rules = Rules{};
}

bool AtStart() {
    return rules.alliedWithPlayer == 0 && rules.unitCap == 0 && static_cast<int>(rules.difficulty) == 0;
}

}  // namespace qd::BattleRules
