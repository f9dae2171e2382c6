// The battle's factories (the drone builders) and who holds them, for the HUD's objective strip:
// each factory adds itself at its creation step, and a capture says so; the strip reads the count of
// each team's factories when the captures' counter moves. The list is the factories', never the
// scene's: a few entries, however large the battle.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/Object.h"
#include "world/Vocabulary.h"

namespace qd {

/// Carried by a factory: the team that holds it now.
class Factory {
  public:
    virtual ~Factory() = default;
    virtual int FactoryTeam() const = 0;
};

namespace Factories {

/// A factory's creation step: it counts from now on (until its object is gone).
void Add(GameObject& factory);
/// A factory changed hands (a capture).
void Changed();
/// Rises at every Add and capture: the strip redraws when it moves.
uint64_t Changes();
/// How many factories each team holds now (team 0 first); forgets factories that are gone.
std::array<int, kTeamCount> Held();
/// Start-of-process state: no factory (tests, between cases).
void Reset();
bool AtStart();

}  // namespace Factories
}  // namespace qd
