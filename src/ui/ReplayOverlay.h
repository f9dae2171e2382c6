// The controls over a battle being played back: the time into it, pause and play, the speeds
// ×0.5 / ×1 / ×2 / ×4, the camera (the ship's chase camera, or one that orbits the ship), from the
// start again, and back to the main menu. A bar along the foot of the screen, above the health bar.
// Once every frame has played, the replay's own end ("Replay finished", Again, Menu) takes the place
// of the panel the battle itself showed last (its pause or end panel, whose buttons do nothing here).
//
// Only these controls answer the viewer while a replay plays; the battle's own HUD shows what the
// player saw and did. It never touches the battle: it reads the playback state, sets the viewer's
// choices, and moves only the camera, once per displayed frame, after the battle has stepped.
#pragma once

#include <chrono>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/gui/Ui.h"

namespace qd {

class ReplayOverlay : public Component {
  public:
    // --- set by the builder ----------------------------------------------------------------------------
    Ref<UiLabel> timeText;  // "REPLAY 0:42 / 3:10", or "REPLAY finished"
    Ref<UiButton> pauseButton;
    Ref<UiButton> speedButtons[4];
    Ref<UiButton> cameraButton;
    ObjectRef endPanel;               // the replay's own end, over the battle once every frame has played
    Ref<UiButton> cornerPauseButton;  // top right, where touch play's pause button stands

    // --- the orbiting camera ---------------------------------------------------------------------------
    float orbitDistance = 42.0f;  // from the ship
    float orbitHeight = 14.0f;    // above it
    float orbitRate = 0.35f;      // radians per second of real time

    /// Before the first frame: takes the replay's view hook. Must not touch the battle's objects.
    void Start() override;
    /// When the overlay goes (the scene ends): lets go of the view hook.
    void OnDestroy() override;

    /// Once per displayed frame of the replay, after its steps, before the view is drawn: the
    /// labels, and the camera when orbiting. Moves only the camera's object.
    void ViewFrame();

    // --- the controls' handlers ------------------------------------------------------------------------
    void PauseClick();
    void SpeedClick(int speed);
    void CameraClick();

  private:
    void ShowChoices();
    void ShowEnd();
    void Orbit(float realDt);
    void RestoreChase();

    ObjectRef ship_;
    bool shipSearched_ = false;
    bool endShown_ = false;
    Vec3 shipPosition_{0.0f};
    float angle_ = 0.0f;
    bool overridden_ = false;  // the camera stands where the orbit put it
    uint64_t chaseSeenAt_ = 0;
    Vec3 chasePosition_{0.0f};
    Quat chaseRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    std::chrono::steady_clock::time_point last_{};
};

/// Builds the overlay over the battle scene just built (the replay's overlay builder).
void BuildReplayOverlay();

}  // namespace qd
