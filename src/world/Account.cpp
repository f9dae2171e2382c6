/*
 * Keeps one running tally in file-scope state: the battle's small calls add to it, and Current
 * copies it out with the elapsed time filled in. Begin wipes everything and starts the clock, so
 * it has to come before the first count. End stops the clock only; a count that arrives later is
 * still added. ToTallies and FromTallies turn a summary into a flat list of named numbers and
 * back, with the seconds travelling apart from the list.
 */
#include "world/Account.h"

#include <algorithm>
#include <cctype>

#include "platform/core/World.h"
#include "world/Feed.h"
#include "world/Shooters.h"

namespace qd::Account {
namespace {

constexpr size_t kMostKinds = 64;  // kinds of kill kept; a battle has a handful
constexpr std::string_view kKillPrefix = "kill:";
constexpr std::string_view kCausePrefix = "cause:";

// Its seconds stay 0 here; Current fills them in on the copy it returns.
Summary current;
double startTime = 0.0;
double endTime = -1.0;  // below 0 while the match runs

}  // namespace

int Summary::TotalKills() const {
    int total = 0;
    for (const KillCount& k : kills)
        total += k.count;
    return total;
}

int Summary::Accuracy() const {
    if (shots <= 0) return 0;
    // Multiplies before dividing so whole-number division keeps the percentage: 2 hits of 3 shots
    // give 200 / 3 = 66. The min holds the result to 100 if hits outnumber shots.
    return static_cast<int>(std::min(hits, shots) * 100 / shots);
}

void Begin() {
    current = Summary{};
    current.kills.reserve(16);
    startTime = World::Get().TimeExact();
    endTime = -1.0;
}

void End() {
    // Only the first call after Begin sets the end; repeats leave the clock where it stopped.
    if (endTime < 0.0) endTime = World::Get().TimeExact();
}

void ShotFired() {
    ++current.shots;
}

void ShotLanded() {
    ++current.hits;
}

void Dealt(int dealt) {
    if (dealt > 0) current.damageDealt += dealt;
}

void Killed(std::string_view kind) {
    for (KillCount& k : current.kills) {
        if (k.kind == kind) {
            ++k.count;
            return;
        }
    }
    // A new kind goes last, which keeps the order of first kills. With 64 kinds held, further new
    // ones are dropped, while those already listed go on counting.
    if (current.kills.size() < kMostKinds) current.kills.push_back(KillCount{std::string(kind), 1});
}

void Captured() {
    ++current.captures;
}

void Took(int amount) {
    if (amount > 0) current.damageTaken += amount;
}

void Destroyed(std::string_view cause) {
    current.destroyed = true;
    current.cause.assign(cause);
}

Summary Current() {
    Summary s = current;
    // A negative endTime means the match still runs, so the time is measured to now: begun at 12.5
    // and read at 72.5 gives 60 seconds.
    const double end = endTime >= 0.0 ? endTime : World::Get().TimeExact();
    s.seconds = std::max(0.0, end - startTime);
    return s;
}

std::vector<Events::Count> KillCounts(const Summary& summary) {
    std::vector<Events::Count> counts;
    counts.reserve(summary.kills.size());
    for (const KillCount& k : summary.kills)
        counts.push_back(Events::Count{k.kind, k.count});
    return counts;
}

std::vector<std::pair<std::string, int64_t>> ToTallies(const Summary& summary) {
    std::vector<std::pair<std::string, int64_t>> t = {
        {"shots", summary.shots},
        {"hits", summary.hits},
        {"captures", summary.captures},
        {"damage_dealt", summary.damageDealt},
        {"damage_taken", summary.damageTaken},
    };
    for (const KillCount& k : summary.kills)
        t.emplace_back(std::string(kKillPrefix) + k.kind, k.count);
    // The text rides in the key; the 1 is filler that FromTallies ignores. An empty cause still
    // writes the bare prefix, so the destroyed flag survives the round trip.
    if (summary.destroyed) t.emplace_back(std::string(kCausePrefix) + summary.cause, 1);
    return t;
}

Summary FromTallies(const std::vector<std::pair<std::string, int64_t>>& tallies, double seconds) {
    Summary s;
    s.seconds = seconds;
    // A repeated plain name overwrites the earlier value, but a repeated kill name adds a second
    // entry. Kill counts are clamped to fit an int, so -5 becomes 0.
    for (const auto& [key, value] : tallies) {
        const std::string_view k(key);
        if (k == "shots")
            s.shots = value;
        else if (k == "hits")
            s.hits = value;
        else if (k == "captures")
            s.captures = value;
        else if (k == "damage_dealt")
            s.damageDealt = value;
        else if (k == "damage_taken")
            s.damageTaken = value;
        else if (k.starts_with(kKillPrefix) && s.kills.size() < kMostKinds)
            s.kills.push_back(KillCount{std::string(k.substr(kKillPrefix.size())),
                                        static_cast<int>(std::clamp<int64_t>(value, 0, INT32_MAX))});
        else if (k.starts_with(kCausePrefix)) {
            s.destroyed = true;
            s.cause.assign(k.substr(kCausePrefix.size()));
        }
    }
    return s;
}

std::string CauseText(bool hasShooter, int shooterKind, std::string_view name, int team,
                      std::string_view wreck) {
    // A shooter takes precedence: wreck is read only when there is none.
    if (hasShooter) {
        if (name.empty()) {
            std::string text = "Destroyed by ";
            text += Feed::TeamName(team);
            text += " fire";
            return text;
        }
        if (shooterKind == static_cast<int>(Shooters::Kind::Player)) {
            std::string text = "Destroyed by your own ";
            text += name;
            return text;
        }
        std::string text = "Destroyed by ";
        text += Feed::TeamName(team);
        text += ' ';
        text += name;
        return text;
    }
    if (!wreck.empty()) {
        std::string text = "Flew into the ";
        // The cast to unsigned char matters: tolower is undefined for negative values other than
        // EOF, which a plain char can hold.
        for (char c : wreck)
            text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    return "Destroyed";
}

void Reset() {
    current = Summary{};
    startTime = 0.0;
    endTime = -1.0;
}

bool AtStart() {
    return current.shots == 0 && current.hits == 0 && current.captures == 0 && current.kills.empty() &&
           current.damageDealt == 0 && current.damageTaken == 0 && !current.destroyed && startTime == 0.0 &&
           endTime < 0.0;
}

}  // namespace qd::Account
