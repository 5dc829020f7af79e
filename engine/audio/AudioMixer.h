#pragma once
// Sums the voices that are playing into an output buffer. Not thread-safe:
// the device backend calls it under the device lock. A fixed pool of voices,
// so mixing never allocates; a play beyond the pool takes the oldest voice.
// Clips at another sample rate than the output are resampled linearly.

#include <array>
#include <cstdint>

#include "engine/audio/AudioBackend.h"

namespace engine {

class AudioMixer {
public:
    static constexpr int kMaxVoices = 32;

    /// `outputRate`: samples per second of the buffers Mix fills.
    explicit AudioMixer(int outputRate);

    /// Starts `clip` at `volume` (clamped to 0..1), once or as a loop; returns its voice id.
    VoiceId Start(const AudioClip& clip, float volume, bool loop = false);
    void Stop(VoiceId voice);
    /// A voice's new volume, reached over kGlideSeconds.
    void SetVolume(VoiceId voice, float volume);
    static constexpr double kGlideSeconds = 0.03;
    void StopAll();
    /// Overwrites `frames` frames of `channels` interleaved floats with the
    /// mix (the same signal on every channel), clamped to -1..1.
    void Mix(float* out, int frames, int channels);
    int ActiveVoiceCount() const;
    int OutputRate() const { return outputRate; }

private:
    struct Voice {
        const AudioClip* clip = nullptr;  ///< null: free
        double position = 0.0;            ///< in clip samples
        double step = 1.0;                ///< clip samples per output sample
        float volume = 1.0f;
        float target = 1.0f;  ///< volume glides here
        bool loop = false;
        VoiceId id = 0;
    };
    std::array<Voice, kMaxVoices> voices{};
    int outputRate;
    VoiceId nextId = 1;
};

}  // namespace engine
