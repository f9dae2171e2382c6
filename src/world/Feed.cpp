// A ring of kLines lines whose strings keep their storage, so a post reuses what an old line held.
#include "world/Feed.h"

#include "platform/core/World.h"
#include "world/Vocabulary.h"

namespace qd::Feed {
namespace {

constexpr double kNever = -1.0e9;

std::array<Line, kLines> lines;
size_t newest = 0;  // index of the newest line
size_t count = 0;
uint64_t hits = 0, kills = 0;
double lastHit = kNever, lastKill = kNever;

}  // namespace

void PlayerHit(bool killed) {
    const double now = World::Get().TimeExact();
    ++hits;
    lastHit = now;
    if (killed) {
        ++kills;
        lastKill = now;
    }
}

void Post(std::string_view text) {
    newest = (newest + kLines - 1) % kLines;
    lines[newest].text.assign(text);
    lines[newest].time = World::Get().TimeExact();
    if (count < kLines) ++count;
}

void Clear() {
    newest = 0;
    count = 0;
    hits = kills = 0;
    lastHit = lastKill = kNever;
}

bool AtStart() {
    return newest == 0 && count == 0 && hits == 0 && kills == 0 && lastHit == kNever && lastKill == kNever;
}

uint64_t Hits() {
    return hits;
}
uint64_t Kills() {
    return kills;
}
double LastHitTime() {
    return lastHit;
}
double LastKillTime() {
    return lastKill;
}
const Line& At(size_t i) {
    return lines[(newest + i) % kLines];
}
size_t Count() {
    return count;
}

std::string_view TeamName(int team) {
    return qd::TeamName(team);
}

}  // namespace qd::Feed
