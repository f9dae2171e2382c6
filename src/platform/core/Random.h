// The one seeded random generator of the game. All randomness goes through it so that a run with a
// fixed seed and frame time repeats exactly.
#pragma once

#include <cstdint>

namespace qd::Random {

void Seed(uint64_t seed);
/// The generator's whole state, and putting it back: a replay restarts a battle's sequence exactly
/// where the recorded battle's began.
uint64_t State();
void SetState(uint64_t state);
/// The state at start-up, before any seed (tests put it back between cases).
inline constexpr uint64_t kStartState = 0x853c49e6748fea9bULL;
/// Uniform integer over [min, max - 1]; returns min when max <= min.
int Range(int min, int max);
/// Uniform float over [min, max], both ends included.
float Range(float min, float max);

}  // namespace qd::Random
