// The game's sounds: a handful of short effects synthesized in code from a few oscillators, noise
// and envelopes, registered with the engine's mixer once per process, and played by name of effect.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/Audio.h"

namespace qd::Sounds {

enum class Sound {
    Shot,       // a short laser zap
    Missile,    // a launch whoosh
    Hit,        // an impact crack
    Explosion,  // a deep rumbling blast
    Pickup,     // a rising chime
    Capture,    // a two-tone fanfare
    Click,      // a UI tick
    MineDrop,   // a low beep
    Warning,    // two urgent beeps: the ship's health is low
};
inline constexpr int kSoundCount = 9;

/// Synthesizes the effects and registers them with the mixer, and gives every UI button its click;
/// the first call does it, later ones return at once. The app calls it at start-up; Id, Play and
/// Samples call it too, so nothing plays a sound that is not there.
void Register();
/// Forgets the registration (Audio::Reset has dropped the sounds): the next Register makes them again.
/// Tests, between cases.
void Reset();
bool AtStart();
/// The mixer's handle for `sound` (kNoSound for a value outside the list).
Audio::SoundId Id(Sound sound);
/// Audio::Play for one of the game's sounds.
void Play(Sound sound, float gain = 1.0f, float pan = 0.0f, float pitch = 1.0f);
/// Audio::PlayCount for one of the game's sounds.
uint64_t PlayCount(Sound sound);
/// The synthesized mono samples of a sound, at Audio::kSampleRate, in -1..1.
const std::vector<float>& Samples(Sound sound);

}  // namespace qd::Sounds
