/*
 * Each draw advances one 64-bit state shared by the whole process, so a result depends on the seed
 * and on how many draws came before it.
 */
#include "platform/core/Random.h"

namespace qd::Random {
namespace {
// PCG32 (O'Neill): small, fast and identical on every platform.
uint64_t state = kStartState;
constexpr uint64_t kInc = 0xda3e39cb94b95bdbULL;

uint32_t Next() {
    const uint64_t old = state;
    state = old * 6364136223846793005ULL + kInc;
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // With rot at 0 the mask makes the left shift 0 instead of 32, which would be undefined.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}
}  // namespace

void Seed(uint64_t seed) {
    state = 0;
    Next();
    state += seed;
    Next();
}

uint64_t State() {
    return state;
}

void SetState(uint64_t s) {
    state = s;
}

int Range(int min, int max) {
    // An empty range returns before drawing, so the sequence does not advance.
    if (max <= min) return min;
    // Widened first, since max - min can overflow an int.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Multiply-shift gives an unbiased-enough draw for spans far below 2^32.
    const uint64_t r = (static_cast<uint64_t>(Next()) * span) >> 32;
    return static_cast<int>(min + static_cast<int64_t>(r));
}

float Range(float min, float max) {
    const double u = static_cast<double>(Next()) / 4294967295.0;  // 0..1 inclusive
    return static_cast<float>(min + (static_cast<double>(max) - min) * u);
}

}  // namespace qd::Random
