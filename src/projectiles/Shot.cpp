#include "projectiles/Shot.h"

#include <algorithm>

#include "platform/physics/Physics.h"
#include "world/Intercept.h"
#include "world/TeamSearch.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

constexpr float kInterceptPeriod = 0.2f;  // aim refresh of guided shots
constexpr float kFindTargetFirst = 2.0f;  // guided shots fly straight this long before searching
constexpr float kFindTargetPeriod = 1.0f;
constexpr float kSteerRate = 5.0f;  // per-frame turn fraction = frame time x this

}  // namespace

Shot::Shot() = default;

RigidBody* Shot::Body() const {
    return Object().GetComponent<RigidBody>();
}

// --- creation ------------------------------------------------------------------------------------

void Shot::Start() {
    World& world = World::Get();
    world.Destroy(&Object(), destroyTime);
    if (isGuided) {
        world.InvokeRepeating(this, &Shot::ComputeInterceptPoint, kInterceptPeriod, kInterceptPeriod);
        world.InvokeRepeating(this, &Shot::FindTarget, kFindTargetFirst, kFindTargetPeriod);
        // A target handed over by the launcher gets its aim point before the first frame.
        ComputeInterceptPoint();
    } else {
        SetUpdating(false);  // flies straight: the frame's walk passes it by
    }
    if (StoredInt(Keys::ShowTrails) == 0) {
        if (GameObject* trail = trailEffect.Get()) trail->SetActive(false);
    }
}

// --- per frame -----------------------------------------------------------------------------------

void Shot::Update() {
    if (!isGuided || !target) return;
    GameObject& self = Object();
    direction = NormalizedOrZero(targetPoint - self.Position());
    lookRotation = LookRotation(direction, kWorldUp);
    const float fraction = std::min(World::Get().DeltaTime() * kSteerRate, 1.0f);
    self.SetRotation(Slerp(self.Rotation(), lookRotation, fraction));
    if (RigidBody* body = Body()) body->SetVelocity(self.Forward() * shotSpeed);
}

// --- guidance ------------------------------------------------------------------------------------

void Shot::SetTarget(ObjectRef inTarget) {
    target = inTarget;
}

void Shot::FindTarget() {
    if (target) return;
    // The shooter's own tag is "Team" followed by team + 1; every other team tag is fair game.
    const std::string_view ownTag =
        team >= 0 && team < kTeamCount ? kTeamTags[static_cast<size_t>(team)] : std::string_view();
    if (GameObject* picked = PickOtherTeamObject(ownTag)) target = picked;
}

void Shot::ComputeInterceptPoint() {
    GameObject* aim = target.Get();
    if (!aim) return;
    RigidBody* targetBody = aim->GetComponent<RigidBody>();
    const Vec3 targetVelocity = targetBody ? targetBody->Velocity() : Vec3(0.0f);
    RigidBody* body = Body();
    const Vec3 ownVelocity = body ? body->Velocity() : Vec3(0.0f);
    targetPoint = Helper::FirstOrderIntercept(Object().Position(), ownVelocity, shotSpeed, aim->Position(),
                                              targetVelocity);
}

// --- impact --------------------------------------------------------------------------------------

TemplateRef Shot::ImpactEffect() const {
    if (StoredInt(Keys::ShotHits) == 1 || isPlayerShot) return shotExplosion;
    return shotFlash;
}

void Shot::ShowImpact() {
    World::Get().Instantiate(ImpactEffect(), Object().Position(), Object().Rotation());
}

void Shot::OnCollisionEnter(GameObject& other) {
    if (!destroyOnWall || !other.CompareTag(Tags::Wall)) return;
    const Combatant* craft = other.GetComponent<Combatant>();
    if (!craft || craft->CombatTeam() == team) return;
    ShowImpact();
    World::Get().Destroy(&Object());
}

void Shot::OnDestroy() {
    if (explodeOnDestroy) ShowImpact();
}

}  // namespace qd
