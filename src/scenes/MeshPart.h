// The one way the scene and template builders hang a visible piece on an object: a child that
// draws a mesh in a material, placed and scaled in its parent's frame.
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/render/Render.h"

namespace qd {

/// A child of `parent` named `name` that draws `mesh` in `material`, at `position` and `scale` in
/// the parent's frame. Made even when `mesh` is none (it then draws nothing); returns the child.
GameObject* MeshPart(GameObject* parent, const char* name, const MeshPtr& mesh, const MaterialPtr& material,
                     Vec3 position = Vec3(0.0f), Vec3 scale = Vec3(1.0f));

}  // namespace qd
