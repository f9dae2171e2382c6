// Flat shapes for the HUD's marks, drawn in the GUI pass from triangles: each mark goes over a dark
// outline of itself, so it reads over the sun and the white station.
#pragma once

#include "platform/core/Math.h"

namespace qd::HudShapes {

inline constexpr Vec4 kOutline{0.0f, 0.0f, 0.0f, 0.7f};

/// The quadrilateral a, b, c, d (in order round it). Call only from a component's OnGui.
void Quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Vec4 color);
/// A bar from `a` to `b`, `width` pixels wide. Call only from a component's OnGui.
void Bar(Vec2 a, Vec2 b, float width, Vec4 color);
/// A filled rectangle from `min` to `max` (GUI pixels). Call only from a component's OnGui.
void Box(Vec2 min, Vec2 max, Vec4 color);

}  // namespace qd::HudShapes
