// Blows and kills, one rule for the whole battle: what a contact costs each kind of thing that takes
// damage, how a blow takes health from it, that it dies once, that only a shot of the player's ship
// scores, and that every kill goes into the event log before the score it earns.
//
// Everything that takes damage (AI units, hard points, drone builders, the player's ship) asks
// ContactWith what a touching object costs it and lands the answer through its TakeBlow; the
// operations the scenes and tests call by name (TakeDamage) are ways into the same TakeBlow.
// Shots and contact destroyers are told apart by the marks they carry (Striker, Wrecker), so the rule
// needs to know neither; mines, contact destroyers and the wall rule of shots reach AI units through
// Combatant without knowing what they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace qd {

class StatusBar;

/// One hit: what it takes and who struck it.
struct Blow {
    int amount = 0;             // health taken
    std::optional<int> team;    // the striking shot's team; none for explosions and contact destroyers
    bool isPlayerShot = false;  // a shot of the player's ship, or the ship itself: a kill scores
    uint16_t shooter = 0;       // who fired the shot (Shooters::Find); 0: not known, or no shot
};

/// A blow that no shot struck (an explosion, a contact destroyer): it names no killer and never
/// scores.
inline Blow UnownedBlow(int amount) {
    return Blow{amount, std::nullopt, false};
}

/// Carried by every shot: what it strikes, and the hit effect that units and hard points show where
/// it touched them.
class Striker {
  public:
    virtual ~Striker() = default;
    /// The blow this shot strikes: its damage, its team, and whether the player fired it.
    virtual Blow StrikeBlow() const = 0;
    /// The full hit effect (may be none).
    virtual TemplateRef HitEffect() const = 0;
    /// Notes that the shot has struck something: true the first time only (a shot that wears a
    /// builder down flies on and may strike again). The match's account counts hits by it.
    virtual bool MarkStruck() { return true; }
};

/// Carried by the contact destroyers (a planet's surface, a sun): whatever flies into one is wrecked.
class Wrecker {
  public:
    virtual ~Wrecker() = default;
};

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

/// Something that takes damage: every blow it takes lands through TakeBlow.
class Vulnerable {
  public:
    virtual ~Vulnerable() = default;
    /// Lands `blow`: health, death (or capture) and score. True when this blow killed (or captured)
    /// it. Runs inside contact handlers: may destroy its own object, never the striking one.
    virtual bool TakeBlow(const Blow& blow) = 0;
};

/// A fighting craft that the world's contact rules (mines, contact destroyers, the wall rule of
/// shots) reach without knowing its kind: the AI units.
class Combatant : public Vulnerable {
  public:
    /// The team number it fights for now.
    virtual int CombatTeam() const = 0;
};

/// The kinds of thing that take damage; each pays its own price for a contact.
enum class Hurtable { Unit, HardPoint, Builder, Ship };

/// What one contact does to the thing that was touched.
struct Contact {
    std::optional<Blow> blow;         // the blow it takes; none: the contact costs nothing
    TemplateRef hitEffect = nullptr;  // shown where the touching shot is; none: no effect
    bool usesUpShot = false;          // the touching shot is destroyed
};

/// What a contact destroyer costs whatever it wrecks (an AI unit of any team, the player's ship).
inline constexpr int kWreckDamage = 2000;

/// The blow of a contact destroyer: the wreck scores nothing and names no killer.
inline Blow WreckBlow() {
    return UnownedBlow(kWreckDamage);
}

/// The battle's damage rule: what `other` touching a `kind` that fights for `team` costs it.
///
/// | touching object          | Unit         | HardPoint    | Builder | Ship                |
/// |--------------------------|--------------|--------------|---------|---------------------|
/// | shot of another team     | damage, H, U | damage, H, U | 1       | damage, U           |
/// | shot of its own team     | H            | H            | 1       | damage, U           |
/// | "Explosion" (mine blast) | 100          | 500          | nothing | nothing             |
/// | contact destroyer        | 2000 (below) | nothing      | nothing | 2000                |
/// | mine, rock, anything else| nothing      | nothing      | nothing | nothing             |
///
/// H: the shot's hit effect shows where the shot is. U: the shot is used up. "damage": the shot's
/// damage, with its team and whether the player fired it; a builder's 1 carries them too, since the
/// last blow hands the builder to the striking team. A skirmish's teams allied with the player count
/// as one team here (BattleRules::SameSide).
///
/// A unit's wreck is landed by the contact destroyer's own handler (it knows units as Combatants),
/// so a unit's own handler takes nothing from one. The ship's invulnerability cheat acts on its
/// health, not on the price: the float TakeBlow below lets no blow through while it is on. Reads
/// `other`; changes nothing.
Contact ContactWith(Hurtable kind, int team, const GameObject& other);

/// Runs one contact on `struck` by the rule: shows the shot's hit effect where the shot is, lands
/// the blow through `struck`'s TakeBlow, then destroys the shot when the rule uses it up. Runs in a
/// contact handler of `struck`.
void TakeBlowFrom(Vulnerable& struck, Hurtable kind, int team, GameObject& other);

/// How a kill is written into the event log.
struct Victim {
    std::string_view event;    // the event's name
    std::string_view nameKey;  // the field that names the victim
    std::string_view name;     // the victim's name
    int team = 0;              // the victim's team number
    int points = 0;            // what a kill by the player earns: the victim's starting health
};

/// Takes `blow` from `health` unless `dead` is already set; then `bar`, when there is one, shows what
/// is left as a percentage of `startHealth` (below 0 when overkilled). True when this blow killed:
/// health is at 0 or below and `dead` was clear (it is set now). `struckTeam` is the struck object's
/// side: a blow of the player's on its own side (a factory the player's side holds) is no hit for the
/// HUD's marker.
bool TakeBlow(const Blow& blow, int& health, bool& dead, StatusBar* bar = nullptr, float startHealth = 0.0f,
              int struckTeam = -1);

/// The player's ship's health, a float: `amount` comes off it unless the invulnerability cheat is
/// on ("Invulnerability" not 0, read afresh at every blow). True when `health` is 0 or below
/// afterwards; it is not clamped.
bool TakeBlow(float amount, float& health);

/// One kill: writes its event, then adds its points to `score` when the player struck it. `score`
/// may be none (nothing is credited).
void CreditKill(const Blow& blow, const Victim& victim, ScoreKeeper* score);

}  // namespace qd
