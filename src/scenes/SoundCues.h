// Sound for the battles, started from the content: effect templates carry a SoundOnStart, pickups
// a PickupSound that notices being collected, drone builders a CaptureSound that notices a change of
// side. The loudness falls off with distance from the main camera, the pan follows the camera's
// right, and each sound is rate-limited so that a volley does not turn into noise.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "sound/Sounds.h"

namespace qd {

namespace SoundCue {
/// Plays `sound` as heard from the main camera: `gain` at `nearDistance` or closer, fading with
/// distance, silent beyond `farDistance`. Skipped when the same sound started less than
/// `minInterval` seconds of game time ago. The master volume is the stored "Volume".
void PlayAt(Sounds::Sound sound, Vec3 position, float gain, float nearDistance = 40.0f,
            float farDistance = 1500.0f, float minInterval = 0.04f);
/// Makes the audio read the stored "Volume" at every play. Scenes call it when they are built.
void UseStoredVolume();
/// Start-of-process state: no sound started yet, the pitch spread's sequence from its beginning.
/// Tests, between cases.
void Reset();
bool AtStart();
}  // namespace SoundCue

/// Plays a sound where its object appears (shots, impacts, explosions, launches).
class SoundOnStart : public Component {
  public:
    Sounds::Sound sound = Sounds::Sound::Hit;
    float gain = 1.0f;
    float nearDistance = 40.0f;
    float farDistance = 1500.0f;
    float minInterval = 0.04f;

    /// Runs once before the object's first frame: starts the sound; touches no other object.
    void Start() override;
};

/// On a pickup: chimes when the pickup leaves before its time runs out, that is, when the player's
/// ship has collected it.
class PickupSound : public Component {
  public:
    float lifeTime = 60.0f;  // the pickup's own life time (its destroyTime)

    /// Runs once before the first frame: notes when the pickup would expire on its own.
    void Start() override;
    /// Runs when the pickup is removed: chimes unless it simply expired.
    void OnDestroy() override;

  private:
    double expires_ = 0.0;
};

/// On a drone builder: sounds the capture call when the builder changes side.
class CaptureSound : public Component {
  public:
    /// Runs once before the first frame: notes the starting side.
    void Start() override;
    /// Runs every frame: compares the tag with the last one seen; changes nothing.
    void Update() override;

  private:
    std::string lastTag_;
};

}  // namespace qd
