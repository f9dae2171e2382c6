// The mixer, the game's synthesized effects and the sound cues that the battle content starts.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "TestSupport.h"
#include "platform/audio/Audio.h"
#include "platform/gui/Ui.h"
#include "platform/render/Render.h"
#include "platform/storage/Storage.h"
#include "scenes/SoundCues.h"
#include "sound/Sounds.h"
#include "world/Vocabulary.h"

namespace qd {
namespace {

using Sounds::Sound;

// Checks sound without needing a real device: a test starts sounds, calls Audio::Mix itself and
// measures the samples, or compares play counts before and after an event. Mixing is also what
// moves playback on, so a voice lasts until enough frames have been pulled through MixPeak or
// Drain. Voices and the volume source are global, and the fixture clears them around the tests.
// The cue tests add a camera as listener and step the world, since cues depend on distance and on
// game time.
constexpr Sound kAll[] = {Sound::Shot,    Sound::Missile, Sound::Hit,      Sound::Explosion, Sound::Pickup,
                          Sound::Capture, Sound::Click,   Sound::MineDrop, Sound::Warning};

class AudioTest : public test::WorldTest {
  protected:
    void SetUp() override {
        test::WorldTest::SetUp();
        Audio::Shutdown();
        Audio::SetVolumeSource(nullptr);
    }
    // A test may install a volume source that refers to its own local variable. It has to be
    // dropped here, before a later play could call it.
    void TearDown() override {
        Audio::Shutdown();
        Audio::SetVolumeSource(nullptr);
        test::WorldTest::TearDown();
    }
    /// Mixes `frames` stereo frames and returns the loudest sample of each channel.
    static std::pair<float, float> MixPeak(int frames) {
        std::vector<float> out(static_cast<size_t>(2 * frames));
        Audio::Mix(out.data(), frames);
        float l = 0, r = 0;
        for (int i = 0; i < frames; ++i) {
            l = std::max(l, std::fabs(out[static_cast<size_t>(2 * i)]));
            r = std::max(r, std::fabs(out[static_cast<size_t>(2 * i + 1)]));
        }
        return {l, r};
    }
    /// Mixes until nothing plays (at most `seconds`).
    static void Drain(float seconds = 3.0f) {
        std::vector<float> out(2 * 1024);
        // The limit on blocks keeps a voice that never ends from hanging the test; the caller's
        // check of ActiveVoices then fails instead.
        for (int n = 0;
             n < static_cast<int>(seconds * Audio::kSampleRate / 1024) && Audio::ActiveVoices() > 0; ++n)
            Audio::Mix(out.data(), 1024);
    }
    GameObject* AddListener(Vec3 position) {
        GameObject* cam = world().Create("Camera");
        cam->SetTag(Tags::MainCamera);
        cam->AddComponent<Camera>();
        cam->SetPosition(position);
        return cam;
    }
};

TEST_F(AudioTest, EveryEffectIsShortBoundedAndStartsAndEndsQuietly) {
    for (Sound s : kAll) {
        const std::vector<float>& x = Sounds::Samples(s);
        // More than a hundredth of a second is required, and the test stops here if not, which
        // also guards front() and back() below against an empty vector.
        ASSERT_GT(x.size(), static_cast<size_t>(Audio::kSampleRate / 100)) << static_cast<int>(s);
        EXPECT_LE(x.size(), static_cast<size_t>(2 * Audio::kSampleRate)) << static_cast<int>(s);
        float peak = 0;
        for (float v : x) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_GT(peak, 0.2f) << static_cast<int>(s);
        EXPECT_LE(peak, 0.81f) << static_cast<int>(s);
        EXPECT_LT(std::fabs(x.front()), 0.05f) << "clicks at its start: " << static_cast<int>(s);
        EXPECT_LT(std::fabs(x.back()), 0.02f) << "clicks at its end: " << static_cast<int>(s);
    }
}

TEST_F(AudioTest, APlayedSoundIsHeardAndEndsOnItsOwn) {
    Sounds::Play(Sound::Shot);
    EXPECT_EQ(Audio::ActiveVoices(), 1);
    const auto [l, r] = MixPeak(2048);
    EXPECT_GT(l, 0.1f);
    EXPECT_NEAR(l, r, 1e-4f);  // centred
    Drain();
    EXPECT_EQ(Audio::ActiveVoices(), 0);
    // Exactly zero, not merely quiet: with no voice left the mixer must add nothing.
    EXPECT_EQ(MixPeak(512).first, 0.0f);
}

TEST_F(AudioTest, ARegisteredSoundPlaysItsOwnSamples) {
    // A ramp, centred at full gain: each channel carries sample × cos(π/4), through the soft limiter.
    std::vector<float> ramp(64);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 64.0f;
    // Other sounds may already be registered, so the new handle is compared with the count
    // beforehand: handles are given out in sequence.
    const int before = Audio::SoundCount();
    const Audio::SoundId id = Audio::Register(ramp);
    EXPECT_EQ(id, before);
    EXPECT_EQ(Audio::SoundCount(), before + 1);
    EXPECT_EQ(Audio::Samples(id), ramp);
    Audio::Play(id);
    EXPECT_EQ(Audio::PlayCount(id), 1u);
    std::vector<float> out(2 * 32);
    Audio::Mix(out.data(), 32);
    for (size_t i = 0; i < 32; ++i) {
        // For i = 16 the sample is 0.25; times 0.7071 that is about 0.177, and tanh brings it to
        // about 0.175. Half of the 64 samples are mixed, so the end of the sound plays no part.
        EXPECT_NEAR(out[2 * i], std::tanh(ramp[i] * std::sqrt(0.5f)), 1e-5f) << i;
        EXPECT_NEAR(out[2 * i + 1], out[2 * i], 1e-6f) << i;
    }
    // Unknown handles play nothing and have no samples.
    for (Audio::SoundId unknown : {Audio::kNoSound, Audio::SoundCount()}) {
        Audio::Play(unknown);
        EXPECT_EQ(Audio::PlayCount(unknown), 0u);
        EXPECT_TRUE(Audio::Samples(unknown).empty());
    }
}

TEST_F(AudioTest, EveryButtonClicksWithTheGamesClick) {
    Sounds::Register();
    GameObject* o = world().Create("Button");
    UiButton& button = o->AddComponent<UiButton>();
    // Taking the difference keeps the result independent of clicks played earlier.
    const uint64_t before = Sounds::PlayCount(Sound::Click);
    button.Click();
    EXPECT_EQ(Sounds::PlayCount(Sound::Click), before + 1);
}

TEST_F(AudioTest, PanSendsTheSoundToOneSide) {
    Sounds::Play(Sound::Explosion, 1.0f, -1.0f);
    const auto [l, r] = MixPeak(4096);
    EXPECT_GT(l, 0.2f);
    EXPECT_LT(r, 1e-3f);
}

TEST_F(AudioTest, TheMasterVolumeIsReadAtEveryPlay) {
    float volume = 0.0f;
    // The variable is captured by reference, so later assignments reach the mixer without
    // installing the source again.
    Audio::SetVolumeSource([&] { return volume; });
    const uint64_t before = Sounds::PlayCount(Sound::Hit);
    Sounds::Play(Sound::Hit);
    EXPECT_EQ(Audio::ActiveVoices(), 0) << "volume 0 starts nothing";
    EXPECT_EQ(Sounds::PlayCount(Sound::Hit), before);
    volume = 0.5f;
    Sounds::Play(Sound::Hit);
    const float half = MixPeak(2048).first;
    // The half-volume sound has to finish first, or its remainder would add to the peak measured
    // at full volume.
    Drain();
    volume = 1.0f;
    Sounds::Play(Sound::Hit);
    const float full = MixPeak(2048).first;
    EXPECT_GT(half, 0.0f);
    // The factor is 1.5 and not 2 because the soft limiter flattens louder samples more than quiet
    // ones.
    EXPECT_GT(full, half * 1.5f);
}

TEST_F(AudioTest, TheVoiceLimitHoldsAndALouderSoundTakesTheQuietestVoice) {
    // Eight more than fit, all equally loud, so the count must stop at the limit.
    for (int i = 0; i < Audio::kMaxVoices + 8; ++i)
        Sounds::Play(Sound::Explosion, 0.1f);
    EXPECT_EQ(Audio::ActiveVoices(), Audio::kMaxVoices);
    // Every voice is busy with a quiet blast; a loud click still gets through.
    Sounds::Play(Sound::Click, 1.0f, 1.0f);
    const auto [l, r] = MixPeak(256);
    EXPECT_GT(r, l) << "the click, panned right, is heard over the centred blasts";
    // Still exactly the limit: the click took over a voice instead of adding one.
    EXPECT_EQ(Audio::ActiveVoices(), Audio::kMaxVoices);
}

TEST_F(AudioTest, AMissingOrDummyDeviceNeverStopsTheGame) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Audio::Init(true);  // may or may not open; either way the game goes on
    Sounds::Play(Sound::Pickup);
    Audio::Shutdown();
    EXPECT_FALSE(Audio::DeviceOpen());
    Sounds::Play(Sound::Pickup);
    // One voice, not two: Shutdown dropped the earlier sound, and a sound still starts with no
    // device open.
    EXPECT_EQ(Audio::ActiveVoices(), 1);
}

TEST_F(AudioTest, CuesFadeWithDistanceFromTheCameraAndAreRateLimited) {
    AddListener(Vec3(0.0f));
    struct Case {
        float distance;
        bool heard;
    } cases[] = {{10.0f, true}, {600.0f, true}, {1600.0f, false}};
    for (const Case& c : cases) {
        Audio::Shutdown();
        const uint64_t before = Sounds::PlayCount(Sound::Shot);
        // The interval of 0 keeps the rate limit out of this part, as the three cases run without
        // a frame between them. The case at 1600 lies beyond the 1500 passed here and is not even
        // counted as played.
        SoundCue::PlayAt(Sound::Shot, Vec3(c.distance, 0, 0), 1.0f, 40.0f, 1500.0f, 0.0f);
        EXPECT_EQ(Sounds::PlayCount(Sound::Shot) - before, c.heard ? 1u : 0u) << c.distance;
    }
    // Two blasts in the same moment: one is heard.
    Frames(30);
    const uint64_t before = Sounds::PlayCount(Sound::Explosion);
    SoundCue::PlayAt(Sound::Explosion, Vec3(5, 0, 0), 1.0f, 40.0f, 1500.0f, 0.1f);
    // A different position on purpose: the limit goes by the sound, not by where it happens.
    SoundCue::PlayAt(Sound::Explosion, Vec3(6, 0, 0), 1.0f, 40.0f, 1500.0f, 0.1f);
    EXPECT_EQ(Sounds::PlayCount(Sound::Explosion) - before, 1u);
    Frames(10);  // later than the interval
    SoundCue::PlayAt(Sound::Explosion, Vec3(6, 0, 0), 1.0f, 40.0f, 1500.0f, 0.1f);
    EXPECT_EQ(Sounds::PlayCount(Sound::Explosion) - before, 2u);
}

TEST_F(AudioTest, TheStoredVolumeDrivesTheCues) {
    AddListener(Vec3(0.0f));
    SoundCue::UseStoredVolume();
    Settings::SetFloat(Keys::Volume, 0.0f);
    const uint64_t before = Sounds::PlayCount(Sound::Hit);
    SoundCue::PlayAt(Sound::Hit, Vec3(0, 0, 5), 1.0f);
    EXPECT_EQ(Sounds::PlayCount(Sound::Hit), before) << "muted";
    Settings::SetFloat(Keys::Volume, 0.8f);
    // Lets time pass, so that the rate limit cannot be what silences the second cue.
    Frames(10);
    SoundCue::PlayAt(Sound::Hit, Vec3(0, 0, 5), 1.0f);
    EXPECT_EQ(Sounds::PlayCount(Sound::Hit), before + 1);
}

TEST_F(AudioTest, ACollectedPickupChimesAndAnExpiredOneDoesNot) {
    AddListener(Vec3(0.0f));
    Frames(2);
    GameObject* collected = world().Create("Pickup");
    collected->AddComponent<PickupSound>().lifeTime = 5.0f;
    GameObject* expiring = world().Create("Pickup");
    expiring->AddComponent<PickupSound>().lifeTime = 0.5f;
    // Destroyed just as its lifetime of 0.5 runs out, which is how an expired pickup differs from
    // one taken early.
    world().Destroy(expiring, 0.5f);
    Frames(2);
    const uint64_t before = Sounds::PlayCount(Sound::Pickup);
    // About two frames into a lifetime of 5, so this counts as collected.
    world().Destroy(collected);
    Frames(1);
    EXPECT_EQ(Sounds::PlayCount(Sound::Pickup), before + 1);
    // Runs well past the other pickup's end; the count must stay where the first chime left it.
    RunUntil(world().TimeExact() + 1.0);
    EXPECT_EQ(Sounds::PlayCount(Sound::Pickup), before + 1);
}

TEST_F(AudioTest, ABuilderChangingSideSoundsTheCaptureCall) {
    AddListener(Vec3(0.0f));
    GameObject* builder = world().Create("Builder");
    builder->SetTag("Team2");
    builder->AddComponent<CaptureSound>();
    // Gives the component time to note the starting side, so that the first tag it sees is not
    // taken for a change.
    Frames(3);
    const uint64_t before = Sounds::PlayCount(Sound::Capture);
    Frames(3);
    EXPECT_EQ(Sounds::PlayCount(Sound::Capture), before) << "no call while the side stays";
    builder->SetTag("Team1");
    Frames(1);
    EXPECT_EQ(Sounds::PlayCount(Sound::Capture), before + 1);
}

}  // namespace
}  // namespace qd
