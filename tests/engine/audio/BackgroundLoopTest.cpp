// The background loop: a quiet synthesised round that joins its end to its
// start, voices that loop and glide to a new volume without a click, and the
// audio service keeping one loop voice that the sound switch turns down and up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/audio/AudioClipLibrary.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/audio/AudioService.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"

namespace {

using engine::AudioClip;
using engine::AudioClipLibrary;
using engine::AudioMixer;

// Checks the background loop at three levels: its samples, a looping voice in the mixer, and the
// audio service that owns that voice. The loop is kept apart from the cues and must join end to
// start without a jump. In the mixer a looping voice wraps instead of ending, and a volume change
// is spread over a short glide. The service builds on both: the sound switch changes the volume of
// one voice, so the loop keeps its place while it is silent.
TEST(BackgroundLoop, IsAQuietRoundWithoutASeam) {
    const AudioClipLibrary& library = AudioClipLibrary::BuiltIn();
    const AudioClip& loop = library.BackgroundLoop();
    EXPECT_EQ(library.Find(loop.name), nullptr) << "not one of the cues";
    const double seconds = static_cast<double>(loop.samples.size()) / loop.sampleRate;
    EXPECT_GT(seconds, 5.0);
    EXPECT_LT(seconds, 30.0);
    float peak = 0.0f, step = 0.0f;
    double sum = 0.0;
    for (std::size_t i = 0; i < loop.samples.size(); ++i) {
        peak = std::max(peak, std::fabs(loop.samples[i]));
        sum += static_cast<double>(loop.samples[i]) * loop.samples[i];
        // The modulo closes the circle: with 3 samples, index 2 is followed by (2 + 1) % 3 = 0, so
        // the seam is measured like any other step.
        const float next = loop.samples[(i + 1) % loop.samples.size()];  // the last one runs on into the first
        step = std::max(step, std::fabs(next - loop.samples[i]));
    }
    // A peak of 0.5 leaves half of the range for cues added on top before the mix clamps.
    EXPECT_LE(peak, 0.5f);
    EXPECT_GT(std::sqrt(sum / static_cast<double>(loop.samples.size())), 0.02) << "audible";
    EXPECT_LT(step, 0.1f) << "no jump anywhere, the seam included";
}

TEST(BackgroundLoop, ALoopingVoicePlaysOnPastItsEndAndGlidesToANewVolume) {
    // Every sample is set to 0.5, so changes in the output come from the voices and their volumes.
    // At 1000 samples a second, in clip and mixer alike, one frame is one sample and one
    // millisecond.
    AudioClip ramp{"ramp", 1000, std::vector<float>(100)};
    for (std::size_t i = 0; i < ramp.samples.size(); ++i) ramp.samples[i] = 0.5f;
    AudioMixer mixer(1000);
    const engine::VoiceId looped = mixer.Start(ramp, 1.0f, true);
    mixer.Start(ramp, 1.0f, false);
    // 250 frames are two and a half rounds of the 100 samples. Frame 50 has both voices, 0.5 + 0.5
    // = 1; frame 150 has only the loop, at sample 50 of its second round.
    std::vector<float> out(250);
    mixer.Mix(out.data(), 250, 1);
    EXPECT_EQ(mixer.ActiveVoiceCount(), 1) << "the one-shot ended, the loop did not";
    EXPECT_NEAR(out[50], 1.0f, 1e-6f);
    EXPECT_NEAR(out[150], 0.5f, 1e-6f) << "the loop alone, its second round";

    mixer.SetVolume(looped, 0.0f);
    // The glide length in frames at this mixer's rate. It has to stay at 98 or below, because
    // frame glide + 1 is read from a buffer of 100.
    const int glide = static_cast<int>(AudioMixer::kGlideSeconds * 1000.0);
    std::vector<float> faded(100);
    mixer.Mix(faded.data(), 100, 1);
    // The volume may only fall or hold from frame to frame; the small allowance is for float
    // rounding.
    for (int i = 1; i < 100; ++i) EXPECT_LE(faded[static_cast<std::size_t>(i)], faded[static_cast<std::size_t>(i - 1)] + 1e-6f);
    EXPECT_GT(faded[0], 0.4f) << "it does not drop at once";
    EXPECT_NEAR(faded[static_cast<std::size_t>(glide + 1)], 0.0f, 1e-6f);
    EXPECT_EQ(mixer.ActiveVoiceCount(), 1) << "silent but still in time";
}

TEST(BackgroundLoop, TheServiceKeepsOneLoopVoiceThatTheSoundSwitchTurnsDown) {
    auto prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{std::filesystem::temp_directory_path() / "sushiya-audio-test-none", *prefs};
    engine::AudioService& audio = runtime.Service<engine::AudioService>();
    engine::AudioRecorder* log = audio.Recorder();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->TotalPlays(), 0u) << "nothing plays until asked";

    // Each state is also repeated, to show that asking again for the same one starts no further
    // voice.
    struct Step {
        bool on;
        float heard;
    } steps[] = {{true, 0.2f}, {true, 0.2f}, {false, 0.0f}, {false, 0.0f}, {true, 0.2f}};
    for (const Step& s : steps) {
        audio.SetBackgroundLoop(s.on, 0.2f);
        // Fatal, because the lines after it read the first play.
        ASSERT_EQ(log->TotalPlays(), 1u) << "one voice, turned up and down";
        EXPECT_TRUE(log->Plays().front().loop);
        EXPECT_FLOAT_EQ(log->VolumeOf(log->Plays().front().voice), s.heard);
    }

    // A new device (the window opening one) gets its own loop voice.
    audio.SetBackend(std::make_unique<engine::AudioRecorder>());
    audio.SetBackgroundLoop(false, 0.2f);
    ASSERT_EQ(audio.Recorder()->TotalPlays(), 1u);
    EXPECT_FLOAT_EQ(audio.Recorder()->Plays().front().volume, 0.0f) << "sound off: it starts silent";
}

}  // namespace
