/*
 * Synthesises the game's sounds in memory and serves them by name. A `Synth` starts as a silent
 * buffer, each `Add` mixes a tone or a noise burst into it, and `Finish` sets the loudness and
 * moves the samples into an `AudioClip`. `MakeCues` and `MakeBackgroundLoop` are the recipes built
 * on this, and both run when the library is constructed. `BuiltIn` holds one shared library, whose
 * cues `Find` searches; the background loop is a separate member that the search does not cover.
 */
#include "engine/audio/AudioClipLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = AudioClipLibrary::kSampleRate;

enum class Wave { Sine, Square, Triangle };

/// A tone: a frequency glide from `startHz` to `endHz` under an attack and an
/// exponential decay (`decay` seconds to fall to about a third).
struct Tone {
    // `at` and `length` are in seconds from the start of the clip. Recipes name only the fields
    // they change, and must do so in declaration order, as designated initializers require.
    double at = 0.0, length = 0.1;
    double startHz = 440.0, endHz = 440.0;
    double amplitude = 0.5;
    Wave wave = Wave::Sine;
    // Zero switches either stage off: no attack starts at full level, and no decay holds the level
    // until the closing ramp.
    double attack = 0.004, decay = 0.05;
    double vibratoHz = 0.0, vibratoDepth = 0.0;  ///< depth as a fraction of the frequency
};

/// A noise burst through a one-pole filter: `lowpass` in 0..1 (1 = unfiltered),
/// `highpass` subtracts the smoothed part to keep only the hiss.
struct Noise {
    double at = 0.0, length = 0.05;
    double amplitude = 0.5;
    double lowpass = 1.0;
    bool highpass = false;
    double attack = 0.001, decay = 0.02;
    std::uint32_t seed = 1;
};

class Synth {
public:
    // The buffer's length is fixed here and `Add` does not extend it, so a recipe has to allow for
    // its latest segment: `at` + `length` beyond `seconds` is cut off.
    explicit Synth(double seconds) : out(static_cast<std::size_t>(seconds * kRate), 0.0f) {}

    Synth& Add(const Tone& t) {
        double phase = 0.0;
        const auto first = static_cast<std::size_t>(t.at * kRate);
        const auto count = static_cast<std::size_t>(t.length * kRate);
        // The second test drops samples that would fall past the end of the buffer.
        for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
            const double time = static_cast<double>(i) / kRate;
            const double u = time / t.length;
            // A straight-line glide: from 520 to 250 Hz, the halfway point is at 385 Hz.
            double hz = t.startHz + (t.endHz - t.startHz) * u;
            // Vibrato scales with the current pitch: a depth of 0.03 at 1200 Hz swings by 36 Hz
            // either way.
            if (t.vibratoHz > 0.0) hz *= 1.0 + t.vibratoDepth * std::sin(2.0 * kPi * t.vibratoHz * time);
            // Phase is accumulated sample by sample because the frequency changes along the way.
            // Computing it as frequency times time would bend the pitch of a glide away from the
            // intended line.
            phase += 2.0 * kPi * hz / kRate;
            double s = 0.0;
            switch (t.wave) {
                case Wave::Sine: s = std::sin(phase); break;
                // A square sits at its full level all the time, so 0.6 gives it an RMS of 0.6,
                // near the sine's 0.71 at the same amplitude.
                case Wave::Square: s = std::sin(phase) >= 0.0 ? 0.6 : -0.6; break;
                // asin(sin(x)) folds the growing phase into a zigzag between -pi/2 and pi/2, and
                // 2/pi scales that to -1..1.
                case Wave::Triangle: s = 2.0 / kPi * std::asin(std::sin(phase)); break;
            }
            // Adds to what is there, so overlapping segments mix. Sums may pass 1 here, as
            // `Finish` rescales the whole clip.
            out[first + i] += static_cast<float>(s * t.amplitude * Envelope(time, t.length, t.attack, t.decay));
        }
        return *this;
    }

    Synth& Add(const Noise& n) {
        // Zero would stay zero through every xorshift step and give a constant instead of noise,
        // so it is replaced by 1.
        std::uint32_t state = n.seed ? n.seed : 1u;
        double smooth = 0.0;
        const auto first = static_cast<std::size_t>(n.at * kRate);
        const auto count = static_cast<std::size_t>(n.length * kRate);
        for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
            // xorshift32: a fixed, cheap noise that never touches the game's random source.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Maps the 32-bit state onto -1..1: 2147483648 becomes 0 and the largest value comes
            // just below 1.
            const double white = static_cast<double>(state) / 2147483648.0 - 1.0;
            // Moves the smoothed value a fraction of the way towards the new sample. With
            // `lowpass` 0.08, a jump from 0 to 1 gives 0.08, then 0.1536, so fast changes are
            // damped.
            smooth += n.lowpass * (white - smooth);
            const double s = n.highpass ? white - smooth : smooth;
            const double time = static_cast<double>(i) / kRate;
            out[first + i] += static_cast<float>(s * n.amplitude * Envelope(time, n.length, n.attack, n.decay));
        }
        return *this;
    }

    /// Makes the sound a loop of `seconds`: whatever rings on past the end is folded
    /// back onto the start, so the seam is as smooth as the middle.
    Synth& FoldInto(double seconds) {
        // `seconds` must cover at least one sample, because the index below is taken modulo `n`.
        // In a 12 s buffer folded to 10 s, the sample at 10.5 s is added to the one at 0.5 s. Call
        // this before `Finish`, which empties the buffer and has to measure the peaks after
        // folding.
        const auto n = static_cast<std::size_t>(seconds * kRate);
        for (std::size_t i = n; i < out.size(); ++i) out[i % n] += out[i];
        out.resize(n);
        return *this;
    }

    /// Scales to `peak` and fades the ends over 2 ms so no clip starts or stops with a click.
    AudioClip Finish(std::string name, float peak) {
        float loudest = 0.0f;
        for (float s : out) loudest = std::max(loudest, std::fabs(s));
        // Makes the loudest sample hit `peak`: a maximum of 1.4 with a peak of 0.7 halves
        // everything. The amplitudes in a recipe therefore set only the balance between its
        // segments. A silent buffer gets 0, avoiding a division by zero.
        const float scale = loudest > 0.0f ? peak / loudest : 0.0f;
        // A 500th of a second, but at most half the clip, so that the two fades never overlap in a
        // very short sound. If this comes to 0, neither fade branch runs and nothing is divided by
        // it.
        const std::size_t fade = std::min<std::size_t>(out.size() / 2, kRate / 500);
        for (std::size_t i = 0; i < out.size(); ++i) {
            float g = scale;
            if (i < fade) g *= static_cast<float>(i) / static_cast<float>(fade);
            const std::size_t fromEnd = out.size() - 1 - i;
            if (fromEnd < fade) g *= static_cast<float>(fromEnd) / static_cast<float>(fade);
            out[i] *= g;
        }
        // The samples are moved out, so a `Synth` is used up after this call.
        return AudioClip{std::move(name), kRate, std::move(out)};
    }

private:
    // Level of a segment at `time` seconds from its own start, as the product of a linear attack,
    // an exponential decay and a closing ramp. With a decay of 0.05, the fall factor at 0.05 s is
    // about 0.37.
    static double Envelope(double time, double length, double attack, double decay) {
        const double rise = attack > 0.0 ? std::min(1.0, time / attack) : 1.0;
        const double fall = decay > 0.0 ? std::exp(-time / decay) : 1.0;
        // Always reach zero at the end of the segment.
        const double tail = std::clamp((length - time) / 0.003, 0.0, 1.0);
        // The tail brings the last 3 ms down in a straight line: in a 0.1 s segment it is 0.5 at
        // 0.0985 s. This ends even a segment without decay at zero.
        return rise * fall * tail;
    }
    std::vector<float> out;
};

// Builds every named cue. The names passed to `Finish` are what content refers to, so renaming one
// breaks the content that uses it.
std::vector<AudioClip> MakeCues() {
    std::vector<AudioClip> cues;

    cues.push_back(Synth(0.045)
                       .Add(Tone{.length = 0.03, .startHz = 1800, .endHz = 1500, .amplitude = 0.5,
                                 .wave = Wave::Square, .attack = 0.001, .decay = 0.008})
                       .Add(Noise{.length = 0.01, .amplitude = 0.3, .highpass = true, .decay = 0.003, .seed = 11})
                       .Finish("click", 0.6f));

    cues.push_back(Synth(0.17)
                       .Add(Tone{.length = 0.16, .startHz = 520, .endHz = 250, .amplitude = 0.7,
                                 .wave = Wave::Triangle, .decay = 0.07})
                       .Finish("hold", 0.6f));

    // The second note starts at 0.08 s while the first still rings until 0.14 s. The quiet 3136 Hz
    // tone is its octave, and the last segment ends at 0.33 s, inside the buffer.
    cues.push_back(Synth(0.34)
                       .Add(Tone{.length = 0.14, .startHz = 1046.5, .endHz = 1046.5, .amplitude = 0.5, .decay = 0.06})
                       .Add(Tone{.at = 0.08, .length = 0.25, .startHz = 1568, .endHz = 1568, .amplitude = 0.5,
                                 .decay = 0.09})
                       .Add(Tone{.at = 0.08, .length = 0.2, .startHz = 3136, .endHz = 3136, .amplitude = 0.12,
                                 .decay = 0.05})
                       .Finish("success", 0.7f));

    // Two separate falling notes: the first ends at 0.15 s and the second begins at 0.16 s.
    cues.push_back(Synth(0.37)
                       .Add(Tone{.length = 0.15, .startHz = 392, .endHz = 380, .amplitude = 0.5,
                                 .wave = Wave::Triangle, .decay = 0.2})
                       .Add(Tone{.at = 0.16, .length = 0.2, .startHz = 294, .endHz = 262, .amplitude = 0.5,
                                 .wave = Wave::Triangle, .decay = 0.15})
                       .Finish("failed", 0.6f));

    cues.push_back(Synth(0.16)
                       .Add(Noise{.length = 0.12, .amplitude = 0.6, .lowpass = 0.08, .decay = 0.04, .seed = 23})
                       .Add(Tone{.length = 0.12, .startHz = 160, .endHz = 90, .amplitude = 0.6, .decay = 0.05})
                       .Finish("package", 0.7f));

    cues.push_back(Synth(0.1)
                       .Add(Tone{.length = 0.08, .startHz = 220, .endHz = 120, .amplitude = 0.7, .decay = 0.03})
                       .Add(Noise{.length = 0.02, .amplitude = 0.3, .highpass = true, .decay = 0.006, .seed = 37})
                       .Finish("packagept", 0.7f));

    cues.push_back(Synth(0.36)
                       .Add(Tone{.length = 0.2, .startHz = 1975.5, .endHz = 1975.5, .amplitude = 0.4, .decay = 0.05})
                       .Add(Tone{.at = 0.06, .length = 0.29, .startHz = 2637, .endHz = 2637, .amplitude = 0.45,
                                 .decay = 0.08})
                       .Add(Noise{.length = 0.008, .amplitude = 0.2, .highpass = true, .decay = 0.003, .seed = 41})
                       .Finish("money", 0.6f));

    cues.push_back(Synth(0.1)
                       .Add(Tone{.length = 0.09, .startHz = 480, .endHz = 960, .amplitude = 0.6,
                                 .wave = Wave::Triangle, .decay = 0.06})
                       .Finish("shiqu", 0.6f));

    cues.push_back(Synth(0.11)
                       .Add(Tone{.length = 0.09, .startHz = 760, .endHz = 380, .amplitude = 0.6, .decay = 0.05})
                       .Add(Noise{.length = 0.05, .amplitude = 0.4, .lowpass = 0.05, .decay = 0.015, .seed = 53})
                       .Finish("fangzhi", 0.6f));

    // Four rising notes start 0.08 s apart and last 0.2 s each, so neighbours overlap. The last
    // one ends at 0.44 s.
    Synth unlock(0.52);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i)
        unlock.Add(Tone{.at = 0.08 * i, .length = 0.2, .startHz = notes[i], .endHz = notes[i], .amplitude = 0.4,
                        .wave = Wave::Triangle, .decay = 0.08});
    cues.push_back(unlock.Finish("unlock", 0.7f));

    // The decay of 0.5 s is longer than the glide itself, so the sweep is still at about 55% when
    // the closing ramp ends it. The final note enters 0.02 s before that.
    cues.push_back(Synth(0.46)
                       .Add(Tone{.length = 0.3, .startHz = 300, .endHz = 1200, .amplitude = 0.35,
                                 .wave = Wave::Square, .attack = 0.01, .decay = 0.5, .vibratoHz = 18,
                                 .vibratoDepth = 0.03})
                       .Add(Tone{.at = 0.28, .length = 0.17, .startHz = 1200, .endHz = 1200, .amplitude = 0.5,
                                 .decay = 0.06})
                       .Finish("upgrade", 0.6f));

    cues.push_back(Synth(0.07)
                       .Add(Noise{.length = 0.05, .amplitude = 0.6, .lowpass = 0.3, .highpass = true, .decay = 0.012,
                                  .seed = 67})
                       .Add(Tone{.length = 0.045, .startHz = 180, .endHz = 140, .amplitude = 0.6, .decay = 0.015})
                       .Finish("cut", 0.7f));

    cues.push_back(Synth(0.28)
                       .Add(Noise{.length = 0.27, .amplitude = 0.6, .lowpass = 0.15, .attack = 0.01, .decay = 0.08,
                                  .seed = 71})
                       .Add(Tone{.at = 0.02, .length = 0.1, .startHz = 600, .endHz = 1100, .amplitude = 0.15,
                                 .decay = 0.04})
                       .Finish("splash", 0.6f));

    // Three bursts of 0.045 s start every 0.07 s, leaving short gaps. Seeds 83 to 85 keep them
    // from being identical copies.
    Synth eat(0.2);
    for (int i = 0; i < 3; ++i)
        eat.Add(Noise{.at = 0.07 * i, .length = 0.045, .amplitude = 0.6, .lowpass = 0.4, .highpass = true,
                      .decay = 0.012, .seed = 83u + static_cast<std::uint32_t>(i)});
    cues.push_back(eat.Finish("eat", 0.6f));

    // With no decay, the two low tones swell for 0.25 s and then hold. The 880 Hz note comes in at
    // 0.45 s, before they end at 0.55 s.
    cues.push_back(Synth(0.8)
                       .Add(Tone{.length = 0.55, .startHz = 110, .endHz = 110, .amplitude = 0.4, .attack = 0.25,
                                 .decay = 0.0})
                       .Add(Tone{.length = 0.55, .startHz = 165, .endHz = 165, .amplitude = 0.2, .attack = 0.25,
                                 .decay = 0.0})
                       .Add(Tone{.at = 0.45, .length = 0.34, .startHz = 880, .endHz = 880, .amplitude = 0.5,
                                 .decay = 0.12})
                       .Finish("lift", 0.6f));

    cues.push_back(Synth(0.27)
                       .Add(Tone{.length = 0.1, .startHz = 140, .endHz = 140, .amplitude = 0.5, .wave = Wave::Square,
                                 .decay = 0.0})
                       .Add(Tone{.at = 0.15, .length = 0.1, .startHz = 140, .endHz = 140, .amplitude = 0.5,
                                 .wave = Wave::Square, .decay = 0.0})
                       .Finish("error", 0.5f));
    return cues;
}

// Four bars of soft plucks on a Japanese pentatonic over a slow bass, and a light
// shaker on the off-beats: 96 beats a minute, ten seconds a round.
AudioClip MakeBackgroundLoop() {
    // One beat is 0.625 s, so 16 beats make exactly 10 s.
    constexpr double kBeat = 60.0 / 96.0;
    constexpr int kBeats = 16;
    // The extra 2 s are room for notes that ring past the loop's end. As arranged, the last bass
    // note starts at 8.75 s and stops right at 10 s.
    Synth loop(kBeat * kBeats + 2.0);
    // Melody entries index this table, so they must be -1 or 0 to 6.
    const double scale[] = {293.66, 329.63, 392.0, 440.0, 493.88, 587.33, 659.25};
    // Scale steps by eighth note; -1 rests.
    const int melody[kBeats * 2] = {0, -1, 2, 3, 4, -1, 3, 2,  1, -1, 2, -1, 3, 5, 4, -1,
                                    3, -1, 4, 5, 6, -1, 5, 3,  2, -1, 1, 2,  0, -1, -1, -1};
    for (int i = 0; i < kBeats * 2; ++i) {
        if (melody[i] < 0) continue;
        const double hz = scale[melody[i]];
        // Half a beat per step: step 2 starts at 0.625 s. A note lasts 0.9 s, so it rings on under
        // the following ones.
        const double at = kBeat * 0.5 * i;
        loop.Add(Tone{.at = at, .length = 0.9, .startHz = hz, .endHz = hz, .amplitude = 0.32, .wave = Wave::Triangle,
                      .attack = 0.006, .decay = 0.28});
        // A faint octave above each note that dies away sooner, which brightens only the start of
        // the pluck.
        loop.Add(Tone{.at = at, .length = 0.4, .startHz = hz * 2, .endHz = hz * 2, .amplitude = 0.06, .attack = 0.004,
                      .decay = 0.1});
    }
    // One pitch per bar, struck twice, two beats apart: the second strike of bar 1 (counting from
    // 0) falls at 0.625 * 6 = 3.75 s. The first strike is the louder one.
    const double bass[4] = {146.83, 98.0, 110.0, 146.83};
    for (int bar = 0; bar < 4; ++bar)
        for (int half = 0; half < 2; ++half)
            loop.Add(Tone{.at = kBeat * (4 * bar + 2 * half), .length = kBeat * 2, .startHz = bass[bar],
                          .endHz = bass[bar], .amplitude = half ? 0.18 : 0.26, .attack = 0.02, .decay = 0.6});
    // Each hit falls half a beat after its beat, the first at 0.3125 s, with its own seed so that
    // the noise differs from hit to hit.
    for (int beat = 0; beat < kBeats; ++beat)
        loop.Add(Noise{.at = kBeat * (beat + 0.5), .length = 0.06, .amplitude = 0.05, .lowpass = 0.5, .highpass = true,
                       .decay = 0.015, .seed = 101u + static_cast<std::uint32_t>(beat)});
    return loop.FoldInto(kBeat * kBeats).Finish("background", 0.45f);
}

}  // namespace

AudioClipLibrary::AudioClipLibrary() : clips(MakeCues()), background(MakeBackgroundLoop()) {}

// Built on the first call, which bears the whole cost of synthesis; later calls return the same
// object. C++ makes this initialisation happen once even if several threads arrive together.
const AudioClipLibrary& AudioClipLibrary::BuiltIn() {
    static const AudioClipLibrary library;
    return library;
}

// The result points into the library's own vector, so it stays valid only as long as the library
// lives and that vector is unchanged. An unknown name gives null.
const AudioClip* AudioClipLibrary::Find(std::string_view name) const {
    for (const AudioClip& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

// Lists the same cues that `Find` can return, in build order, for use in error messages.
std::string AudioClipLibrary::NameList() const {
    std::string list;
    for (const AudioClip& c : clips) list += (list.empty() ? "" : ", ") + c.name;
    return list;
}

}  // namespace engine
