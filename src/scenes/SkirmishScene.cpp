// "Skirmish" and "Daily": a battle built from a set-up (world/Skirmish.h) out of the rules' two
// arenas. The asteroid field spreads the sides' factory pairs evenly round a rock field whose rocks
// the seed lays out and the density counts; the orbital platform puts each side's factory and
// capital ship on the orbit round the station, with the density's mines on a ring round it, each
// mine guarding the approach of the side whose base is nearest. The player flies for "Team1"; the
// set-up's allies fight beside it, and its unit cap and difficulty rule the battle.
#include <array>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/storage/Storage.h"
#include "scenes/PlayerShip.h"
#include "scenes/Scenery.h"
#include "scenes/Templates.h"
#include "world/BattleRules.h"
#include "world/Skirmish.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr float kFactoryRate = 6.0f;  // seconds between launches, as in the rules' battles

// --- the asteroid field ----------------------------------------------------------------------------

constexpr float kFieldHalf = 650.0f;
// About 919, so with four sides the first base, at 225 degrees, lands on x = -650, z = -650.
constexpr float kCornerRadius = kFieldHalf * 1.41421356f;  // four sides sit at the rules' corners
// Rocks tried per density level, not rocks placed: those too near a base or the player's start are
// dropped.
constexpr std::array<int, kDensityLevels> kRocks = {0, 60, 150, 260};
constexpr int kFieldFactoryHealth = 100;
// Indexed by team number, so the number of sides must not exceed this table.
constexpr std::array<float, kTeamCount> kFieldHeights = {0.0f, 60.0f, -40.0f, 30.0f};

// --- the orbital platform --------------------------------------------------------------------------

constexpr float kOrbitRadius = 620.0f;
constexpr int kOrbitFactoryHealth = 180;
constexpr std::array<int, kDensityLevels> kStationMines = {0, 8, 16, 28};
constexpr float kMinesInner = 200.0f, kMinesOuter = 330.0f;  // the ring round the station
constexpr int kDebris = 40;
// With a radius of 3000 the planet's surface tops out at y = -700, below the lowest debris at
// -200.
const Vec3 kPlanetCentre(0.0f, -3700.0f, 0.0f);
constexpr float kPlanetDiameter = 6000.0f;

// Side i of n: its angle round the middle, starting where the rules put "Team1".
float SideAngle(int i, int n, float firstDegrees) {
    // With four sides and a first angle of 225 degrees, side 1 sits at 315. Side 0 stays at the
    // first angle however many sides there are.
    return glm::radians(firstDegrees) + kTwoPi * static_cast<float>(i) / static_cast<float>(n);
}

// Angle 0 points along +z and a quarter turn along +x; height is passed straight through as y.
Vec3 Round(float angle, float radius, float height) {
    return Vec3(std::sin(angle) * radius, height, std::cos(angle) * radius);
}

// Fills `bases` in team order, so it must arrive empty: both this function and the caller read
// entry 0 as the player's side. The bases come first because the rocks are tested against them.
void BuildAsteroidField(const SkirmishSetup& s, const Library& lib, Scenery::Layout& layout,
                        std::vector<Vec3>* bases) {
    Scenery::AddSunlight(glm::normalize(Vec3(-0.5f, -0.45f, 0.75f)), Vec3(1.0f, 0.95f, 0.86f), 1.15f,
                         Vec3(0.13f, 0.15f, 0.22f));
    // The sun stands exactly opposite the light's direction, so the light seems to come from it.
    Scenery::AddSun(glm::normalize(Vec3(0.5f, 0.45f, -0.75f)) * 14000.0f, 1600.0f);
    for (int team = 0; team < s.teams; ++team)
        bases->push_back(Round(SideAngle(team, s.teams, 225.0f), kCornerRadius, kFieldHeights[team]));

    // The player's start, worked out again in BuildFromSetup. The two formulas must stay equal, or
    // the space kept free of rocks will not be where the player appears.
    const Vec3 start = (*bases)[0] * 0.21f + Vec3(0.0f, 5.0f, 0.0f);
    auto clear = [&](Vec3 p, float radius) {
        for (const Vec3& b : *bases) {
            // The margin is added to the rock's own radius: a rock of size 100 must have its
            // centre at least 170 from each base.
            if (glm::length(p - b) < radius + 120.0f) return false;
        }
        return glm::length(p - start) > radius + 60.0f;
    };
    const int rocks = kRocks[static_cast<size_t>(s.density)];
    for (int i = 0; i < rocks; ++i) {
        // One rock in twelve is big, starting with the first: 60 tries hold five big ones.
        const bool big = i % 12 == 0;
        const float size = big ? layout.Range(90.0f, 180.0f) : layout.Range(8.0f, 55.0f);
        const Vec3 p = layout.InBox(Vec3(kFieldHalf * 1.35f, 260.0f, kFieldHalf * 1.35f));
        const Quat r = EulerDegrees(layout.Angles());
        // The test comes after all seven draws, so a dropped rock uses up as much of the sequence
        // as a kept one and the rocks after it do not shift.
        if (clear(p, size * 0.5f)) Scenery::AddAsteroid(p, size, i, r);
    }

    const std::vector<TemplateRef> drones = {lib.fighter, lib.fighter, lib.gunship, lib.bomber};
    for (int team = 0; team < s.teams; ++team) {
        const Vec3 corner = (*bases)[static_cast<size_t>(team)];
        // Taken at the corner's own height, so the line to it is level and the cross product below
        // gives a true sideways direction.
        const Vec3 centre(0.0f, corner.y, 0.0f);
        // Half the gap between the pair: the two factories stand 220 apart, across the line to the
        // middle.
        const Vec3 along = glm::normalize(glm::cross(centre - corner, kWorldUp)) * 110.0f;
        for (float k : {-1.0f, 1.0f}) {
            const Vec3 p = corner + along * k;
            PlaceBuilder(lib, team, p, Scenery::Facing(p, centre), drones, kFactoryRate, kFieldFactoryHealth);
        }
        // The opening patrol waits 150 from the middle on its own side, with its fighters 33 to
        // either side of that point.
        const Vec3 patrol = centre + glm::normalize(corner - centre) * 150.0f;
        const Quat facing = Scenery::Facing(corner, centre);
        PlaceUnit(lib.fighter, team, patrol + along * 0.3f + Vec3(0, 15, 0), facing);
        PlaceUnit(lib.fighter, team, patrol - along * 0.3f + Vec3(0, -10, 0), facing);
        PlaceUnit(lib.gunship, team, patrol + Vec3(0, 25, 0), facing);
        if (OpensWithExtraShip(team, s.difficulty))
            PlaceUnit(lib.bomber, team, patrol - Vec3(0, 25, 0), facing);
    }
}

// Fills `bases` in team order, as the asteroid field does. The bases must be known before the
// debris, which keeps away from them, and before the mines, which are shared out by distance to
// them.
void BuildOrbitalPlatform(const SkirmishSetup& s, const Library& lib, Scenery::Layout& layout,
                          std::vector<Vec3>* bases) {
    Scenery::AddSunlight(glm::normalize(Vec3(-0.8f, -0.3f, 0.5f)), Vec3(1.0f, 0.94f, 0.84f), 1.2f,
                         Vec3(0.12f, 0.15f, 0.24f));
    Scenery::AddSun(glm::normalize(Vec3(0.8f, 0.3f, -0.5f)) * 16000.0f, 900.0f);
    Scenery::AddPlanet(kPlanetCentre, kPlanetDiameter);
    Scenery::AddStation(Vec3(0.0f));
    for (int team = 0; team < s.teams; ++team)
        bases->push_back(Round(SideAngle(team, s.teams, 45.0f), kOrbitRadius, team % 2 ? 40.0f : -30.0f));

    for (int i = 0; i < kDebris; ++i) {
        const float a = layout.Range(0.0f, kTwoPi);
        const float r = layout.Range(250.0f, 1000.0f);
        const Vec3 p(std::sin(a) * r, layout.Range(-200.0f, 200.0f), std::cos(a) * r);
        const Quat rot = EulerDegrees(layout.Angles());
        const float size = layout.Range(8.0f, 40.0f);
        bool clear = true;
        // Measured across the plane only, so the space above and below a base is kept free too,
        // whatever the height of the rock.
        for (const Vec3& b : *bases)
            clear = clear && glm::length(Vec3(p.x, 0.0f, p.z) - Vec3(b.x, 0.0f, b.z)) > 180.0f;
        if (clear) Scenery::AddAsteroid(p, size, i, rot);
    }

    const std::vector<TemplateRef> drones = {lib.fighter, lib.fighter, lib.bomber, lib.gunship};
    for (int team = 0; team < s.teams; ++team) {
        const float a = SideAngle(team, s.teams, 45.0f);
        const Vec3 base = (*bases)[static_cast<size_t>(team)];
        const Quat toStation = Scenery::Facing(base, Vec3(0.0f));
        PlaceBuilder(lib, team, base, toStation, drones, kFactoryRate, kOrbitFactoryHealth);
        // The first term is 496 out from the station and 90 up; the second, a quarter turn on,
        // shifts the ship 120 sideways so it does not sit on the line from factory to station.
        const Vec3 escort = Round(a, kOrbitRadius * 0.8f, 90.0f) + Round(a + kTwoPi / 4.0f, 120.0f, 0.0f);
        PlaceUnit(lib.capital, team, escort, Scenery::Facing(escort, Vec3(0.0f)));
        // Scaling the base scales its height as well: a base at y = -30 puts this fighter at 4.5.
        PlaceUnit(lib.fighter, team, base * 0.85f + Vec3(0, 30, 0), toStation);
        for (float side : {-1.0f, 1.0f}) {
            // One fighter is 70 below and 25 to one side, the other 70 above and 25 to the other,
            // both inside the mines' inner radius of 200.
            const Vec3 p = Round(a, 170.0f, 70.0f * side) + Round(a + kTwoPi / 4.0f, 25.0f * side, 0.0f);
            PlaceUnit(lib.fighter, team, p, Scenery::Facing(p, Vec3(0.0f)));
        }
        if (OpensWithExtraShip(team, s.difficulty))
            PlaceUnit(lib.gunship, team, base * 0.8f + Vec3(0, -20, 0), toStation);
    }

    // The mines round the station, each for the side whose base lies nearest round the orbit.
    const int mines = kStationMines[static_cast<size_t>(s.density)];
    for (int i = 0; i < mines; ++i) {
        const float a = layout.Range(0.0f, kTwoPi);
        const Vec3 p = Round(a, layout.Range(kMinesInner, kMinesOuter), layout.Range(-60.0f, 60.0f));
        int nearest = 0;
        for (int team = 1; team < s.teams; ++team) {
            // A strict comparison, so on a tie the mine goes to the lower team number.
            if (glm::length(p - (*bases)[static_cast<size_t>(team)]) <
                glm::length(p - (*bases)[static_cast<size_t>(nearest)]))
                nearest = team;
        }
        PlaceMine(lib, nearest, p);
    }
}

// Builds the whole battle in order: rules, templates, arena, player, battle area, match. The arena
// must precede the player, whose start comes from the first base. `record` is kept as a pointer by
// the match, so it must outlive it.
void BuildFromSetup(const SkirmishSetup& s, const RecordRule* record) {
    BattleRules::Rules rules;
    rules.alliedWithPlayer = s.allies;
    rules.unitCap = s.unitCap;
    rules.difficulty = s.difficulty;
    BattleRules::Set(rules);
    const bool field = s.arena == Arena::AsteroidField;
    // The enemy damage is looked up under the name of the rules' battle that shares the arena, not
    // under the skirmish's own scene.
    const Library lib = BuildLibrary(BattleEnemyDamage(field ? Scenes::MainGame : Scenes::OrbitalPlatform));
    Scenery::Layout layout(s.seed);
    std::vector<Vec3> bases;
    if (field)
        BuildAsteroidField(s, lib, layout, &bases);
    else
        BuildOrbitalPlatform(s, lib, layout, &bases);

    const Vec3 home = bases[0];
    // In orbit the base is pulled in to 320 from the middle and lifted: with four sides, (438,
    // -30, 438) gives a start near (226, 34.5, 226).
    const Vec3 start = field ? home * 0.21f + Vec3(0.0f, 5.0f, 0.0f)
                             : home * ((kOrbitRadius - 300.0f) / kOrbitRadius) + Vec3(0.0f, 50.0f, 0.0f);
    const PlayerRig rig = BuildPlayer(lib, start, Scenery::Facing(start, Vec3(0.0f, start.y, 0.0f)));
    // The field's radius is the half diagonal of the rock box, about 1241, plus 250, so even its
    // corners lie inside. In orbit 1120 takes in the debris, which reaches about 1020.
    SetBattleArea(rig, Vec3(0.0f), field ? kFieldHalf * 1.35f * 1.4143f + 250.0f : kOrbitRadius + 500.0f);
    Match* match = rig.hud->GetComponent<Match>();
    match->recordRule = record;
    HandOverMatch(match);
}

}  // namespace

void BuildSkirmish() {
    std::string problem;
    const SkirmishSetup setup = StoredSkirmish(&problem);
    // A problem with the stored set-up is only logged; the battle is still built from the set-up
    // that came back.
    if (!problem.empty()) Log::Warning("skirmish: " + problem);
    BuildFromSetup(setup, &kSkirmishRecord);
}

void BuildDaily() {
    // Read once, so the battle built and the day marked as flown agree even if the date changes
    // during the build.
    const int date = DailyBattleDate();
    BuildFromSetup(DailySetup(date), &kDailyRecord);
    MarkDailyFlown(date);
    Settings::Save();
}

}  // namespace qd
