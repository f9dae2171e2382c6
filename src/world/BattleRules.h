// What a battle of the player's own set-up changes of the rules' battles: the computer sides that
// fight beside the player, and the unit cap and difficulty it is fought at in place of the stored
// ones. The rules' battles leave it as it starts (no ally, the stored settings), and every scene
// load puts it back there before its builder runs, so a skirmish never leaks into the next battle.
#pragma once

#include <string_view>

#include "world/Vocabulary.h"

namespace qd::BattleRules {

/// The set-up's rules, set by its scene builder before it places anything. `alliedWithPlayer` has
/// bit n - 1 set when team n (1..3) is on the player's side.
struct Rules {
    unsigned alliedWithPlayer = 0;
    int unitCap = 0;                        // 0: the stored "UnitCap"
    Difficulty difficulty = Difficulty{0};  // 0: the stored "Difficulty"
};
void Set(const Rules& rules);
const Rules& Get();

/// Team `team` (0..3) fights on the player's side: team 0 itself, or an ally.
bool OnPlayerSide(int team);
/// Two teams do not fight each other: the same team, or both on the player's side.
bool SameSide(int a, int b);
/// The same for two tags; a tag that is not a team tag is on its own side only.
bool SameSideTags(std::string_view a, std::string_view b);
/// The side a team counts for in the win check: 0 for the player's side, else its own number.
int SideOf(int team);

/// The unit cap and difficulty the drone builders and the battle's shots follow.
int UnitCap();
Difficulty BattleDifficulty();

/// Back to the rules' battles (a scene load, tests).
void Reset();
bool AtStart();

}  // namespace qd::BattleRules
