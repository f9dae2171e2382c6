// The HUD's answer to the player's fire: a hit marker round the crosshair when a shot of the
// player's lands (larger and red on a kill), and under the pause button the feed's newest lines
// (kills and captures), each fading out a few seconds after it came.
#pragma once

#include <array>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/gui/Ui.h"
#include "world/Feed.h"

namespace qd {

class HitFeed : public Component {
  public:
    static constexpr double kHitShown = 0.15;  // seconds of game time
    static constexpr double kKillShown = 0.4;
    static constexpr double kLineShown = 6.0;

    Ref<UiRect> crosshair;  // the marker sits round its centre

    /// Before the first frame: forgets the last battle's feed and makes the feed's labels.
    void Start() override;
    /// Every frame: the feed's labels follow the feed (texts rewritten only when a line changes).
    void Update() override;
    /// In the GUI pass: the hit marker, while a hit or a kill is fresh.
    void OnGui() override;

    /// How far the marker reaches from the crosshair's centre along either axis, its outline
    /// included, GUI pixels (the kill's, the larger).
    static float Reach();
    /// What the marker shows now: 0 nothing, 1 a hit, 2 a kill.
    int Marker() const;
    const UiLabel* LineLabel(size_t i) const { return labels_[i].Get(); }

  private:
    std::array<Ref<UiLabel>, Feed::kLines> labels_;
};

}  // namespace qd
