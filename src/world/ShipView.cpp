/*
 * Looks the view up on each call, so no pointer is kept.
 */
#include "world/ShipView.h"

#include "platform/core/Component.h"

namespace qd {

ShipView* ShipViewOn(const ObjectRef& object) {
    GameObject* o = object.Get();
    return o ? o->GetComponent<ShipView>() : nullptr;
}

}  // namespace qd
