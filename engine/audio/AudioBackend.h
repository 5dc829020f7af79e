#pragma once
// Where the audio service sends its voices: a sound device (SdlAudioBackend)
// or the silent AudioRecorder of headless runs and tests. Backends are called
// from the main thread only; a device backend hands the voices to its own
// mixing thread.

#include <cstdint>
#include <string_view>

#include "engine/scene/Object.h"

namespace engine {

struct AudioClip;

/// Id of a playing voice; 0 is none.
using VoiceId = std::uint64_t;

/// One request to play a clip once.
struct AudioPlay {
    const AudioClip* clip = nullptr;  ///< must outlive the voice
    float volume = 1.0f;              ///< 0..1
    ObjectId source;                  ///< the AudioSource that asked, if any
    double time = 0.0;                ///< scene time of the request, seconds
    std::uint64_t frame = 0;          ///< scene frame of the request
    bool loop = false;                ///< over and over until stopped
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// Starts one voice; overlapping plays of the same clip are separate voices.
    virtual VoiceId Play(const AudioPlay& play) = 0;
    /// Stops a voice early; unknown or finished voices are ignored.
    virtual void Stop(VoiceId voice) = 0;
    /// Changes a playing voice's volume (0..1), gliding over a few milliseconds so it does not click.
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    /// For messages: "SDL audio (pulseaudio)", "recorder".
    virtual std::string_view Name() const = 0;
};

}  // namespace engine
