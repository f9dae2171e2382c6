// The bank holds the registered sounds' mono buffers; the mixer plays them as voices with gain, pan
// and rate, summed and softly limited.
//
// Sections: bank | voices and mixing | device
#include "platform/audio/Audio.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/core/Log.h"

namespace qd::Audio {
namespace {

constexpr float kPi = 3.14159265358979f;

// --- bank --------------------------------------------------------------------------------------

// A deque, so that a sound registered while voices play moves none of the buffers they read.
std::deque<std::vector<float>> bank;
std::deque<uint64_t> playCounts;

bool Known(SoundId sound) {
    return sound >= 0 && sound < static_cast<SoundId>(bank.size());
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

SoundId Register(std::vector<float> samples) {
    if (samples.size() < 2) samples.resize(2, 0.0f);  // the mixer interpolates between two samples
    Lock lock;
    bank.push_back(std::move(samples));
    playCounts.push_back(0);
    return static_cast<SoundId>(bank.size() - 1);
}

int SoundCount() {
    return static_cast<int>(bank.size());
}

bool Init(bool openDevice) {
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

void Reset() {
    Lock lock;
    for (Voice& v : voices)
        v = Voice{};
    bank.clear();
    playCounts.clear();
    volumeSource = nullptr;
}

bool AtStart() {
    Lock lock;
    return bank.empty() && !volumeSource &&
           std::none_of(voices.begin(), voices.end(), [](const Voice& v) { return v.active; });
}

bool DeviceOpen() {
    return device != 0;
}

void SetVolumeSource(std::function<float()> source) {
    volumeSource = std::move(source);
}

void Play(SoundId sound, float gain, float pan, float pitch) {
    if (!Known(sound)) return;
    OpenIfWindowed();
    const float master = volumeSource ? std::clamp(volumeSource(), 0.0f, 1.0f) : 1.0f;
    const float g = std::clamp(gain, 0.0f, 1.0f) * master;
    if (!(g > 0.0001f)) return;
    pan = std::clamp(pan, -1.0f, 1.0f);
    Voice nv;
    nv.samples = &bank[static_cast<size_t>(sound)];
    nv.step = std::clamp(pitch, 0.25f, 4.0f);
    // Equal-power pan.
    const float angle = (pan + 1.0f) * 0.25f * kPi;
    nv.left = g * std::cos(angle);
    nv.right = g * std::sin(angle);
    nv.active = true;

    Lock lock;
    ++playCounts[static_cast<size_t>(sound)];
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

uint64_t PlayCount(SoundId sound) {
    if (!Known(sound)) return 0;
    return playCounts[static_cast<size_t>(sound)];
}

const std::vector<float>& Samples(SoundId sound) {
    static const std::vector<float> none;
    return Known(sound) ? bank[static_cast<size_t>(sound)] : none;
}

}  // namespace qd::Audio
