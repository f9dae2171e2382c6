// Sound made in code: a handful of short effects synthesized into buffers once, and a small mixer
// with a voice limit that plays them on SDL's audio device. Without a device (headless runs, tests,
// a machine with no sound card) everything still works and stays silent; the game never fails for
// want of sound. Game code reaches it only through this header.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qd::Audio {

enum class Sound {
    Shot,       // a short laser zap
    Missile,    // a launch whoosh
    Hit,        // an impact crack
    Explosion,  // a deep rumbling blast
    Pickup,     // a rising chime
    Capture,    // a two-tone fanfare
    Click,      // a UI tick
    MineDrop,   // a low beep
};
inline constexpr int kSoundCount = 8;

/// Most sounds playing at once; a new sound beyond it replaces the quietest voice left to play.
inline constexpr int kMaxVoices = 24;
inline constexpr int kSampleRate = 44100;

/// Synthesizes the effects (once per process) and, when `openDevice` is true, opens the default
/// output device. Returns whether a device is open. Failure to open one is logged once and leaves
/// the mixer running silently.
bool Init(bool openDevice);
/// Opens the device once when the game runs in a window (not headless, not offscreen); tried again
/// by nothing. Play calls it, so the first sound of a windowed run opens the device.
void OpenIfWindowed();
/// Closes the device and stops every voice.
void Shutdown();
bool DeviceOpen();

/// The master volume read at every play (the game stores it as a setting); 1 when none is set.
void SetVolumeSource(std::function<float()> source);

/// Starts `sound` at `gain` (0..1, times the master volume), panned -1 (left) .. 1 (right), with its
/// playback rate scaled by `pitch`. A silent result (gain or master volume at 0) starts nothing.
void Play(Sound sound, float gain = 1.0f, float pan = 0.0f, float pitch = 1.0f);

/// Mixes the next `frames` stereo frames into `out` (2 × frames floats, overwritten). The device's
/// callback runs it; tests call it directly when no device is open.
void Mix(float* out, int frames);

/// Voices still playing.
int ActiveVoices();
/// Plays asked for since start-up, per sound, silent ones excepted (a play beyond the voice limit
/// may still be dropped by the mixer).
uint64_t PlayCount(Sound sound);
/// The synthesized mono samples of a sound, at kSampleRate, in -1..1.
const std::vector<float>& Samples(Sound sound);

}  // namespace qd::Audio
