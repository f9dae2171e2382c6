// What the HUD tells the player about their own fire and the battle's turns: every hit the
// player's shots land (and whether it killed), and a short feed of lines, the player's kills and
// every capture ("Dart fighter destroyed +10", "Teal captured a factory"). Written by the damage
// rule and the drone builders; read by the HUD each frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qd::Feed {

inline constexpr size_t kLines = 4;

struct Line {
    std::string text;
    double time = 0.0;  // game time when it was posted
};

/// A blow of the player's shots landed; `killed` when it was the last.
void PlayerHit(bool killed);
/// Adds a line at the top of the feed (the oldest of kLines drops out).
void Post(std::string_view text);
/// Forgets everything (a new battle).
void Clear();
/// No line, hit or kill, as at start-up.
bool AtStart();

uint64_t Hits();
uint64_t Kills();
/// Game time of the last hit and the last kill, or a large negative number.
double LastHitTime();
double LastKillTime();
/// The newest `Count()` lines, newest first.
const Line& At(size_t i);
size_t Count();

/// A side's name as the feed writes it: the vocabulary's TeamName.
std::string_view TeamName(int team);

}  // namespace qd::Feed
