// The one seeded random generator of the game. All randomness goes through it so that a run with a
// fixed seed and frame time repeats exactly.
#pragma once

#include <cstdint>

namespace qd::Random {

void Seed(uint64_t seed);
/// Uniform integer over [min, max - 1]; returns min when max <= min.
int Range(int min, int max);
/// Uniform float over [min, max], both ends included.
float Range(float min, float max);

}  // namespace qd::Random
