#include "scenes/Props.h"

#include <cmath>

#include "ai/AIUnit.h"
#include "ai/HardPoint.h"
#include "platform/physics/Physics.h"
#include "projectiles/Shot.h"
#include "world/Vocabulary.h"

namespace qd {

void Spin::Update() {
    const float dt = World::Get().DeltaTime();
    if (dt <= 0.0f) return;
    GameObject& o = Object();
    o.SetLocalRotation(
        glm::normalize(o.LocalRotation() * glm::angleAxis(glm::radians(degreesPerSecond * dt), axis)));
}

void Damping::Update() {
    const float dt = World::Get().DeltaTime();
    if (dt <= 0.0f) return;
    if (auto* body = Object().GetComponent<RigidBody>())
        body->SetVelocity(body->Velocity() * std::exp(-rate * dt));
}

void ShotAbsorber::OnTriggerEnter(GameObject& other) {
    Absorb(other);
}
void ShotAbsorber::OnCollisionEnter(GameObject& other) {
    Absorb(other);
}

void ShotAbsorber::Absorb(GameObject& other) {
    Shot* shot = other.GetComponent<Shot>();
    if (!shot || other.IsDestroying()) return;
    World::Get().Instantiate(shot->shotExplosion, other.Position(), other.Rotation());
    World::Get().Destroy(&other);
}

void TeamDress::Start() {
    Apply();  // also what Update's count of changes starts from
}

void TeamDress::Update() {
    // Changes are rare and every unit wears a dress: the count of changes is read every frame, the
    // text only when it moved.
    const uint32_t changes = Object().TagChanges();
    if (changes == seenTagChanges_) return;
    seenTagChanges_ = changes;
    if (Object().Tag() != lastTag_) Apply();
}

void TeamDress::Apply() {
    lastTag_ = Object().Tag();
    seenTagChanges_ = Object().TagChanges();
    static const TeamAssociation association;
    const std::optional<int> team = association.Find(lastTag_);
    if (!team) return;
    const auto t = static_cast<size_t>(*team);
    if (t < materials.size()) {
        for (const Ref<MeshRenderer>& r : renderers) {
            if (r) r->SetMaterial(materials[t]);
        }
    }
    if (t < hardPointShots.size()) {
        if (auto* hp = Object().GetComponent<HardPoint>()) hp->shot = hardPointShots[t];
    }
    if (t < limitedWeapons.size()) {
        if (auto* unit = Object().GetComponent<AIUnit>()) {
            for (const Ref<LimitedWeaponPoint>& p : unit->limitedPoints) {
                if (p) p->actualWeaponPrefab = limitedWeapons[t];
            }
        }
    }
}

}  // namespace qd
