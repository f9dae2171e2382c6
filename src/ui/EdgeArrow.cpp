/*
 * Turns world points into screen positions, and screen positions into arrows at the edge. Look and
 * Projector::Look both finish in FromScreen, so single and repeated lookups follow the same rules
 * for flipping, mirroring and inView. The point they give is in the coordinates Place expects, and
 * Place's two results are what Draw takes.
 */
#include "ui/EdgeArrow.h"

#include <algorithm>
#include <cmath>

#include "controls/TouchLayout.h"
#include "platform/core/Screen.h"
#include "platform/gui/Gui.h"
#include "platform/input/Input.h"
#include "platform/render/Render.h"

namespace qd::EdgeArrow {
namespace {
constexpr Vec4 kOutline{0.0f, 0.0f, 0.0f, 0.7f};
}  // namespace

namespace {
// Takes p with y up from the bottom and depth in z, and flips y for the GUI.
Seen FromScreen(Vec3 p, float width, float height, float margin) {
    Seen s;
    s.point = Vec2(p.x, height - p.y);
    if (p.z <= 0.0f) {
        // On a 1000 by 800 screen (700, 300) becomes (300, 500). inView keeps its default of
        // false.
        s.point = Vec2(width, height) - s.point;  // behind: the way to turn is the other side
        return s;
    }
    s.inView = s.point.x >= margin && s.point.x <= width - margin && s.point.y >= margin &&
               s.point.y <= height - margin;
    return s;
}
}  // namespace

Seen Look(const Camera& camera, Vec3 world, float width, float height, float margin) {
    return FromScreen(camera.WorldToScreenPoint(world), width, height, margin);
}

Projector::Projector(const Camera& camera, float width, float height, float margin)
    : width_(width), height_(height), margin_(margin) {
    const Mat4 view = camera.ViewMatrix();
    viewProjection_ = camera.ProjectionMatrix() * view;
    // The first index is the column, so this gathers the third row.
    viewDepth_ = Vec4(view[0][2], view[1][2], view[2][2], view[3][2]);
}

Seen Projector::Look(Vec3 world) const {
    // As Camera::WorldToScreenPoint, with the matrices taken once.
    const Vec4 clip = viewProjection_ * Vec4(world, 1.0f);
    // Keeps the divisor off zero for a point level with the camera, and keeps its sign.
    const float w = std::fabs(clip.w) > 1e-6f ? clip.w : (clip.w < 0.0f ? -1e-6f : 1e-6f);
    const Vec2 ndc = Vec2(clip.x, clip.y) / w;
    const float depth = glm::dot(viewDepth_, Vec4(world, 1.0f));
    return FromScreen(Vec3((ndc.x * 0.5f + 0.5f) * width_, (ndc.y * 0.5f + 0.5f) * height_, depth), width_,
                      height_, margin_);
}

Placed Place(Vec2 point, float width, float height, float margin) {
    // In touch play the arrows keep off the controls down the right edge.
    const float inset = Input::MousePresent() ? 0.0f : TouchControlsReach() * Screen::UiScale();
    const Vec2 centre(width * 0.5f, height * 0.5f);
    Vec2 d = point - centre;
    if (glm::length(d) < 1e-3f) d = Vec2(0.0f, 1.0f);  // dead behind: turn by the bottom
    Placed p;
    p.direction = glm::normalize(d);
    // Stops at zero when the margin and the controls take more than half the width, so the arrow
    // never crosses to the left.
    const float right = std::max(centre.x - margin - inset, 0.0f);
    const float reachX = p.direction.x > 1e-6f    ? right / p.direction.x
                         : p.direction.x < -1e-6f ? (centre.x - margin) / -p.direction.x
                                                  : 1e9f;
    const float reachY =
        std::abs(p.direction.y) > 1e-6f ? (centre.y - margin) / std::abs(p.direction.y) : 1e9f;
    // The nearer edge wins. With a 1000 by 600 screen, margin 40, no inset and direction (0.8,
    // 0.6), the reaches are 575 and about 433, so the arrow sits near (847, 560), on the bottom
    // side.
    p.at = centre + p.direction * std::max(0.0f, std::min(reachX, reachY));
    return p;
}

// The 5 must match the outline's growth in Draw. Its back corners lie about 0.64 of the grown size
// from the centre, so 0.65 covers them too; size 35 gives 26.
float Reach(float size) {
    // The tip lies 0.6 of the outline's size ahead of the centre, the back corners less far.
    return (size + 5.0f) * 0.65f;
}

void Draw(Vec2 at, Vec2 direction, float size, Vec4 color) {
    const Vec2 side(-direction.y, direction.x);
    auto triangle = [&](float grow, Vec4 c) {
        const float s = size + grow;
        Gui::DrawTriangle(at + direction * (s * 0.6f), at - direction * (s * 0.4f) + side * (s * 0.5f),
                          at - direction * (s * 0.4f) - side * (s * 0.5f), c);
    };
    // The outline goes first so that the coloured triangle covers its middle and leaves a dark
    // border.
    triangle(5.0f, kOutline);
    triangle(0.0f, color);
}

}  // namespace qd::EdgeArrow
