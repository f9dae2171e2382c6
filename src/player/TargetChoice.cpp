/*
 * Keeps a short list of the nearest candidates, sorted by squared distance and rebuilt on each
 * call, then steps one place past the current target.
 */
#include "player/TargetChoice.h"

#include <array>

#include "platform/core/World.h"

namespace qd {

GameObject* NextTarget(Vec3 from, const GameObject* current, std::span<const std::string_view> enemyTags,
                       TargetFilter filter) {
    struct Near {
        GameObject* object;
        float distance2;
    };
    // The nearest few, kept sorted by an insertion as the walk goes.
    std::array<Near, kCycledTargets> nearest{};
    int count = 0;
    const World& world = World::Get();
    for (std::string_view tag : enemyTags) {
        for (GameObject* o : world.FindAllWithTag(tag)) {
            if (!o->ActiveInHierarchy() || o->IsDestroying() || (filter && !filter(*o))) continue;
            const Vec3 d = o->Position() - from;
            const float d2 = glm::dot(d, d);
            if (count == kCycledTargets && d2 >= nearest[kCycledTargets - 1].distance2) continue;
            // A full list gives up its last slot, the farthest. With squared distances 4, 9, 25, a
            // new 16 shifts 25 up and takes index 2.
            int at = count < kCycledTargets ? count++ : kCycledTargets - 1;
            while (at > 0 && nearest[static_cast<size_t>(at - 1)].distance2 > d2) {
                nearest[static_cast<size_t>(at)] = nearest[static_cast<size_t>(at - 1)];
                --at;
            }
            nearest[static_cast<size_t>(at)] = Near{o, d2};
        }
    }
    if (count == 0) return nullptr;
    for (int i = 0; i < count; ++i) {
        // The last entry wraps: index 2 of 3 gives 0. A lone enemy that is already current comes
        // back again.
        if (nearest[static_cast<size_t>(i)].object == current)
            return nearest[static_cast<size_t>((i + 1) % count)].object;
    }
    return nearest[0].object;
}

}  // namespace qd
