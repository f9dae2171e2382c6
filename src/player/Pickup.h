// A pickup floating in the battle: health or ammunition for one of the ship's weapons. The ship
// collects it on contact; uncollected, it removes itself after `destroyTime` seconds.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Component.h"

namespace qd {

class Pickup : public Component {
  public:
    std::string weaponAmmo;     // weaponName refilled (exact match); first line of the target read-out
    int32_t weaponAmount = 0;   // shots added, or health restored when isHealth
    bool isHealth = false;      // a health pickup rather than ammunition
    float destroyTime = 60.0f;  // seconds of game time before it goes uncollected

    /// Before the first frame: schedules its own removal after destroyTime.
    void Start() override;
};

}  // namespace qd
