// Blows and kills, one rule for the whole battle: a blow takes health from something that can die,
// it dies once, only a shot of the player's ship scores, and every kill goes into the event log
// before the score it earns.
//
// Shots, mines and contact destroyers hurt AI units through Combatant without knowing what they
// are; units and hard points land every blow through LandBlow and report every kill through
// CreditKill.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace qd {

/// One hit: what it takes and who struck it.
struct Blow {
    int amount = 0;             // health taken
    std::optional<int> team;    // the striking shot's team; none for explosions and contact destroyers
    bool isPlayerShot = false;  // a shot of the player's ship, or the ship itself: a kill scores
};

/// A blow that no shot struck (an explosion, a contact destroyer): it names no killer and never
/// scores.
inline Blow UnownedBlow(int amount) {
    return Blow{amount, std::nullopt, false};
}

/// Carried by the player's ship, so that a blow's source can be told apart without knowing the ship.
class PlayerShipMark {
  public:
    virtual ~PlayerShipMark() = default;
};

/// True when `source` is the player's ship.
bool IsPlayerShip(const GameObject* source);

/// Where the player's points go: the battle's match.
class ScoreKeeper {
  public:
    virtual ~ScoreKeeper() = default;
    /// Adds a kill's points to the player's score.
    virtual void UpdateScore(int inScore) = 0;
};

/// A fighting craft that the world's contact rules (mines, contact destroyers, the wall rule of
/// shots) reach without knowing its kind: the AI units.
class Combatant {
  public:
    virtual ~Combatant() = default;
    /// The team number it fights for now.
    virtual int CombatTeam() const = 0;
    /// Lands `blow`: health, death and score as for a shot. True when this blow killed it.
    virtual bool TakeBlow(const Blow& blow) = 0;
};

/// How a kill is written into the event log.
struct Victim {
    std::string_view event;    // the event's name
    std::string_view nameKey;  // the field that names the victim
    std::string_view name;     // the victim's name
    int team = 0;              // the victim's team number
    int points = 0;            // what a kill by the player earns: the victim's starting health
};

/// Takes `blow` from `health` unless `dead` is already set. True when this blow killed: health is
/// at 0 or below and `dead` was clear (it is set now).
bool LandBlow(const Blow& blow, int& health, bool& dead);

/// One kill: writes its event, then adds its points to `score` when the player struck it. `score`
/// may be none (nothing is credited).
void CreditKill(const Blow& blow, const Victim& victim, ScoreKeeper* score);

}  // namespace qd
