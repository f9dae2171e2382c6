// The match's account: what the player did in this battle, for the end screen, the event log's
// match_ended and the replay list. Kept by the damage rule (hits, damage dealt, kills), the player's
// weapons (shots fired), the drone builders (captures by the player's shots) and the ship (damage
// taken, what destroyed it); begun by the match's creation step, closed by its end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/storage/Events.h"

namespace qd::Account {

struct KillCount {
    std::string kind;  // the victim's name ("Dart fighter", "Bastion battery")
    int count = 0;
};

struct Summary {
    double seconds = 0.0;          // game time from the match's start to its end (or to now)
    std::vector<KillCount> kills;  // the player's kills by kind, in the order first made
    int64_t shots = 0;             // shots the player's weapons fired (mines are not shots)
    int64_t hits = 0;              // of them, the shots that struck something they harmed
    int64_t captures = 0;          // factories captured by the player's shots
    int64_t damageDealt = 0;       // health the player's shots took (no more than was left)
    int64_t damageTaken = 0;       // health the ship lost
    bool destroyed = false;        // the ship was destroyed
    std::string cause;             // then what did it ("Destroyed by Orange Bastion battery")

    int TotalKills() const;
    /// Hits as a whole percentage of shots (0 with no shots).
    int Accuracy() const;
};

/// The match began (its creation step): everything back to zero, the clock from now.
void Begin();
/// The match ended: the clock stops at now.
void End();

/// One shot of the player's weapons left its muzzle.
void ShotFired();
/// A shot of the player's struck something for the first time.
void ShotLanded();
/// A blow of the player's shots took `dealt` health.
void Dealt(int dealt);
/// The player's shots destroyed a `kind` (the victim's name).
void Killed(std::string_view kind);
/// The player's shot captured a factory.
void Captured();
/// The ship lost `amount` health.
void Took(int amount);
/// The ship was destroyed by `cause` (a line for the end screen).
void Destroyed(std::string_view cause);

/// The account so far (the clock to now while the match runs).
Summary Current();

/// The account's kills for the event log's object of counts ({"Dart fighter":3,"Warden gunship":1}),
/// viewing the summary's names.
std::vector<Events::Count> KillCounts(const Summary& summary);
/// The account as named numbers and back, as a replay's header keeps it ("shots", "hits", ...,
/// "kill:<kind>", "cause:<text>"); names it does not know are passed over.
std::vector<std::pair<std::string, int64_t>> ToTallies(const Summary& summary);
Summary FromTallies(const std::vector<std::pair<std::string, int64_t>>& tallies, double seconds);

/// "Destroyed by Orange Bastion battery" and the like: what the ship's end line says of a shot of
/// `team` (`hasShooter`; its shooter's `shooterKind` as Shooters::Kind and `name`, "" when not
/// known), of a wreck (`wreck`, the object it flew into), or of nothing known.
std::string CauseText(bool hasShooter, int shooterKind, std::string_view name, int team,
                      std::string_view wreck);

/// Start-of-process state: nothing counted (tests, between cases).
void Reset();
bool AtStart();

}  // namespace qd::Account
