// Sound: a small mixer with a voice limit that plays registered sounds on SDL's audio device. The
// game registers its sounds as sample buffers at start-up and plays them by handle. Without a device
// (headless runs, tests, a machine with no sound card) everything still works and stays silent; the
// game never fails for want of sound. Game code reaches it only through this header.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qd::Audio {

/// A registered sound, numbered from 0 in the order of registration.
using SoundId = int;
inline constexpr SoundId kNoSound = -1;

/// Most sounds playing at once; a new sound beyond it replaces the quietest voice left to play.
inline constexpr int kMaxVoices = 24;
inline constexpr int kSampleRate = 44100;

/// Adds a sound to the bank: mono samples at kSampleRate, in -1..1 (at least two). Returns its
/// handle. The bank keeps every sound until the process ends; register at start-up, not per frame.
SoundId Register(std::vector<float> samples);
/// Sounds registered so far.
int SoundCount();

/// When `openDevice` is true, opens the default output device. Returns whether a device is open.
/// Failure to open one is logged once and leaves the mixer running silently.
bool Init(bool openDevice);
/// Opens the device once when the game runs in a window (not headless, not offscreen); tried again
/// by nothing. Play calls it, so the first sound of a windowed run opens the device.
void OpenIfWindowed();
/// Closes the device and stops every voice.
void Shutdown();
/// Start-of-process state of the mixer: no sound registered, no voice playing, no volume source. The
/// device (the window's) stays. Tests, between cases.
void Reset();
bool AtStart();
bool DeviceOpen();

/// The master volume read at every play (the game stores it as a setting); 1 when none is set.
void SetVolumeSource(std::function<float()> source);

/// Starts `sound` at `gain` (0..1, times the master volume), panned -1 (left) .. 1 (right), with its
/// playback rate scaled by `pitch`. A silent result (gain or master volume at 0) or an unknown handle
/// starts nothing.
void Play(SoundId sound, float gain = 1.0f, float pan = 0.0f, float pitch = 1.0f);

/// Mixes the next `frames` stereo frames into `out` (2 × frames floats, overwritten). The device's
/// callback runs it; tests call it directly when no device is open.
void Mix(float* out, int frames);

/// Voices still playing.
int ActiveVoices();
/// Plays asked for since start-up, per sound, silent ones excepted (a play beyond the voice limit
/// may still be dropped by the mixer). 0 for an unknown handle.
uint64_t PlayCount(SoundId sound);
/// A registered sound's samples (empty for an unknown handle).
const std::vector<float>& Samples(SoundId sound);

}  // namespace qd::Audio
