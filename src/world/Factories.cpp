/*
 * Lists the battle's factories by reference and counts them per team on demand. The change counter
 * lets a caller compare numbers instead of recounting, provided Changed is called whenever a
 * factory switches sides.
 */
#include "world/Factories.h"

#include <algorithm>
#include <vector>

#include "platform/core/Component.h"

namespace qd::Factories {
namespace {

std::vector<ObjectRef> factories;
uint64_t changes = 0;

}  // namespace

void Add(GameObject& factory) {
    // Factories of a battle left behind are gone by now: forget them before the list grows.
    std::erase_if(factories, [](const ObjectRef& f) { return !f.Get(); });
    factories.emplace_back(&factory);
    ++changes;
}

void Changed() {
    ++changes;
}

uint64_t Changes() {
    return changes;
}

std::array<int, kTeamCount> Held() {
    std::array<int, kTeamCount> held{};
    // Dropping dead references first is what makes the unchecked dereference in the loop valid.
    std::erase_if(factories, [](const ObjectRef& f) { return !f.Get(); });
    for (const ObjectRef& ref : factories) {
        const Factory* f = ref->GetComponent<Factory>();
        if (!f) continue;
        const int team = f->FactoryTeam();
        // A team number outside the array is skipped, so the counts may sum to less than the list.
        if (team >= 0 && team < kTeamCount) ++held[static_cast<size_t>(team)];
    }
    return held;
}

void Reset() {
    factories.clear();
    changes = 0;
}

bool AtStart() {
    return factories.empty() && changes == 0;
}

}  // namespace qd::Factories
