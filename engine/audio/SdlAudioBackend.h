#pragma once
// Sound through SDL's audio device: a callback on SDL's audio thread mixes
// the playing voices (AudioMixer) under the device lock. The device is SDL's
// default output, opened as float samples at 44.1 kHz when it takes them;
// otherwise at its own rate and channel count, which the mixer follows.
// SDL picks the driver and honours SDL_AUDIODRIVER ("dummy" for a silent
// device in tests, "pulseaudio", "alsa", ...). Window mode only: the
// front-end decides, headless runs keep the silent recorder.

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioBackend.h"

namespace engine {

class SdlAudioBackend : public AudioBackend {
public:
    /// Opens the default output device; nullptr when SDL has none, with the
    /// reason in `error`. Initialises SDL's audio subsystem (reference-counted).
    static std::unique_ptr<SdlAudioBackend> Open(std::string& error);
    /// Closes the device (waits for the callback to return) and releases SDL audio.
    ~SdlAudioBackend() override;

    VoiceId Play(const AudioPlay& play) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    std::string_view Name() const override { return name; }

    /// Rate and channel count SDL gave.
    int OutputRate() const;
    int Channels() const { return channels; }
    /// Voices still sounding (locks the device briefly).
    int ActiveVoiceCount() const;

private:
    struct Device;
    SdlAudioBackend();
    std::unique_ptr<Device> device;
    int channels = 1;
    std::string name;
};

}  // namespace engine
