/*
 * Picks a random object of the opposing teams in two walks over the team tags: the first counts
 * the candidates, the second steps to the drawn index. Both walks must apply the same filters in
 * the same order, or the index would no longer match the count. With no candidates the pick
 * returns before drawing a random number.
 */
#include "world/TeamSearch.h"

#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "world/BattleRules.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

bool InRange(const GameObject* object, Vec3 centre, float range) {
    return glm::length(object->Position() - centre) < range;
}

}  // namespace

size_t CountOtherTeamObjects(std::string_view ownTag) {
    const World& world = World::Get();
    size_t count = 0;
    for (std::string_view tag : kTeamTags) {
        if (!BattleRules::SameSideTags(tag, ownTag)) count += world.FindAllWithTag(tag).size();
    }
    return count;
}

GameObject* PickOtherTeamObject(std::string_view ownTag) {
    const size_t count = CountOtherTeamObjects(ownTag);
    if (count == 0) return nullptr;
    size_t index = static_cast<size_t>(Random::Range(0, static_cast<int>(count)));
    const World& world = World::Get();
    for (std::string_view tag : kTeamTags) {
        if (BattleRules::SameSideTags(tag, ownTag)) continue;
        auto objects = world.FindAllWithTag(tag);
        // With 3 objects under the first opposing tag and 2 under the next, index 4 becomes 1 and
        // selects the second tag's last object.
        if (index < objects.size()) return objects[index];
        index -= objects.size();
    }
    return nullptr;
}

GameObject* PickOtherTeamObjectWithin(std::string_view ownTag, Vec3 centre, float range) {
    const World& world = World::Get();
    int count = 0;
    for (std::string_view tag : kTeamTags) {
        if (BattleRules::SameSideTags(tag, ownTag)) continue;
        for (GameObject* object : world.FindAllWithTag(tag)) {
            if (InRange(object, centre, range)) ++count;
        }
    }
    if (count == 0) return nullptr;
    int index = Random::Range(0, count);
    for (std::string_view tag : kTeamTags) {
        if (BattleRules::SameSideTags(tag, ownTag)) continue;
        for (GameObject* object : world.FindAllWithTag(tag)) {
            // The range test comes first so that only objects in range use up the index.
            if (InRange(object, centre, range) && index-- == 0) return object;
        }
    }
    return nullptr;
}

}  // namespace qd
