#include "scenes/ChaseCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"
#include "platform/render/Render.h"
#include "platform/storage/Storage.h"
#include "player/FlightKeys.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {
constexpr float kShakeTime = 0.45f;  // seconds a full shake takes to die away
constexpr float kShakeSize = 0.55f;  // world units at full strength
// The ship's drawn extent about its centre (half sizes: across, up, along), for its outline on screen.
constexpr Vec3 kHullHalf{3.6f, 1.4f, 4.8f};
constexpr float kMarkMargin = 36.0f;    // pixels round the outline that a mark's label may take
constexpr float kHullShowDelay = 0.4f;  // seconds clear of marks before the hull shows again
}  // namespace

CameraPlacement PlacementOf(CameraView view) {
    switch (view) {
        case CameraView::HighChase:
            // From high behind, the ship sits low on the screen: marks 10 to 20° under the nose, from
            // 60 m out, stay above its outline with room for their labels, and the ship stays above
            // the weapon label and health bar at the foot of the screen.
            return {30.0f, 23.0f, 30.0f};
        case CameraView::Nose:
            // Ahead of every muzzle, so the shots leave from behind the eye and fly out under it.
            return {-5.6f, 0.4f, 200.0f};
        case CameraView::Chase:
        default:
            return {16.0f, 4.5f, 40.0f};
    }
}

void ChaseCamera::Start() {
    const int stored = StoredInt(Keys::CameraView);
    view_ = static_cast<CameraView>(std::clamp(stored, 0, kCameraViews - 1));
    const CameraPlacement p = PlacementOf(view_);
    distance = p.distance;
    height = p.height;
    lookAhead = p.lookAhead;
    ShowHull();
    Place(1.0f, 1.0f);
}

void ChaseCamera::SetView(CameraView view) {
    view_ = view;
    const CameraPlacement p = PlacementOf(view_);
    distance = p.distance;
    height = p.height;
    lookAhead = p.lookAhead;
    Settings::SetInt(Keys::CameraView, static_cast<int>(view_));
    Settings::Save();
}

void ChaseCamera::Update() {
    const float dt = World::Get().DeltaTime();
    if (dt <= 0.0f) return;
    if (FlightKeys::CameraPressed(pad.Get()))
        SetView(static_cast<CameraView>((static_cast<int>(view_) + 1) % kCameraViews));
    // The chase follows its own path; the shake rides on top of it.
    GameObject& self = Object();
    self.SetPosition(self.Position() - shakeOffset_);
    if (view_ == CameraView::Nose) {
        // The bow view is fixed to the ship: any lag would put the crosshair's line off the guns'.
        Place(1.0f, 1.0f);
    } else {
        // Frame-rate independent smoothing: the same share of the gap closes per second at any rate.
        Place(1.0f - std::exp(-followRate * dt), 1.0f - std::exp(-turnRate * dt));
    }
    shakeOffset_ = Vec3(0.0f);
    if (shake_ > 0.0f) {
        shake_ = std::max(0.0f, shake_ - dt / kShakeTime);
        const float t = static_cast<float>(World::Get().TimeExact() - shakeStart_);
        const float amount = kShakeSize * shake_ * shake_;
        shakeOffset_ = (self.Right() * std::sin(t * 71.0f) + self.Up() * std::sin(t * 53.0f + 1.3f)) * amount;
        self.SetPosition(self.Position() + shakeOffset_);
    }
    markClearFor_ = MarkOnHull() ? 0.0f : markClearFor_ + dt;
    ShowHull();
}

void ChaseCamera::ShowHull() {
    const bool hide = view_ == CameraView::Nose || markClearFor_ < kHullShowDelay;
    if (hide == hullHidden_ && hullApplied_) return;
    hullHidden_ = hide;
    hullApplied_ = true;
    for (const ObjectRef& part : hull) {
        if (GameObject* o = part.Get()) o->SetActive(!hide);
    }
}

bool ChaseCamera::MarkOnHull() const {
    const GameObject* ship = target.Get();
    const Camera* camera = Object().GetComponent<Camera>();
    if (!marks || !ship || !camera) return false;
    std::array<Vec3, 4> points{};
    const int count = std::min(marks(points), static_cast<int>(points.size()));
    if (count <= 0) return false;
    // The ship's outline on screen: the box round its drawn extent, projected.
    Vec2 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner((i & 1 ? 1.0f : -1.0f) * kHullHalf.x, (i & 2 ? 1.0f : -1.0f) * kHullHalf.y,
                          (i & 4 ? 1.0f : -1.0f) * kHullHalf.z);
        const Vec3 world =
            ship->Position() + ship->Right() * corner.x + ship->Up() * corner.y + ship->Forward() * corner.z;
        const Vec3 p = camera->WorldToScreenPoint(world);
        if (!(p.z > 0.0f)) return false;  // the camera is inside the box: nothing sensible to compare
        lo = glm::min(lo, Vec2(p.x, p.y));
        hi = glm::max(hi, Vec2(p.x, p.y));
    }
    lo -= Vec2(kMarkMargin);
    hi += Vec2(kMarkMargin);
    for (int i = 0; i < count; ++i) {
        const Vec3 p = camera->WorldToScreenPoint(points[static_cast<size_t>(i)]);
        if (!(p.z > 0.0f)) continue;
        if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y) return true;
    }
    return false;
}

void ChaseCamera::Shake(float strength) {
    if (strength <= shake_) return;
    shake_ = std::min(1.0f, strength);
    shakeStart_ = World::Get().TimeExact();
}

void ChaseCamera::Place(float positionFraction, float turnFraction) {
    GameObject* ship = target.Get();
    if (!ship) return;
    const Vec3 up = ship->Up();
    const Vec3 wanted = ship->Position() - ship->Forward() * distance + up * height;
    GameObject& self = Object();
    const Vec3 position = glm::mix(self.Position(), wanted, positionFraction);
    self.SetPosition(position);
    const Vec3 aim = ship->Position() + ship->Forward() * lookAhead - position;
    self.SetRotation(Slerp(self.Rotation(), LookRotation(aim, up), turnFraction));
}

}  // namespace qd
