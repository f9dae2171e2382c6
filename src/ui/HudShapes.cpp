/*
 * Reduces bars and boxes to one four-cornered shape, which goes to the GUI as two triangles
 * sharing a diagonal.
 */
#include "ui/HudShapes.h"

#include "platform/gui/Gui.h"

namespace qd::HudShapes {

void Quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec4 color) {
    Gui::DrawTriangle(a, b, c, color);
    Gui::DrawTriangle(a, c, d, color);
}

void Bar(Vec2 a, Vec2 b, float width, Vec4 color) {
    // The ends must differ, since a zero-length vector has no direction.
    const Vec2 along = glm::normalize(b - a);
    const Vec2 side = Vec2(-along.y, along.x) * (width * 0.5f);
    Quad(a + side, b + side, b - side, a - side, color);
}

void Box(Vec2 min, Vec2 max, Vec4 color) {
    Quad(min, Vec2(max.x, min.y), max, Vec2(min.x, max.y), color);
}

}  // namespace qd::HudShapes
