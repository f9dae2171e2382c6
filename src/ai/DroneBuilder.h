// Team structures that launch AI units of their team on a fixed period, up to a cap from the stored
// settings and the difficulty. A builder is never destroyed: when shots wear its health down it is
// captured by the team of the shot that struck the last blow.
//
// CapitalShipGenerator is a second spawner that the scenes may place; it launches nothing.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/render/Render.h"
#include "world/Damage.h"
#include "world/Factories.h"
#include "world/Match.h"
#include "world/Vocabulary.h"

namespace qd {

class DroneBuilder final : public Component, public Vulnerable, public Factory {
  public:
    // --- tuning, set on the scene object -------------------------------------------------------------
    int maxHealth = 5;                           // health at creation and after each capture
    std::vector<Ref<MeshRenderer>> myMaterials;  // the renderers that show the team colour
    std::vector<MaterialPtr> teamMaterials;      // material per team number
    std::vector<TemplateRef> units;              // AI-unit templates, one drawn per launch
    ObjectRef launchPoint;                       // new units appear at its position and rotation
    float generationRate = 5.0f;                 // seconds between launch attempts
    Ref<Match> match;                            // the battle's match; handed on to launched units

    // --- state read by others ------------------------------------------------------------------------
    int myTeam = 0;  // team number; from the tag at creation, changed by captures

    DroneBuilder();

    /// Before the first frame: fills the health, schedules launches from 1 s and takes
    /// the team from the tag.
    void Start() override;
    /// Trigger entry, after the physics step: the contact costs what the damage rule says for a
    /// builder (every shot, of any team, takes 1 health; nothing else does). Destroys nothing.
    void OnTriggerEnter(GameObject& other) override;
    /// Solid contact: the same as a trigger entry.
    void OnCollisionEnter(GameObject& other) override;

    /// A unit this builder launched has died: forget it and run the win check.
    void UnitDestroyed(ObjectRef inUnit);
    /// Lands one blow: the blow that empties the health captures the builder for the blow's team
    /// (unless it changed team less than 2 s ago), raises its maximum and refills it. True when this
    /// blow emptied it.
    bool TakeBlow(const Blow& blow) override;

    /// The team that holds it, for the objective strip.
    int FactoryTeam() const override { return myTeam; }

    /// The most units this builder keeps alive under the current settings.
    int EffectiveCap() const;

    // --- read-only views of the private state -------------------------------------------------------
    int Health() const { return health; }
    float DamageImmune() const { return damageImmune; }
    size_t UnitCount() const { return myUnits.size(); }
    bool HasUnit(ObjectRef unit) const { return myUnits.count(unit) != 0; }

  private:
    void CreateUnit();
    void SetCurrentTeam();
    void SetTeamMaterials(const MaterialPtr& inMat);
    void SwitchTeams(int newTeam);
    /// SwitchTeams, and when `byPlayer` (the player's shot struck the last blow) the capture is the
    /// player's: its own feed line and the match's account.
    void ChangeSides(int newTeam, bool byPlayer);
    void TakeDamage(GameObject& other);
    void WarnAboutBrokenLists() const;

    float damageImmune = 0.0f;                   // the team cannot change until this game time
    int health = 5;                              // current health
    std::unordered_map<ObjectRef, int> myUnits;  // launched units not yet reported destroyed
    TeamAssociation teamAssociation;             // tag to team number
};

/// A spawner for capital ships; it keeps its lists but launches nothing.
class CapitalShipGenerator : public Component {
  public:
    std::vector<TemplateRef> capitalShips;       // capital-ship templates
    std::vector<ObjectRef> instantiationPoints;  // where they would appear

    /// Before the first frame: nothing.
    void Start() override {}

  private:
    void CreateUnit() {}
};

}  // namespace qd
