// Random choice among the objects of the other teams, straight from the tag index: the draw gives the
// same object as a list of "Team1".."Team4" objects (own tag skipped) would, but no list is built.
// Teams on the same side as the searcher (a skirmish's allies of the player) are skipped as its own.
#pragma once

#include <string_view>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace qd {

/// Number of active objects carrying a team tag other than `ownTag`.
size_t CountOtherTeamObjects(std::string_view ownTag);
/// One of them, drawn uniformly (one integer draw, only when there is at least one), or nullptr.
GameObject* PickOtherTeamObject(std::string_view ownTag);
/// The same among those whose distance from `centre` is less than `range`.
GameObject* PickOtherTeamObjectWithin(std::string_view ownTag, Vec3 centre, float range);

}  // namespace qd
