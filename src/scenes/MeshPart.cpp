/*
 * Creates an object under its parent, places it, then attaches the renderer that draws it.
 */
#include "scenes/MeshPart.h"

#include "platform/core/World.h"

namespace qd {

GameObject* MeshPart(GameObject* parent, const char* name, const MeshPtr& mesh, const MaterialPtr& material,
                     Vec3 position, Vec3 scale) {
    GameObject* o = World::Get().Create(name, parent);
    o->SetLocalPosition(position);
    o->SetLocalScale(scale);
    // Held by reference: a copy would leave the attached renderer without its mesh and material.
    auto& r = o->AddComponent<MeshRenderer>();
    r.mesh = mesh;
    r.material = material;
    return o;
}

}  // namespace qd
