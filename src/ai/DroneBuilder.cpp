#include "ai/DroneBuilder.h"

#include "ai/AIUnit.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/storage/Events.h"
#include "projectiles/Shot.h"
#include "world/Account.h"
#include "world/BattleRules.h"
#include "world/Damage.h"
#include "world/EventNames.h"
#include "world/Feed.h"

namespace qd {
namespace {

constexpr float kFirstLaunch = 1.0f;     // the first launch attempt, whatever the rate
constexpr float kProtectionTime = 2.0f;  // no second capture within this
constexpr int kMaxHealthLimit = 1000;    // captures raise the maximum only while below this
constexpr int kCaptureHealthStep = 10;
constexpr float kHardCapShare = 0.6f;    // the player's own reinforcements on Hard
constexpr float kNormalCapShare = 0.8f;  // and on Normal

}  // namespace

DroneBuilder::DroneBuilder() = default;

// --- creation ------------------------------------------------------------------------------------

void DroneBuilder::Start() {
    World& world = World::Get();
    health = maxHealth;
    world.InvokeRepeating(this, &DroneBuilder::CreateUnit, kFirstLaunch, generationRate);
    SetCurrentTeam();
    WarnAboutBrokenLists();
    Factories::Add(Object());
}

// Only logs; CreateUnit and SetCurrentTeam guard against these cases themselves. The loop stops at
// the first bad template, so a list gives one warning at most.
void DroneBuilder::WarnAboutBrokenLists() const {
    const std::string& name = Object().Name();
    if (units.empty()) Log::Warning("Drone builder " + name + " has no unit templates");
    for (TemplateRef unit : units) {
        if (!unit || !unit->Get<AIUnit>()) {
            Log::Warning("Drone builder " + name + " has a unit template without an AI unit");
            break;
        }
    }
    if (teamMaterials.size() < static_cast<size_t>(kTeamCount))
        Log::Warning("Drone builder " + name + " needs a team material for each of the four teams");
    if (!launchPoint) Log::Warning("Drone builder " + name + " has no launch point");
}

void DroneBuilder::SetCurrentTeam() {
    std::optional<int> team = teamAssociation.Find(Object().Tag());
    // Without a known tag, myTeam and the materials stay as they were.
    if (!team) {
        Log::Warning("Drone builder without a team tag: " + Object().Name());
        return;
    }
    if (static_cast<size_t>(*team) < teamMaterials.size()) SetTeamMaterials(teamMaterials[*team]);
    myTeam = *team;
}

void DroneBuilder::SetTeamMaterials(const MaterialPtr& inMat) {
    for (const Ref<MeshRenderer>& renderer : myMaterials) {
        if (MeshRenderer* r = renderer.Get()) r->SetMaterial(inMat);
    }
}

// --- launching -----------------------------------------------------------------------------------

int DroneBuilder::EffectiveCap() const {
    const Difficulty difficulty = BattleRules::BattleDifficulty();
    int cap = BattleRules::UnitCap();
    // Harder settings shrink only the player's own reinforcements.
    const bool playerSide = Object().CompareTag(kTeamTags[0]);
    if (difficulty == Difficulty::Hard && playerSide) {
        cap = static_cast<int>(static_cast<float>(cap) * kHardCapShare);
    } else if (difficulty == Difficulty::Normal && playerSide) {
        cap = static_cast<int>(static_cast<float>(cap) * kNormalCapShare);
    }
    return cap < 1 ? 1 : cap;
}

void DroneBuilder::CreateUnit() {
    const int cap = EffectiveCap();
    // The cap is worked out at each attempt, so lowering it holds back new launches but removes no
    // living unit.
    if (myUnits.size() >= static_cast<size_t>(cap)) return;
    if (units.empty()) return;
    TemplateRef unitTemplate = units[static_cast<size_t>(Random::Range(0, static_cast<int>(units.size())))];
    // A template without an AI unit would never report its death and would hold a place for ever.
    if (!unitTemplate || !unitTemplate->Get<AIUnit>()) return;
    GameObject* point = launchPoint.Get();
    GameObject& self = Object();
    const Vec3 position = point ? point->Position() : self.Position();
    const Quat rotation = point ? point->Rotation() : self.Rotation();
    GameObject* clone = World::Get().Instantiate(unitTemplate, position, rotation);
    if (!clone) return;
    // The unit takes its team from its tag in its own Start, so the tag must be set before the
    // clone's first frame.
    clone->SetTag(self.Tag());
    if (AIUnit* unit = clone->GetComponent<AIUnit>()) {
        unit->SwitchTeams(myTeam);
        unit->parent = &self;
        unit->match = match;
        Events::Emit(EventNames::UnitLaunched,
                     {{"builder", self.Name()}, {"unit", unit->unitName}, {"team", myTeam}});
    }
    // Only the keys matter: their number is what the cap is compared with.
    myUnits.emplace(ObjectRef(clone), 0);
}

void DroneBuilder::UnitDestroyed(ObjectRef inUnit) {
    // The entry goes first, so the win check runs with the place already free.
    myUnits.erase(inUnit);
    if (Match* m = match.Get()) m->WinCheck();
}

// --- contacts and capture ------------------------------------------------------------------------

void DroneBuilder::OnTriggerEnter(GameObject& other) {
    TakeDamage(other);
}
void DroneBuilder::OnCollisionEnter(GameObject& other) {
    TakeDamage(other);
}

void DroneBuilder::TakeDamage(GameObject& other) {
    TakeBlowFrom(*this, Hurtable::Builder, myTeam, other);
}

bool DroneBuilder::TakeBlow(const Blow& blow) {
    // Worn down, never destroyed: the blow that empties the builder hands it to the striking team.
    bool wornDown = false;
    if (!qd::TakeBlow(blow, health, wornDown, nullptr, 0.0f, myTeam)) return false;
    if (maxHealth < kMaxHealthLimit) maxHealth += kCaptureHealthStep;
    health = maxHealth;
    // Only shots wear a builder down, and every shot names its team; a blow that names none refills
    // the builder and leaves it with its side.
    if (blow.team) ChangeSides(*blow.team, blow.isPlayerShot);
    return true;
}

void DroneBuilder::SwitchTeams(int newTeam) {
    ChangeSides(newTeam, false);
}

void DroneBuilder::ChangeSides(int newTeam, bool byPlayer) {
    World& world = World::Get();
    if (damageImmune > world.Time()) return;
    Events::Emit(EventNames::BuilderCaptured,
                 {{"builder", Object().Name()}, {"from", myTeam}, {"to", newTeam}});
    // A factory the player's own shot took from another side is the player's capture; a factory
    // worn down by its own side's shot stays where it was and is nobody's capture.
    if (byPlayer && newTeam != myTeam) {
        std::string line("You captured ");
        line += Feed::TeamName(myTeam);
        line += "'s factory";
        Feed::Post(line);
        Account::Captured();
    } else {
        std::string line(Feed::TeamName(newTeam));
        line += " captured a ";
        line += Names::Factory;
        Feed::Post(line);
    }
    if (newTeam != myTeam) Factories::Changed();
    Object().SetTag(TeamTag(newTeam));
    myTeam = newTeam;
    if (newTeam >= 0 && static_cast<size_t>(newTeam) < teamMaterials.size())
        SetTeamMaterials(teamMaterials[newTeam]);
    damageImmune = world.Time() + kProtectionTime;
}

}  // namespace qd
