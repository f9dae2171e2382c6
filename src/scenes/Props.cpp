/*
 * Components that each work on the object they sit on, either once a frame or when an engine event
 * arrives. Spin and Damping scale their step by the frame's time, so a frame without time changes
 * nothing. Team dress runs as a small cycle: a tag change turns its Update on, and Update turns
 * itself off again before comparing tags and dressing through Apply.
 */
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
    // The exponential makes the slowing independent of frame rate: two half-second steps multiply
    // to the same factor as one full second. At a rate of 1.2 about 30% of the speed is left after
    // a second.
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
    // A shot already on its way out is skipped, so a second contact before it is gone spawns no
    // second explosion.
    if (!shot || other.IsDestroying()) return;
    World::Get().Instantiate(shot->shotExplosion, other.Position(), other.Rotation());
    World::Get().Destroy(&other);
}

void TeamDress::Start() {
    Apply();
    SetUpdating(false);  // changes are rare and many units wear a dress: sleep until one comes
}

void TeamDress::Update() {
    SetUpdating(false);
    if (Object().Tag() != lastTag_) Apply();  // it may have been changed back since
}

void TeamDress::OnTagChanged() {
    SetUpdating(true);
}

void TeamDress::Apply() {
    lastTag_ = Object().Tag();
    static const TeamAssociation association;
    const std::optional<int> team = association.Find(lastTag_);
    if (!team) return;
    const auto t = static_cast<size_t>(*team);
    // Each list is checked against its own size, so a short or empty one leaves that part of the
    // dress as it was.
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
