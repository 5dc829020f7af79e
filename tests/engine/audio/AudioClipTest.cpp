// The synthesised cues and the mixer that plays them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioClipLibrary.h"
#include "engine/audio/AudioMixer.h"

namespace {

using engine::AudioClip;
using engine::AudioClipLibrary;
using engine::AudioMixer;

// Checks the built-in cues for length, level and quiet ends, compares them pair by pair, and then
// drives a mixer by hand. The cue tests read the shared built-in library, and the table of names
// has to match it one for one, so a new cue needs a new entry here. The mixer tests start small
// ramps as voices, ask for a few frames and compare them with sums worked out beforehand. Mixing
// is also what carries a voice to its end, so the voice counts are read after the frames are
// taken.
const char* const kCues[] = {"click",  "hold",  "success", "failed",  "package", "packagept",
                             "money",  "shiqu", "fangzhi", "unlock",  "upgrade", "cut",
                             "splash", "eat",   "lift",    "error"};

// Root mean square level, summed in double so that many small squares do not lose precision. An
// empty clip gives 0 instead of dividing 0 by 0.
double Rms(const std::vector<float>& s) {
    double sum = 0.0;
    for (float v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(s.size()));
}

TEST(AudioClips, EveryCueIsShortAudibleAndClickFree) {
    const AudioClipLibrary& library = AudioClipLibrary::BuiltIn();
    for (const char* name : kCues) {
        const AudioClip* clip = library.Find(name);
        // Fatal on purpose: the checks after it dereference the clip.
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_EQ(clip->name, name);
        EXPECT_EQ(clip->sampleRate, AudioClipLibrary::kSampleRate) << name;
        EXPECT_GT(clip->Duration(), 0.02) << name;
        EXPECT_LT(clip->Duration(), 1.0) << name;
        EXPECT_GT(Rms(clip->samples), 0.03) << name << " is (nearly) silent";
        float peak = 0.0f;
        for (float v : clip->samples) peak = std::max(peak, std::fabs(v));
        // A peak above 1 would be flattened by the mixer's clamp even when the cue plays alone.
        EXPECT_LE(peak, 1.0f) << name;
        EXPECT_GT(peak, 0.3f) << name;
        EXPECT_LT(std::fabs(clip->samples.front()), 0.01f) << name << " starts with a click";
        EXPECT_LT(std::fabs(clip->samples.back()), 0.01f) << name << " ends with a click";
    }
    // Each listed name was found above, so equal counts mean the library holds no cue that this
    // test skips.
    EXPECT_EQ(library.Clips().size(), std::size(kCues)) << "the list above names every cue";
    EXPECT_EQ(library.Find("ac_click"), nullptr);
}

TEST(AudioClips, CuesSoundDifferentFromEachOther) {
    // Two cues are told apart when their lengths differ or their waveforms do
    // not line up (normalised correlation over the shorter one).
    const auto& clips = AudioClipLibrary::BuiltIn().Clips();
    for (std::size_t i = 0; i < clips.size(); ++i)
        for (std::size_t j = i + 1; j < clips.size(); ++j) {
            const auto& a = clips[i].samples;
            const auto& b = clips[j].samples;
            // Only the common prefix is compared, sample by sample from the start, with no attempt
            // to shift one cue against the other.
            const std::size_t n = std::min(a.size(), b.size());
            double ab = 0, aa = 0, bb = 0;
            for (std::size_t k = 0; k < n; ++k) {
                ab += static_cast<double>(a[k]) * b[k];
                aa += static_cast<double>(a[k]) * a[k];
                bb += static_cast<double>(b[k]) * b[k];
            }
            // Dividing by both energies takes loudness out: a cue and the same cue at half volume
            // still give 1. A prefix of pure silence gives 0 / 0, which is not below 0.8, so such
            // a pair passes only on length.
            const double correlation = ab / std::sqrt(aa * bb);
            // Integer arithmetic for "more than a tenth longer": with n = 1000 the longer cue
            // needs at least 1101 samples.
            const bool lengthsDiffer = std::max(a.size(), b.size()) > n * 11 / 10;
            EXPECT_TRUE(lengthsDiffer || correlation < 0.8)
                << clips[i].name << " and " << clips[j].name << " sound alike (correlation " << correlation << ")";
        }
}

AudioClip Ramp(int sampleRate, std::size_t count) {
    AudioClip clip{"ramp", sampleRate, {}};
    for (std::size_t i = 0; i < count; ++i) clip.samples.push_back(0.1f * static_cast<float>(i + 1));
    return clip;
}

TEST(AudioMixing, VoicesSumScaleClampAndEnd) {
    const AudioClip ramp = Ramp(48000, 4);  // 0.1 0.2 0.3 0.4
    // The expected values are sample × volume, added over the voices and then limited: the fourth
    // frame of three full voices is 3 × 0.4 = 1.2, which comes out as 1.
    struct Case {
        const char* name;
        std::vector<float> volumes;  // one voice each, started together
        int channels;
        std::vector<float> expected;  // first channel, 6 frames
    };
    const Case cases[] = {
        {"one voice at half volume", {0.5f}, 1, {0.05f, 0.1f, 0.15f, 0.2f, 0, 0}},
        {"two overlapping voices add", {1.0f, 1.0f}, 1, {0.2f, 0.4f, 0.6f, 0.8f, 0, 0}},
        {"three clamp at 1", {1.0f, 1.0f, 1.0f}, 1, {0.3f, 0.6f, 0.9f, 1.0f, 0, 0}},
        {"stereo gets the same signal", {1.0f}, 2, {0.1f, 0.2f, 0.3f, 0.4f, 0, 0}},
        {"volume above 1 is 1", {3.0f}, 1, {0.1f, 0.2f, 0.3f, 0.4f, 0, 0}},
    };
    for (const Case& c : cases) {
        // A fresh mixer for each case, so no voice carries over.
        AudioMixer mixer(48000);
        for (float v : c.volumes) {
            EXPECT_NE(mixer.Start(ramp, v), 0u);
        }
        // The filler is a value no mix can produce. It shows that Mix overwrites the buffer,
        // including frames 4 and 5 where the clip has already ended.
        std::vector<float> out(6 * c.channels, -7.0f);
        mixer.Mix(out.data(), 6, c.channels);
        for (int f = 0; f < 6; ++f) {
            EXPECT_NEAR(out[f * c.channels], c.expected[f], 1e-6) << c.name << " frame " << f;
            if (c.channels == 2) {
                EXPECT_EQ(out[f * 2 + 1], out[f * 2]) << c.name;
            }
        }
        EXPECT_EQ(mixer.ActiveVoiceCount(), 0) << c.name << ": voices end with their clip";
    }
}

TEST(AudioMixing, StopsResamplesAndReusesTheOldestVoice) {
    const AudioClip slow = Ramp(24000, 3);  // half the output rate: each sample lasts two frames
    AudioMixer mixer(48000);
    mixer.Start(slow, 1.0f);
    std::vector<float> out(6);
    mixer.Mix(out.data(), 6, 1);
    // The voice advances half a sample per frame and blends neighbours: frame 1 is at position
    // 0.5, giving (0.1 + 0.2) / 2 = 0.15. Frame 5 is at 2.5, past the last sample, and is silent.
    const std::vector<float> expected = {0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.0f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(out[i], expected[i], 1e-6) << "frame " << i;
    }

    const AudioClip lasting{"long", 48000, std::vector<float>(48000, 0.01f)};
    std::vector<engine::VoiceId> ids;
    for (int i = 0; i < AudioMixer::kMaxVoices; ++i) ids.push_back(mixer.Start(lasting, 1.0f));
    EXPECT_EQ(mixer.ActiveVoiceCount(), AudioMixer::kMaxVoices);
    // The sixth voice is stopped rather than the first, so that the oldest is still sounding when
    // the voices run out. This needs kMaxVoices to be above 5.
    mixer.Stop(ids[5]);
    EXPECT_EQ(mixer.ActiveVoiceCount(), AudioMixer::kMaxVoices - 1);
    mixer.Start(lasting, 1.0f);  // takes the free voice
    mixer.Start(lasting, 1.0f);  // none free: the oldest gives way
    EXPECT_EQ(mixer.ActiveVoiceCount(), AudioMixer::kMaxVoices);
    // The id of a voice that was taken over must match nothing; otherwise this would silence the
    // newer sound in its place.
    mixer.Stop(ids[0]);
    EXPECT_EQ(mixer.ActiveVoiceCount(), AudioMixer::kMaxVoices) << "the oldest voice was already taken over";
    mixer.Stop(ids[1]);
    EXPECT_EQ(mixer.ActiveVoiceCount(), AudioMixer::kMaxVoices - 1);
    mixer.StopAll();
    EXPECT_EQ(mixer.ActiveVoiceCount(), 0);
}

}  // namespace
