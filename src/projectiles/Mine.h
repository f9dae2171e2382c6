// A proximity mine: goes off when an AI unit of another team enters its trigger volume. The damage
// comes from the explosion it leaves behind.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/World.h"

namespace qd {

class Mine final : public Component {
  public:
    TemplateRef explosion = nullptr;  // cloned when the mine goes off
    int team = 0;                     // team number of the mine's owner

    /// Before the first frame: nothing.
    void Start() override {}
    /// Trigger entry: an AI unit of another team sets it off (once). Everything else passes.
    void OnTriggerEnter(GameObject& other) override;
};

}  // namespace qd
