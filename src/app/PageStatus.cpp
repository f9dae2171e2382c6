// Read when the page asks, never per frame: a walk over the live objects for the player's ship is
// fine at that rate.
#include "app/PageStatus.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/core/World.h"
#include "platform/sdl/Page.h"
#include "platform/storage/Storage.h"
#include "player/Player3D.h"
#include "player/Weapon.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

const Player3D* FindShip() {
    for (GameObject* o : World::Get().LiveObjects()) {
        if (const Player3D* p = o->IsPrototype() ? nullptr : o->GetComponent<Player3D>()) return p;
    }
    return nullptr;
}

void AppendFields(std::string* json) {
    *json += ",\"highScore\":" + std::to_string(Settings::GetInt(Keys::HighScore, 0));
    const Player3D* ship = FindShip();
    if (!ship) {
        *json += ",\"ship\":null";
        return;
    }
    // The latest time any weapon may fire again: it moves on with every shot fired.
    float nextFire = 0.0f;
    for (const ObjectRef& w : ship->weapons) {
        if (const Weapon* weapon = w ? w->GetComponent<Weapon>() : nullptr)
            nextFire = std::max(nextFire, weapon->NextFireTime());
    }
    const Vec3 f = ship->Object().Forward();
    char text[160];
    std::snprintf(text, sizeof text,
                  ",\"ship\":{\"forward\":[%.6f,%.6f,%.6f],\"nextFire\":%.4f,\"health\":%.1f}",
                  static_cast<double>(f.x), static_cast<double>(f.y), static_cast<double>(f.z),
                  static_cast<double>(nextFire), static_cast<double>(ship->health));
    *json += text;
}

}  // namespace

void RegisterPageStatus() {
    Page::SetStatusFields(&AppendFields);
}

}  // namespace qd

#ifdef __EMSCRIPTEN__
// The browser test's way to a stored record: the same store and save that a kill past the record
// makes, without flying the match.
extern "C" __attribute__((used)) void quadrant_test_set_high_score(int score) {
    qd::Settings::SetInt(qd::Keys::HighScore, score);
    qd::Settings::Save();
}
#endif
