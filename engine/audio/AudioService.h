#pragma once
// The run's sound output, shared by every scene of the run:
//
//   auto& audio = runtime.Service<AudioService>();   // silent recorder at first
//   audio.OpenDevice();                               // window mode: SDL sound
//   if (auto* log = audio.Recorder()) log->CountOf("shiqu");
//
// It starts with the silent AudioRecorder, so headless runs and tests need no
// device and can read what played. The front-end calls OpenDevice; when no
// sound device can be opened, one message says why and the run goes on with
// the recorder. Made at start, it also synthesises the built-in clips, so no
// frame pays for that.

#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/scene/Runtime.h"

namespace engine {

class AudioService : public RuntimeService {
public:
    explicit AudioService(Runtime& runtime);
    ~AudioService() override;

    /// Switches to SDL's sound device; false (one message on stderr for the
    /// run, the current backend kept) when there is none. Defined with the SDL
    /// backend (sushiya_engine_sdl), which only programs that open a window link.
    bool OpenDevice();
    /// Replaces the backend; voices of the old one stop.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& Backend() { return *backend; }
    /// The backend when it is the recorder, otherwise nullptr.
    AudioRecorder* Recorder();

    /// Plays `play.clip` once; returns the voice, 0 when there is no clip.
    VoiceId Play(const AudioPlay& play);
    /// Stops a voice early; voices of a replaced backend are ignored.
    void Stop(VoiceId voice);
    /// Changes a playing voice's volume (0..1); voices of a replaced backend are ignored.
    void SetVolume(VoiceId voice, float volume);

    /// The quiet background loop: starts it on the current backend when it is not
    /// playing there yet, at `volume` when `on`, else silent (so switching sound back
    /// on resumes it in time). Call every frame; cheap when nothing changes.
    void SetBackgroundLoop(bool on, float volume);
    /// The loop's voice on the current backend (0: not started).
    VoiceId BackgroundVoice() const { return backgroundVoice; }

private:
    std::unique_ptr<AudioBackend> backend;
    VoiceId generation = 1;
    bool reportedNoDevice = false;
    VoiceId backgroundVoice = 0;
    float backgroundVolume = -1.0f;
};

}  // namespace engine
