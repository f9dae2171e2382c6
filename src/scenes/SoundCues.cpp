/*
 * Decides whether a cue is heard, how loud and from which side, then hands it to Sounds::Play. The
 * three components call PlayAt on start, on early removal and on a tag change. All cues share one
 * table of last start times, one entry per sound, so the rate limit spans every object that uses
 * the same sound.
 */
#include "scenes/SoundCues.h"

#include <algorithm>
#include <array>

#include "platform/core/World.h"
#include "platform/render/Render.h"
#include "world/Vocabulary.h"

namespace qd {

namespace SoundCue {
namespace {
constexpr uint32_t kJitterStart = 0x2545F491u;
std::array<double, Sounds::kSoundCount> lastStart{};
uint32_t jitter = kJitterStart;

/// A small spread of pitch so that repeated shots do not sound machine-identical; drawn from its
/// own sequence so that sound never changes how a battle plays.
float PitchJitter() {
    jitter = jitter * 1664525u + 1013904223u;
    // The shift leaves 24 bits, so the quotient stays below 1 and the pitch runs from 0.94 to
    // about 1.06.
    return 0.94f + 0.12f * static_cast<float>(jitter >> 8) / 16777216.0f;
}
}  // namespace

void Reset() {
    lastStart.fill(0.0);
    jitter = kJitterStart;
}

bool AtStart() {
    return jitter == kJitterStart &&
           std::all_of(lastStart.begin(), lastStart.end(), [](double t) { return t == 0.0; });
}

void UseStoredVolume() {
    Audio::SetVolumeSource([] { return StoredFloat(Keys::Volume); });
}

void PlayAt(Sounds::Sound sound, Vec3 position, float gain, float nearDistance, float farDistance,
            float minInterval) {
    const auto index = static_cast<size_t>(sound);
    if (index >= lastStart.size()) return;
    const double now = World::Get().TimeExact();
    double& last = lastStart[index];
    // A zero entry means not started yet. A clock that has gone back, with now below last, also
    // lets the sound through.
    if (now >= last && now - last < minInterval && last > 0.0) return;
    float pan = 0.0f;
    if (Camera* cam = Camera::Main()) {
        const GameObject& listener = cam->Object();
        const Vec3 offset = position - listener.Position();
        const float d = glm::length(offset);
        if (d >= farDistance) return;
        if (d > nearDistance) {
            const float k = nearDistance / d;           // falls as 1 / distance
            const float edge = 1.0f - d / farDistance;  // and fades out toward the far limit
            // With near 40 and far 1500, a cue 400 away gets 0.1 * 0.733, about 0.073 of its gain.
            gain *= k * edge;
        }
        if (d > 0.001f) pan = 0.8f * glm::dot(offset / d, listener.Right());
    }
    if (gain < 0.01f) return;
    // Recorded only past the distance and gain checks, so an inaudible cue does not block an
    // audible one.
    last = now;
    Sounds::Play(sound, gain, pan, PitchJitter());
}

}  // namespace SoundCue

void SoundOnStart::Start() {
    SoundCue::PlayAt(sound, Object().Position(), gain, nearDistance, farDistance, minInterval);
}

void PickupSound::Start() {
    expires_ = World::Get().TimeExact() + lifeTime;
}

void PickupSound::OnDestroy() {
    // Removal within the last 0.05 seconds counts as expiry and stays silent.
    if (World::Get().TimeExact() < expires_ - 0.05) {
        SoundCue::PlayAt(Sounds::Sound::Pickup, Object().Position(), 1.0f, 100.0f, 4000.0f, 0.05f);
    }
}

void CaptureSound::Start() {
    lastTag_ = Object().Tag();
}

void CaptureSound::Update() {
    if (Object().Tag() == lastTag_) return;
    lastTag_ = Object().Tag();
    SoundCue::PlayAt(Sounds::Sound::Capture, Object().Position(), 1.0f, 300.0f, 6000.0f, 0.3f);
}

}  // namespace qd
