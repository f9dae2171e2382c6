// The ship's health as the player reads it in a fight: the bar's number (its percentage), the bar's
// colour (green, amber below half, red below a quarter), and below a quarter a red edge pulsing round
// the screen with a warning tone, sounded once each time the health falls below a quarter (not
// again until it has risen above and fallen back).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd {

class HealthGauge : public Component {
  public:
    static constexpr float kAmberBelow = 0.5f;   // the bar turns amber below half health
    static constexpr float kRedBelow = 0.25f;    // and red below a quarter, with the warning
    static constexpr double kPulsePeriod = 0.9;  // seconds of game time per pulse of the edge

    enum class Band { Healthy, Amber, Red };

    Ref<UiImage> fill;    // the health bar's fill, coloured by band
    Ref<UiLabel> number;  // beside the bar: "72%"

    /// Makes the number's label beside the bar and hands both to a new gauge on `hud`. Called once
    /// by the HUD's builder.
    static HealthGauge& Build(GameObject* hud, GameObject* healthFrame, UiImage& fill);

    /// Before the first frame: shows the bar's scale as it stands (full, as the scene builds it).
    void Start() override;
    /// In the GUI pass: the pulsing edge while the health is low and the battle runs; no allocation.
    void OnGui() override;

    /// The ship's health changed to `fraction` of full: number, colour and, on a fall below a
    /// quarter, the warning tone. Called by the HUD when the ship reports its health; allocates only
    /// when the number's text changes.
    void Show(float fraction);

    Band CurrentBand() const { return band_; }
    /// The warning has sounded since the health last fell below a quarter.
    bool Warned() const { return warned_; }
    /// The number's rectangle on screen, for the HUD's layout (pixels from the bottom left).
    UiRect::Box Bounds() const;

  private:
    Band band_ = Band::Healthy;
    bool warned_ = false;
    int shownPercent_ = -1;
};

}  // namespace qd
