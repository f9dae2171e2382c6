// Pointing at what is not on screen: where a world point is seen from the main camera, where an
// arrow toward it sits on the screen's edge, and the arrow itself, drawn in the GUI pass.
#pragma once

#include "platform/core/Math.h"

namespace qd {

class Camera;

namespace EdgeArrow {

struct Seen {
    Vec2 point{0.0f};     // GUI pixels from the top left; for a point behind the camera, mirrored
                          // through the screen's centre (the side the ship must turn to)
    bool inView = false;  // in front, and inside the screen less `margin`
};
/// Where `world` is seen on a `width` × `height` screen.
Seen Look(const Camera& camera, Vec3 world, float width, float height, float margin);

/// The same for many points seen by one camera in one pass: the camera's matrices are taken once.
class Projector {
  public:
    Projector(const Camera& camera, float width, float height, float margin);
    Seen Look(Vec3 world) const;

  private:
    Mat4 viewProjection_;
    Vec4 viewDepth_;  // the view matrix's row giving the depth in front of the camera
    float width_, height_, margin_;
};

struct Placed {
    Vec2 at{0.0f};         // on the rectangle `margin` in from the screen's edge
    Vec2 direction{0.0f};  // unit vector from the screen's centre toward the point
};
/// The arrow toward `point` (GUI pixels) from the centre of the screen; in touch play (no mouse) the
/// right side of the rectangle keeps clear of the touch controls.
Placed Place(Vec2 point, float width, float height, float margin);

/// How far an arrow of `size` reaches from its centre, its outline included, any way it points.
float Reach(float size);
/// A filled arrowhead at `at` pointing along `direction`, `size` pixels long, over a dark outline.
/// Call only from a component's OnGui.
void Draw(Vec2 at, Vec2 direction, float size, Vec4 color);

}  // namespace EdgeArrow
}  // namespace qd
