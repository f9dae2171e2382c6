// The battle camera: it rides behind and above the player's ship and looks a little ahead of it,
// so the player sees where the ship is going. It follows smoothly (no hard snaps when the ship
// turns) and stands still while the game is paused.
//
// Three views, cycled by the camera key (C, or the pad's "Camera") and chosen in the menu ("Camera
// view"): the chase view, a higher and farther chase view that keeps the ship well below the marks,
// and a nose view from the ship's bow without the hull. In the chase views the hull is hidden for as
// long as a mark (the target, its lead point, the aim assist's point) would be drawn over it.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace qd {

class ConfiguredJoystick;

enum class CameraView : int { Chase = 0, HighChase = 1, Nose = 2 };
inline constexpr int kCameraViews = 3;

/// Where the camera sits in one view, in the ship's frame.
struct CameraPlacement {
    float distance;   // behind the ship (negative: ahead of its centre)
    float height;     // above it, along the ship's up
    float lookAhead;  // the camera aims this far in front of the ship
};
/// The placement of each view.
CameraPlacement PlacementOf(CameraView view);

/// The world points the HUD marks a frame: filled into `points`, the count returned (at most its size).
/// Runs in the camera's update; must not change anything.
using MarkPoints = std::function<int(std::array<Vec3, 4>& points)>;

class ChaseCamera : public Component {
  public:
    ObjectRef target;             // the ship to follow
    float distance = 16.0f;       // behind the ship
    float height = 4.5f;          // above it, along the ship's up
    float lookAhead = 40.0f;      // the camera aims this far in front of the ship
    float followRate = 7.0f;      // how quickly the position catches up (per second)
    float turnRate = 9.0f;        // how quickly the view turns (per second)
    std::vector<ObjectRef> hull;  // the ship's drawn parts, hidden in the nose view and under marks
    Ref<ConfiguredJoystick> pad;  // whose "Camera" button cycles the views
    MarkPoints marks;             // where the HUD's marks are, so the hull never hides them

    /// Runs once before the first frame: takes the stored view and jumps to its position at once.
    void Start() override;
    /// Runs every frame after the ship has moved and turned; moves only the camera's own object and
    /// shows or hides the ship's drawn parts. The camera key cycles the view.
    void Update() override;
    /// Shakes the view for a moment (a heavy hit), `strength` 0..1; a stronger shake replaces a
    /// weaker one. The shake is a fixed wobble, so seeded runs stay the same.
    void Shake(float strength);

    /// The view shown, and choosing one (kept as the stored "Camera view").
    CameraView View() const { return view_; }
    void SetView(CameraView view);
    /// Whether the ship's drawn parts are hidden this frame.
    bool HullHidden() const { return hullHidden_; }

  private:
    void Place(float positionFraction, float turnFraction);
    void ShowHull();
    /// Whether a mark this frame falls on the ship's outline on screen.
    bool MarkOnHull() const;
    CameraView view_ = CameraView::Chase;
    float shake_ = 0.0f;      // what is left of the shake, 0..1
    Vec3 shakeOffset_{0.0f};  // added to the chase position last frame
    double shakeStart_ = 0.0;
    bool hullHidden_ = false;
    bool hullApplied_ = false;   // the parts have been shown or hidden once
    float markClearFor_ = 1.0f;  // seconds since a mark last fell on the hull
};

}  // namespace qd
