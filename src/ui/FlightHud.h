// The flight read-outs of the battle HUD: the ship's speed, the boost gauge (how much boost is left,
// brighter while boosting), and the aim assist's mark over the point it pulls toward while it acts.
// They sit left of the health bar, clear of the crosshair and of the touch controls on the right.
#pragma once

#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd {

class FlightHud : public Component {
  public:
    /// What the HUD reads of the ship each GUI pass; set by the ship's builder. Must not change anything.
    struct Reading {
        float speed = 0.0f;  // world units (metres) per second
        float boost = 1.0f;  // boost left, 0 .. 1
        bool boosting = false;
        bool assisting = false;  // the aim assist pulls this frame
        Vec3 assistPoint{0.0f};  // toward this world point
    };
    std::function<void(Reading*)> read;

    Ref<UiLabel> speedText;   // "50 m/s"
    Ref<UiRect> boostFill;    // its horizontal scale is the boost left
    Ref<UiImage> boostImage;  // the fill's colour: brighter while boosting
    ObjectRef assistMark;     // the ring over the assist's point, shown while it acts

    /// In the GUI pass (also while paused): writes the speed (reusing the label's storage), scales
    /// the gauge, places the assist's mark from the main camera. No allocation.
    void OnGui() override;

    const Reading& LastReading() const { return last_; }

  private:
    Reading last_;
    int shownSpeed_ = -1;
};

/// Builds the read-outs under the HUD's root `hud` and returns the component.
FlightHud& BuildFlightHud(GameObject* hud);

}  // namespace qd
