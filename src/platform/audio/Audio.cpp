// The effects are synthesized from a few oscillators, noise and envelopes into mono buffers at
// start-up; the mixer plays them as voices with gain, pan and rate, summed and softly limited.
//
// Sections: synthesis | voices and mixing | device
#include "platform/audio/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/core/Log.h"

namespace qd::Audio {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

// --- synthesis ---------------------------------------------------------------------------------

/// Noise for the effects only: its own generator, so sound never touches the game's seeded one.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed | 1u) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ & 0xFFFFFF) / 8388607.5f - 1.0f;
    }

  private:
    uint32_t state_;
};

std::vector<float> Buffer(float seconds) {
    return std::vector<float>(static_cast<size_t>(seconds * kSampleRate), 0.0f);
}

float Time(size_t i) {
    return static_cast<float>(i) / kSampleRate;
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
    const float k = m > 0.0f ? peak / m : 0.0f;
    const size_t fade = std::min<size_t>(s.size(), kSampleRate / 200);
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] *= k;
        const size_t left = s.size() - i;
        if (left < fade) s[i] *= static_cast<float>(left) / static_cast<float>(fade);
    }
}

std::vector<float> SynthShot() {
    std::vector<float> s = Buffer(0.16f);
    float phase = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        const float t = Time(i);
        const float f = 1700.0f * std::exp(-t * 20.0f) + 260.0f;  // a falling zap
        phase += kTwoPi * f / kSampleRate;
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
        low += cutoff * (noise.Next() - low);
        phase += kTwoPi * (180.0f + 520.0f * t) / kSampleRate;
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
        phase += kTwoPi * (240.0f - 400.0f * t) / kSampleRate;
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
        brown = 0.985f * brown + 0.06f * white;  // rumble
        low += 0.3f * (white - low);             // the first crack
        phase += kTwoPi * (70.0f * std::exp(-t * 1.5f) + 28.0f) / kSampleRate;
        const float body = (brown * 1.6f + 0.45f * std::sin(phase)) * std::exp(-t * 2.6f);
        const float crack = low * std::exp(-t * 26.0f);
        s[i] = (body + crack) * Attack(t, 0.004f);
    }
    Finish(s, 0.8f);
    return s;
}

/// A bell-like tone: a sine with a quieter octave, decaying from `start` for `length` seconds.
void Tone(std::vector<float>& s, float start, float length, float freq, float level, float decay) {
    const size_t from = static_cast<size_t>(start * kSampleRate);
    const size_t to = std::min(s.size(), static_cast<size_t>((start + length) * kSampleRate));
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
    Tone(s, 0.14f, 0.31f, 1318.5f, 1.0f, 7.0f);
    Finish(s, 0.45f);
    return s;
}

std::vector<float> SynthCapture() {
    std::vector<float> s = Buffer(0.9f);
    Tone(s, 0.00f, 0.40f, 392.00f, 1.0f, 4.0f);  // G then C above: a short call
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
        phase += kTwoPi * (330.0f - 200.0f * t) / kSampleRate;
        s[i] = std::tanh(1.5f * std::sin(phase)) * std::exp(-t * 11.0f) * Attack(t, 0.003f);
    }
    Finish(s, 0.4f);
    return s;
}

const std::array<std::vector<float>, kSoundCount>& Bank() {
    static const std::array<std::vector<float>, kSoundCount> bank = {
        SynthShot(),   SynthMissile(), SynthHit(),   SynthExplosion(),
        SynthPickup(), SynthCapture(), SynthClick(), SynthMineDrop(),
    };
    return bank;
}

// --- voices and mixing -------------------------------------------------------------------------

struct Voice {
    const std::vector<float>* samples = nullptr;
    double position = 0.0;  // in samples
    double step = 1.0;
    float left = 0.0f, right = 0.0f;
    bool active = false;
};

std::array<Voice, kMaxVoices> voices;
std::array<uint64_t, kSoundCount> playCounts{};
std::function<float()> volumeSource;
SDL_AudioDeviceID device = 0;
bool subsystemStarted = false;
bool windowedTried = false;

/// What a voice still has to give: its loudness times the share of the sound left.
float Remaining(const Voice& v) {
    if (!v.active) return 0.0f;
    const double left = 1.0 - v.position / static_cast<double>(v.samples->size());
    return std::max(v.left, v.right) * static_cast<float>(left);
}

void MixLocked(float* out, int frames) {
    std::fill(out, out + 2 * frames, 0.0f);
    for (Voice& v : voices) {
        if (!v.active) continue;
        const std::vector<float>& s = *v.samples;
        const double end = static_cast<double>(s.size() - 1);
        for (int f = 0; f < frames; ++f) {
            if (v.position >= end) {
                v.active = false;
                break;
            }
            const size_t i = static_cast<size_t>(v.position);
            const float frac = static_cast<float>(v.position - static_cast<double>(i));
            const float x = s[i] + (s[i + 1] - s[i]) * frac;
            out[2 * f] += x * v.left;
            out[2 * f + 1] += x * v.right;
            v.position += v.step;
        }
    }
    // A soft limiter: quiet mixes pass almost unchanged, a pile of explosions never clips hard.
    for (int i = 0; i < 2 * frames; ++i)
        out[i] = std::tanh(out[i]);
}

void Callback(void*, Uint8* stream, int bytes) {
    MixLocked(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

class Lock {
  public:
    Lock() {
        if (device) SDL_LockAudioDevice(device);
    }
    ~Lock() {
        if (device) SDL_UnlockAudioDevice(device);
    }
};

}  // namespace

// --- device ------------------------------------------------------------------------------------

bool Init(bool openDevice) {
    Bank();
    if (!openDevice || device) return device != 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("Sound off: ") + SDL_GetError());
        return false;
    }
    subsystemStarted = true;
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = Callback;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device) {
        Log::Info(std::string("Sound off: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted = false;
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    // Stop the device before the sound bank is torn down at exit.
    static const bool closesAtExit = std::atexit(Shutdown) == 0;
    (void)closesAtExit;
    return true;
}

void OpenIfWindowed() {
    if (windowedTried) return;
    windowedTried = true;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;  // headless runs and tests have no window
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) == "offscreen" || std::string(driver) == "dummy") return;
    Init(true);
}

void Shutdown() {
    if (device) {
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    if (subsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted = false;
    }
    for (Voice& v : voices)
        v.active = false;
}

bool DeviceOpen() {
    return device != 0;
}

void SetVolumeSource(std::function<float()> source) {
    volumeSource = std::move(source);
}

void Play(Sound sound, float gain, float pan, float pitch) {
    const int index = static_cast<int>(sound);
    if (index < 0 || index >= kSoundCount) return;
    OpenIfWindowed();
    const float master = volumeSource ? std::clamp(volumeSource(), 0.0f, 1.0f) : 1.0f;
    const float g = std::clamp(gain, 0.0f, 1.0f) * master;
    if (!(g > 0.0001f)) return;
    pan = std::clamp(pan, -1.0f, 1.0f);
    Voice nv;
    nv.samples = &Bank()[static_cast<size_t>(index)];
    nv.step = std::clamp(pitch, 0.25f, 4.0f);
    // Equal-power pan.
    const float angle = (pan + 1.0f) * 0.25f * kPi;
    nv.left = g * std::cos(angle);
    nv.right = g * std::sin(angle);
    nv.active = true;

    Lock lock;
    ++playCounts[static_cast<size_t>(index)];
    Voice* slot = nullptr;
    for (Voice& v : voices) {
        if (!v.active) {
            slot = &v;
            break;
        }
        if (!slot || Remaining(v) < Remaining(*slot)) slot = &v;
    }
    if (slot->active && Remaining(*slot) > g) return;  // every voice is busy with something louder
    *slot = nv;
}

void Mix(float* out, int frames) {
    if (frames <= 0) return;
    Lock lock;
    MixLocked(out, frames);
}

int ActiveVoices() {
    Lock lock;
    int n = 0;
    for (const Voice& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

uint64_t PlayCount(Sound sound) {
    const int index = static_cast<int>(sound);
    if (index < 0 || index >= kSoundCount) return 0;
    return playCounts[static_cast<size_t>(index)];
}

const std::vector<float>& Samples(Sound sound) {
    const int index = std::clamp(static_cast<int>(sound), 0, kSoundCount - 1);
    return Bank()[static_cast<size_t>(index)];
}

}  // namespace qd::Audio
