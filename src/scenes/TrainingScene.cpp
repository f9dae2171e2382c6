// "Training": the guided first flight. A quiet corner of an asteroid field, the player's ship as the
// battles build it, and the coach (TrainingCoach) that brings in what each step needs: the drifting
// rock to shoot, a drone to pick, lead and lock on, and a lone enemy factory to capture. The other
// side's shots do no harm here, nothing scores, and the match ends only when the coach says so.
#include "platform/core/World.h"
#include "scenes/PlayerShip.h"
#include "scenes/Scenery.h"
#include "scenes/Templates.h"
#include "scenes/TrainingCoach.h"
#include "ui/TrainingCard.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr float kFieldHalf = 900.0f;
constexpr int kAsteroids = 60;
const Vec3 kStart(0.0f, 0.0f, -300.0f);

}  // namespace

void BuildTraining() {
    const Library lib = BuildLibrary(EnemyDamage{0.0f, 0.0f, 0.0f});  // the drones' shots do no harm
    Scenery::AddSunlight(glm::normalize(Vec3(-0.5f, -0.45f, 0.75f)), Vec3(1.0f, 0.95f, 0.86f), 1.15f,
                         Vec3(0.13f, 0.15f, 0.22f));
    Scenery::AddSun(glm::normalize(Vec3(0.5f, 0.45f, -0.75f)) * 14000.0f, 1600.0f);

    // Rocks all round, none near the start, so the first turns show the field.
    Scenery::Layout layout(11);
    for (int i = 0; i < kAsteroids; ++i) {
        const bool big = i < 6;
        const float size = big ? layout.Range(90.0f, 160.0f) : layout.Range(10.0f, 45.0f);
        const Vec3 p = layout.InBox(Vec3(kFieldHalf, 240.0f, kFieldHalf));
        if (glm::length(p - kStart) < 380.0f + size) continue;
        Scenery::AddAsteroid(p, size, i, EulerDegrees(layout.Angles()));
    }

    const PlayerRig rig = BuildPlayer(lib, kStart, Scenery::Facing(kStart, Vec3(0.0f)));
    SetBattleArea(rig, Vec3(0.0f), kFieldHalf * 1.5f);
    Match* match = rig.hud->GetComponent<Match>();
    match->checksForWinner = false;  // the coach ends it, once every step is done
    const Ref<Match> matchRef(match);

    GameObject* o = World::Get().Create("TrainingCoach");
    auto& coach = o->AddComponent<TrainingCoach>();
    coach.lib = lib;
    coach.ship = rig.ship->GetComponent<Player3D>();
    coach.match = matchRef;
    coach.card = BuildTrainingCard(*match, rig.hud);
}

}  // namespace qd
