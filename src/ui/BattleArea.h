// The battle area: a sphere that is each scene's own. When the player's ship leaves it, a warning
// shows on the HUD and an arrow at the screen's edge points the way back to its centre (while the
// centre is out of view); both go as soon as the ship is back inside.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd {

class BattleArea : public Component {
  public:
    static constexpr const char* kWarning = "Leaving the battle area \u2014 turn back";

    Vec3 centre{0.0f};
    float radius = 1500.0f;
    ObjectRef ship;        // the player's ship
    Ref<UiLabel> warning;  // shown while the ship is outside

    /// Before the first frame: hides the warning.
    void Start() override;
    /// Every frame (not at time scale 0): whether the ship is outside; shows or hides the warning.
    /// No allocation.
    void Update() override;
    /// In the GUI pass: the arrow home while the ship is outside and the centre is out of view.
    void OnGui() override;

    bool Outside() const { return outside_; }

  private:
    bool outside_ = false;
};

}  // namespace qd
