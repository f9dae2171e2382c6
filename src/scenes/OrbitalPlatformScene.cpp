// "OrbitalPlatform": a station in low orbit over a blue planet. Each side holds a factory and a
// capital ship with its batteries around the station; the blue factory lies behind a minefield.
#include <array>
#include <cmath>

#include "platform/core/World.h"
#include "scenes/PlayerShip.h"
#include "scenes/Scenery.h"
#include "scenes/Templates.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr float kOrbitRadius = 620.0f;  // factories sit on this circle round the station
constexpr float kFactoryRate = 6.0f;
constexpr int kFactoryHealth = 180;  // shots to capture a fresh factory
constexpr int kMinesAroundBlue = 10;
constexpr float kSkirmishRadius = 170.0f;  // the opening dogfight round the station
constexpr float kPlanetDiameter = 6000.0f;
const Vec3 kPlanetCentre(0.0f, -3700.0f, 0.0f);  // the surface lies 700 below the station

Vec3 OnOrbit(int team, float radius, float height) {
    const float a = glm::radians(45.0f + 90.0f * static_cast<float>(team));
    return Vec3(std::sin(a) * radius, height, std::cos(a) * radius);
}

}  // namespace

void BuildOrbitalPlatform() {
    const Library lib = BuildLibrary(BattleEnemyDamage(Scenes::OrbitalPlatform));
    const Difficulty difficulty = StoredDifficulty();
    Scenery::AddSunlight(glm::normalize(Vec3(-0.8f, -0.3f, 0.5f)), Vec3(1.0f, 0.94f, 0.84f), 1.2f,
                         Vec3(0.12f, 0.15f, 0.24f));
    Scenery::AddSun(glm::normalize(Vec3(0.8f, 0.3f, -0.5f)) * 16000.0f, 900.0f);
    Scenery::AddPlanet(kPlanetCentre, kPlanetDiameter);
    Scenery::AddStation(Vec3(0.0f));

    // Debris round the station.
    Scenery::Layout layout(11);
    for (int i = 0; i < 40; ++i) {
        const float a = layout.Range(0.0f, 6.2831853f);
        const float r = layout.Range(250.0f, 1000.0f);
        const Vec3 p(std::sin(a) * r, layout.Range(-200.0f, 200.0f), std::cos(a) * r);
        bool clear = true;
        for (int t = 0; t < kTeamCount; ++t)
            clear = clear && glm::length(p - OnOrbit(t, kOrbitRadius, 0.0f)) > 180.0f;
        if (!clear) continue;
        const Quat rot = EulerDegrees(layout.Angles());
        Scenery::AddAsteroid(p, layout.Range(8.0f, 40.0f), i, rot);
    }

    const std::vector<TemplateRef> drones = {lib.fighter, lib.fighter, lib.bomber, lib.gunship};
    for (int team = 0; team < kTeamCount; ++team) {
        const Vec3 base = OnOrbit(team, kOrbitRadius, team % 2 ? 40.0f : -30.0f);
        PlaceBuilder(lib, team, base, Scenery::Facing(base, Vec3(0.0f)), drones, kFactoryRate,
                     kFactoryHealth);
        // The escort: a capital ship off the factory's flank, bow toward the station.
        const Vec3 escort = OnOrbit(team, kOrbitRadius * 0.8f, 90.0f) + OnOrbit(team + 1, 120.0f, 0.0f);
        PlaceUnit(lib.capital, team, escort, Scenery::Facing(escort, Vec3(0.0f)));
        PlaceUnit(lib.fighter, team, base * 0.85f + Vec3(0, 30, 0), Scenery::Facing(base, Vec3(0.0f)));
        // A pair of fighters already skirmishing over the station.
        for (float side : {-1.0f, 1.0f}) {
            const Vec3 p =
                OnOrbit(team, kSkirmishRadius, 70.0f * side) + OnOrbit(team + 1, 25.0f * side, 0.0f);
            PlaceUnit(lib.fighter, team, p, Scenery::Facing(p, Vec3(0.0f)));
        }
        // The difficulty's extra ship at the opening is a gunship here.
        if (OpensWithExtraShip(team, difficulty))
            PlaceUnit(lib.gunship, team, base * 0.8f + Vec3(0, -20, 0), Scenery::Facing(base, Vec3(0.0f)));
    }

    // The blue factory's minefield, a loose ring in front of it.
    const Vec3 blue = OnOrbit(0, kOrbitRadius, -30.0f);
    for (int i = 0; i < kMinesAroundBlue; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / kMinesAroundBlue;
        PlaceMine(lib, 0,
                  blue + Vec3(std::sin(a) * 150.0f, layout.Range(-30.0f, 30.0f), std::cos(a) * 150.0f));
    }

    const Vec3 start = OnOrbit(0, kOrbitRadius - 300.0f, 20.0f);
    const PlayerRig rig = BuildPlayer(lib, start, Scenery::Facing(start, Vec3(0.0f, 20.0f, 0.0f)));
    // The factories' orbit and a margin round it.
    SetBattleArea(rig, Vec3(0.0f), kOrbitRadius + 500.0f);
    HandOverMatch(rig.hud->GetComponent<Match>());
}

}  // namespace qd
