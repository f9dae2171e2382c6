// The effects are synthesized into mono buffers once, at start-up, and handed to the mixer.
//
// Sections: synthesis | registration
#include "sound/Sounds.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/gui/Ui.h"

namespace qd::Sounds {
namespace {

// --- synthesis ---------------------------------------------------------------------------------

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

/// Noise for the effects only: its own generator, so sound never touches the game's seeded one.
class Noise {
  public:
    // Setting the lowest bit keeps the state from being zero, a value the shifts and xors below
    // could never leave.
    explicit Noise(uint32_t seed) : state_(seed | 1u) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Maps the low 24 bits to -1..1: 0 gives -1 and 16777215 gives 1.
        return static_cast<float>(state_ & 0xFFFFFF) / 8388607.5f - 1.0f;
    }

  private:
    uint32_t state_;
};

std::vector<float> Buffer(float seconds) {
    return std::vector<float>(static_cast<size_t>(seconds * Audio::kSampleRate), 0.0f);
}

float Time(size_t i) {
    return static_cast<float>(i) / Audio::kSampleRate;
}

/// A short linear fade-in so that no effect starts with a click.
float Attack(float t, float seconds) {
    return t < seconds ? t / seconds : 1.0f;
}

/// Scales the buffer so that its loudest sample reaches `peak`, and fades the last few
/// milliseconds out.
void Finish(std::vector<float>& s, float peak) {
    float m = 0.0f;
    for (float v : s)
        m = std::max(m, std::fabs(v));
    // A silent buffer has no peak to divide by and stays silent. Because of this scaling, levels
    // inside a synth function matter only relative to each other.
    const float k = m > 0.0f ? peak / m : 0.0f;
    const size_t fade = std::min<size_t>(s.size(), Audio::kSampleRate / 200);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] *= k;
        const size_t left = s.size() - i;
        // Runs from full level down to 1/fade on the last sample, so the sound does not stop with
        // a click.
        if (left < fade) s[i] *= static_cast<float>(left) / static_cast<float>(fade);
    }
}

std::vector<float> SynthShot() {
    std::vector<float> s = Buffer(0.16f);
    float phase = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = Time(i);
        const float f = 1700.0f * std::exp(-t * 20.0f) + 260.0f;  // a falling zap
        // The phase is summed sample by sample because the pitch changes; it falls from 1960 Hz
        // towards 260, and multiplying the current frequency by t would bend the sweep.
        phase += kTwoPi * f / Audio::kSampleRate;
        // tanh flattens the tops of the sine, which adds harmonics and makes the tone harsher.
        s[i] = std::tanh(2.5f * std::sin(phase)) * std::exp(-t * 22.0f) * Attack(t, 0.002f);
    }
    Finish(s, 0.45f);
    return s;
}

std::vector<float> SynthMissile() {
    std::vector<float> s = Buffer(0.7f);
    Noise noise(11);
    float low = 0.0f, phase = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = Time(i);
        const float cutoff = 0.02f + 0.25f * t;  // the hiss opens up as the motor lights
        // A one-pole low-pass: low moves a fraction of the way to each new noise value. The
        // fraction grows from 0.02 to about 0.195 over the 0.7 seconds, letting more treble
        // through.
        low += cutoff * (noise.Next() - low);
        phase += kTwoPi * (180.0f + 520.0f * t) / Audio::kSampleRate;
        const float env = Attack(t, 0.04f) * std::exp(-t * 3.5f);
        s[i] = (low * 2.2f + 0.25f * std::sin(phase)) * env;
    }
    Finish(s, 0.5f);
    return s;
}

std::vector<float> SynthHit() {
    std::vector<float> s = Buffer(0.14f);
    Noise noise(23);
    float phase = 0.0f, low = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = Time(i);
        low += 0.35f * (noise.Next() - low);
        phase += kTwoPi * (240.0f - 400.0f * t) / Audio::kSampleRate;
        // The noise dies away faster than the tone, 45 against 28, so a sharp crack leads into a
        // short thud.
        s[i] =
            (low * std::exp(-t * 45.0f) + 0.6f * std::sin(phase) * std::exp(-t * 28.0f)) * Attack(t, 0.001f);
    }
    Finish(s, 0.5f);
    return s;
}

std::vector<float> SynthExplosion() {
    std::vector<float> s = Buffer(1.6f);
    Noise noise(37);
    float brown = 0.0f, low = 0.0f, phase = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = Time(i);
        const float white = noise.Next();
        // Keeps 98.5 percent of the last value and adds a little noise, which favours low
        // frequencies while the leak stops the sum from wandering off.
        brown = 0.985f * brown + 0.06f * white;  // rumble
        low += 0.3f * (white - low);             // the first crack
        // The tone sinks from 98 Hz to about 34 by the end of the buffer.
        phase += kTwoPi * (70.0f * std::exp(-t * 1.5f) + 28.0f) / Audio::kSampleRate;
        const float body = (brown * 1.6f + 0.45f * std::sin(phase)) * std::exp(-t * 2.6f);
        const float crack = low * std::exp(-t * 26.0f);
        s[i] = (body + crack) * Attack(t, 0.004f);
    }
    Finish(s, 0.8f);
    return s;
}

/// A bell-like tone: a sine with a quieter octave, decaying from `start` for `length` seconds.
void Tone(std::vector<float>& s, float start, float length, float freq, float level, float decay) {
    // Mixes into what is already there, so overlapping notes add up; the end is clipped to the
    // buffer. Call it before Finish, which brings the sum to its peak level.
    const size_t from = static_cast<size_t>(start * Audio::kSampleRate);
    const size_t to = std::min(s.size(), static_cast<size_t>((start + length) * Audio::kSampleRate));
    for (size_t i = from; i < to; ++i) {
        const float t = Time(i - from);
        const float env = Attack(t, 0.005f) * std::exp(-t * decay);
        s[i] += level * env * (std::sin(kTwoPi * freq * t) + 0.3f * std::sin(kTwoPi * 2.0f * freq * t));
    }
}

std::vector<float> SynthPickup() {
    std::vector<float> s = Buffer(0.45f);
    Tone(s, 0.00f, 0.30f, 880.00f, 1.0f, 9.0f);  // A, C#, E: a bright major arpeggio
    Tone(s, 0.07f, 0.30f, 1108.7f, 1.0f, 9.0f);
    // Ends at 0.14 + 0.31 = 0.45 seconds, exactly the buffer's length; a longer note would be cut.
    Tone(s, 0.14f, 0.31f, 1318.5f, 1.0f, 7.0f);
    Finish(s, 0.45f);
    return s;
}

std::vector<float> SynthCapture() {
    std::vector<float> s = Buffer(0.9f);
    Tone(s, 0.00f, 0.40f, 392.00f, 1.0f, 4.0f);  // G then C above: a short call
    // Each note sounds with a quieter fifth above it.
    Tone(s, 0.00f, 0.40f, 587.33f, 0.5f, 4.0f);
    Tone(s, 0.22f, 0.68f, 523.25f, 1.0f, 3.0f);
    Tone(s, 0.22f, 0.68f, 783.99f, 0.6f, 3.0f);
    Finish(s, 0.5f);
    return s;
}

std::vector<float> SynthClick() {
    std::vector<float> s = Buffer(0.035f);
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = Time(i);
        s[i] = std::sin(kTwoPi * 1400.0f * t) * std::exp(-t * 140.0f) * Attack(t, 0.0005f);
    }
    Finish(s, 0.35f);
    return s;
}

std::vector<float> SynthMineDrop() {
    std::vector<float> s = Buffer(0.3f);
    float phase = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = Time(i);
        phase += kTwoPi * (330.0f - 200.0f * t) / Audio::kSampleRate;
        s[i] = std::tanh(1.5f * std::sin(phase)) * std::exp(-t * 11.0f) * Attack(t, 0.003f);
    }
    Finish(s, 0.4f);
    return s;
}

std::vector<float> SynthWarning() {
    std::vector<float> s = Buffer(0.5f);
    Tone(s, 0.00f, 0.16f, 987.77f, 1.0f, 2.0f);  // B, B: two short, level beeps, unlike any effect
    // The first beep ends at 0.16, leaving 0.06 seconds of silence between the two.
    Tone(s, 0.22f, 0.16f, 987.77f, 1.0f, 2.0f);
    Finish(s, 0.5f);
    return s;
}

// --- registration ------------------------------------------------------------------------------

std::array<Audio::SoundId, kSoundCount> ids{};
// Guards the synthesis, so that Id can call Register on each use at little cost.
bool registered = false;

}  // namespace

void Register() {
    if (registered) return;
    registered = true;
    // The order must match the Sound enum, whose values index both this table and ids. An entry
    // left out would be a null pointer, called in the loop below.
    std::vector<float> (*const synth[kSoundCount])() = {
        SynthShot,    SynthMissile, SynthHit,      SynthExplosion, SynthPickup,
        SynthCapture, SynthClick,   SynthMineDrop, SynthWarning,
    };
    for (int i = 0; i < kSoundCount; ++i)
        ids[static_cast<size_t>(i)] = Audio::Register(synth[i]());
    // Must follow the loop, which fills in the click's handle.
    SetButtonClickSound(ids[static_cast<size_t>(Sound::Click)], 0.6f);
}

void Reset() {
    registered = false;
    // Clears the handles as well, since they belong to sounds the mixer no longer has.
    ids.fill(Audio::kNoSound);
}

bool AtStart() {
    return !registered;
}

Audio::SoundId Id(Sound sound) {
    // Registers on first use, so a caller need not have run Register beforehand.
    Register();
    const int index = static_cast<int>(sound);
    if (index < 0 || index >= kSoundCount) return Audio::kNoSound;
    return ids[static_cast<size_t>(index)];
}

void Play(Sound sound, float gain, float pan, float pitch) {
    Audio::Play(Id(sound), gain, pan, pitch);
}

uint64_t PlayCount(Sound sound) {
    return Audio::PlayCount(Id(sound));
}

const std::vector<float>& Samples(Sound sound) {
    // Clamped rather than refused, because a reference must be returned: a value outside the list
    // gives the first or last sound.
    const int index = std::clamp(static_cast<int>(sound), 0, kSoundCount - 1);
    return Audio::Samples(Id(static_cast<Sound>(index)));
}

}  // namespace qd::Sounds
