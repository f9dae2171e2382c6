#include "player/Pickup.h"

#include "platform/core/World.h"

namespace qd {

void Pickup::Start() {
    // Uncollected pickups clear themselves away; a collected one is destroyed at once by the ship.
    World::Get().Destroy(&Object(), destroyTime);
}

}  // namespace qd
