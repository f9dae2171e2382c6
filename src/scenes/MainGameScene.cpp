// "MainGame": an asteroid field with the four sides' drone factories at its corners, a few squadrons
// of each side already out, and the player's ship beside the blue factories.
#include <array>

#include "platform/core/World.h"
#include "scenes/PlayerShip.h"
#include "scenes/Scenery.h"
#include "scenes/Templates.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

// The field and its sides, in one place.
constexpr float kFieldHalf = 650.0f;  // factories sit at the corners of this square
constexpr int kAsteroids = 150;
constexpr float kPatrolDistance = 150.0f;  // from the centre, where each side's first patrol waits
constexpr float kFactoryRate = 6.0f;       // seconds between launches
constexpr int kFactoryHealth = 100;        // shots to capture a fresh factory

struct Side {
    int team;
    Vec3 corner;
};
const std::array<Side, 4> kSides = {{
    {0, Vec3(-kFieldHalf, 0.0f, -kFieldHalf)},
    {1, Vec3(kFieldHalf, 60.0f, -kFieldHalf)},
    {2, Vec3(kFieldHalf, -40.0f, kFieldHalf)},
    {3, Vec3(-kFieldHalf, 30.0f, kFieldHalf)},
}};

// The player starts between the blue factories and the middle, looking at the first clash.
const Vec3 kPlayerStart(-kFieldHalf * 0.21f, 5.0f, -kFieldHalf * 0.21f);

bool ClearOfBases(Vec3 p, float radius) {
    for (const Side& s : kSides) {
        if (glm::length(p - s.corner) < radius + 120.0f) return false;
    }
    return glm::length(p - kPlayerStart) > radius + 60.0f;
}

}  // namespace

void BuildMainGame() {
    const Library lib = BuildLibrary(BattleEnemyDamage(Scenes::MainGame));
    const Difficulty difficulty = StoredDifficulty();
    Scenery::AddSunlight(glm::normalize(Vec3(-0.5f, -0.45f, 0.75f)), Vec3(1.0f, 0.95f, 0.86f), 1.15f,
                         Vec3(0.13f, 0.15f, 0.22f));
    Scenery::AddSun(glm::normalize(Vec3(0.5f, 0.45f, -0.75f)) * 14000.0f, 1600.0f);

    Scenery::Layout layout(7);
    for (int i = 0; i < kAsteroids; ++i) {
        const bool big = i < 12;
        const float size = big ? layout.Range(90.0f, 180.0f) : layout.Range(8.0f, 55.0f);
        const Vec3 p = layout.InBox(Vec3(kFieldHalf * 1.35f, 260.0f, kFieldHalf * 1.35f));
        if (!ClearOfBases(p, size * 0.5f)) continue;
        const Quat r = EulerDegrees(layout.Angles());
        Scenery::AddAsteroid(p, size, i, r);
    }

    const std::vector<TemplateRef> drones = {lib.fighter, lib.fighter, lib.gunship, lib.bomber};
    for (const Side& s : kSides) {
        const Vec3 centre(0.0f, s.corner.y, 0.0f);
        // Two factories per side, a little apart along the edge, their arches toward the field.
        const Vec3 along = glm::normalize(glm::cross(centre - s.corner, kWorldUp)) * 110.0f;
        for (float k : {-1.0f, 1.0f}) {
            const Vec3 p = s.corner + along * k;
            PlaceBuilder(lib, s.team, p, Scenery::Facing(p, centre), drones, kFactoryRate, kFactoryHealth);
        }
        // The patrol already out, meeting the others' in the middle of the field.
        const Vec3 patrol = centre + glm::normalize(s.corner - centre) * kPatrolDistance;
        const Quat facing = Scenery::Facing(s.corner, centre);
        PlaceUnit(lib.fighter, s.team, patrol + along * 0.3f + Vec3(0, 15, 0), facing);
        PlaceUnit(lib.fighter, s.team, patrol - along * 0.3f + Vec3(0, -10, 0), facing);
        PlaceUnit(lib.gunship, s.team, patrol + Vec3(0, 25, 0), facing);
        // The difficulty's extra ship at the opening is a bomber here.
        if (OpensWithExtraShip(s.team, difficulty))
            PlaceUnit(lib.bomber, s.team, patrol - Vec3(0, 25, 0), facing);
    }

    const Vec3 start = kPlayerStart;
    const PlayerRig rig = BuildPlayer(lib, start, Scenery::Facing(start, Vec3(0.0f, 10.0f, 0.0f)));
    // The rock field and a margin round it.
    SetBattleArea(rig, Vec3(0.0f), kFieldHalf * 1.35f * 1.4143f + 250.0f);
    HandOverMatch(rig.hud->GetComponent<Match>());
}

}  // namespace qd
