#include "player/AimMarks.h"

#include "platform/physics/Physics.h"
#include "platform/render/Render.h"
#include "player/Player3D.h"
#include "player/Weapon.h"
#include "projectiles/Shot.h"
#include "world/Intercept.h"
#include "world/ShipView.h"

namespace qd {
namespace {

/// The velocity of an object's body, or of the nearest ancestor's (a hard point rides its carrier).
Vec3 BodyVelocity(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->Parent()) {
        if (const RigidBody* body = o->GetComponent<RigidBody>()) return body->Velocity();
    }
    return Vec3(0.0f);
}

/// A world point on screen, false when it lies behind the camera.
bool OnScreen(const Camera& camera, Vec3 world, Vec2* screen) {
    const Vec3 p = camera.WorldToScreenPoint(world);
    if (!(p.z > 0.0f)) return false;
    *screen = Vec2(p.x, p.y);
    return true;
}

}  // namespace

bool LeadPoint(Vec3 guns, Vec3 shooterVelocity, float shotSpeed, float shotLife, const GameObject& target,
               Vec3* aimPoint) {
    if (!(shotSpeed > 0.0f)) return false;
    const Vec3 relative = BodyVelocity(target) - shooterVelocity;
    const Vec3 offset = target.Position() - guns;
    float t = 0.0f;
    if (glm::dot(relative, relative) < 0.001f) {
        // At rest relative to the guns: aimed at where it is.
        t = glm::length(offset) / shotSpeed;
    } else {
        t = Helper::FirstOrderInterceptTime(shotSpeed, offset, relative);
        if (!(t > 0.0f)) return false;  // it cannot be caught
    }
    if (t > shotLife) return false;  // the shot is gone before it gets there
    *aimPoint = target.Position() + relative * t;
    return true;
}

Vec3 GunsCentre(const Weapon* weapon, const GameObject& ship) {
    Vec3 sum(0.0f);
    int count = 0;
    if (weapon) {
        for (const ObjectRef& point : weapon->firePoints) {
            if (const GameObject* p = point.Get()) {
                sum += p->Position();
                ++count;
            }
        }
    }
    return count > 0 ? sum / static_cast<float>(count) : ship.Position();
}

void AimMarks::Update() {
    Player3D* player = ship.Get();
    ShipView* view = ShipViewOn(userInterface);
    const Camera* camera = Object().GetComponent<Camera>();
    if (!player || !view || !camera) return;

    const GameObject& body = player->Object();
    const Vec3 forward = body.Forward();
    const Weapon* weapon = player->SelectedWeaponComponent();
    const Shot* shot = weapon && weapon->shot ? weapon->shot->Get<Shot>() : nullptr;
    // The shots leave the guns along the nose; in the ship's frame, which the camera rides, they fly
    // straight down that line.
    const Vec3 guns = GunsCentre(weapon, body);
    GameObject* target = weapon ? weapon->SelectedTarget().Get() : nullptr;
    if (target && target->IsDestroying()) target = nullptr;

    const RigidBody* shipBody = body.GetComponent<RigidBody>();
    const Vec3 shipVelocity = shipBody ? shipBody->Velocity() : Vec3(0.0f);
    const bool guided = shot && shot->isGuided;
    // The pip and the lock's frame are for enemies: a target of the ship's own side (the aiming ray
    // rests on allies too) gets neither.
    const bool ally = target && target->Tag() == body.Tag();
    Vec3 lead(0.0f);
    const bool hasLead = shot && !guided && target && !ally &&
                         LeadPoint(guns, shipVelocity, shot->shotSpeed, shot->destroyTime, *target, &lead);

    // How far down the line the crosshair is drawn: where the ray struck; with nothing struck, at the
    // target's lead distance, so that the crosshair laid over the pip puts the shots on the target;
    // else at the ray's far end.
    float depth = glm::dot(player->AimPoint() - guns, forward);
    if (!player->AimHit() && hasLead) depth = glm::length(lead - guns);
    if (!(depth > 1.0f)) depth = 1.0f;
    Vec2 screen(0.0f);
    if (OnScreen(*camera, guns + forward * depth, &screen)) view->CrosshairMoved(screen);

    const bool pip = hasLead && OnScreen(*camera, lead, &screen);
    view->LeadPipMoved(pip, screen);

    const bool framed = guided && target && !ally && OnScreen(*camera, target->Position(), &screen);
    view->LockChanged(guided, target != nullptr, weapon ? std::string_view(weapon->SelectedTargetName()) : "",
                      framed, screen);
}

}  // namespace qd
