// The battle's template library: every shot, effect, pickup, mine and AI unit of the two battle
// scenes, registered with the running scene. Lists that units index by team number hold one entry
// per team, in team order.
#pragma once

#include <string_view>

#include <vector>

#include "platform/core/Math.h"
#include "platform/core/World.h"
#include "world/Match.h"
#include "world/Vocabulary.h"

namespace qd {

struct Library {
    // Effects.
    TemplateRef explosion = nullptr, explosionFlash = nullptr;
    TemplateRef bigExplosion = nullptr, bigExplosionFlash = nullptr;
    TemplateRef mineBlast = nullptr;
    std::vector<TemplateRef> impact, impactFlash;  // per team

    // AI shots, per team.
    std::vector<TemplateRef> laser;    // fighters' and gunships' rapid bolts
    std::vector<TemplateRef> plasma;   // capital ships' and hard points' heavy bolts
    std::vector<TemplateRef> missile;  // bombers' guided one-shot weapons

    // The player's arms.
    TemplateRef playerLaser = nullptr, playerCannon = nullptr, playerMissile = nullptr, playerMine = nullptr;
    TemplateRef fieldMine = nullptr;  // a mine laid before the battle, without a time limit

    // Pickups.
    TemplateRef healthPickup = nullptr, cannonAmmoPickup = nullptr, missileAmmoPickup = nullptr,
                mineAmmoPickup = nullptr;

    // AI units.
    TemplateRef fighter = nullptr, gunship = nullptr, bomber = nullptr, capital = nullptr;
};

/// How hard each difficulty makes the other sides hit in a battle: the factor on the damage of every
/// shot of teams 1..3 (the player's side keeps its tuning). Each battle has its own, as its fights
/// differ: the asteroid field's enemies are spread over four factories, the orbital platform's
/// gather round the capital ships.
struct EnemyDamage {
    float easy = 0.4f, normal = 1.5f, hard = 3.0f;
};

/// A battle's own factors: on Normal the asteroid field's enemies, spread over four factories, hit
/// harder (2.2) and the orbital platform's, whose batteries and escorts close on the ship, softer
/// (1.0); Easy 0.4 and Hard 3.0 in both. The defaults for any other scene.
EnemyDamage BattleEnemyDamage(std::string_view scene);

/// Registers every template with the running scene and returns the references.
Library BuildLibrary(const EnemyDamage& damage = {});

/// Names the player's weapons carry; ammunition pickups refill them by these names.
namespace WeaponNames {
inline constexpr const char* Laser = "Laser";
inline constexpr const char* Cannon = "Cannon";
inline constexpr const char* Missile = "Missile";
inline constexpr const char* Mine = "Mine";
}  // namespace WeaponNames

/// Clones an AI unit template for `team` at a place in the scene (its tag gives its team).
GameObject* PlaceUnit(TemplateRef unit, int team, Vec3 position, Quat rotation);

/// A drone factory of `team` launching `units` through the arch on its +z side.
GameObject* PlaceBuilder(const Library& lib, int team, Vec3 position, Quat rotation,
                         std::vector<TemplateRef> units, float generationRate, int maxHealth);

/// Hands the battle's match to every AI unit and drone builder placed so far. Units launched later
/// get it from their builder, hard points from their carrier.
void HandOverMatch(const Ref<Match>& match);

/// A proximity mine left in the scene for `team` (it goes off under the other teams' units).
GameObject* PlaceMine(const Library& lib, int team, Vec3 position);

/// How the difficulty weighs a battle's opening: whether `team` starts with one ship more. On Easy
/// the player's side (team 0) has it, on Hard every other side, on Normal none; a number outside the
/// levels weighs as Hard.
bool OpensWithExtraShip(int team, Difficulty difficulty);

/// The factor of `damage` for a difficulty; a number outside the levels weighs as Hard. The player's
/// ship is among the enemies' targets at every level (it carries "Team1"), so this is what the
/// difficulty does to the danger it is in.
float EnemyShotDamage(Difficulty difficulty, const EnemyDamage& damage = {});

}  // namespace qd
