/*
 * Passes plays, stops and volume changes to one replaceable backend and keeps the background loop
 * on it. The ids handed out carry the backend's generation in their high bits; later calls compare
 * it before passing on the low bits. Replacing the backend raises the generation, so older ids no
 * longer match.
 */
#include "engine/audio/AudioService.h"

#include <algorithm>

#include "engine/audio/AudioClipLibrary.h"

namespace engine {

AudioService::AudioService(Runtime& runtime) : backend(std::make_unique<AudioRecorder>()) {
    (void)runtime;
    AudioClipLibrary::BuiltIn();
}

AudioService::~AudioService() = default;

void AudioService::SetBackend(std::unique_ptr<AudioBackend> replacement) {
    // Null is refused because Play and Stop use the backend unchecked.
    if (!replacement) return;
    backend = std::move(replacement);
    ++generation;
    backgroundVoice = 0;  // it played on the old backend
}

AudioRecorder* AudioService::Recorder() { return dynamic_cast<AudioRecorder*>(backend.get()); }

// Voice ids carry the backend's generation: an id from a replaced backend
// must not stop an unrelated voice of the new one.
constexpr int kGenerationShift = 48;
constexpr VoiceId kBackendVoiceMask = (VoiceId{1} << kGenerationShift) - 1;

VoiceId AudioService::Play(const AudioPlay& play) {
    if (!play.clip || play.clip->samples.empty()) return 0;
    const VoiceId voice = backend->Play(play);
    // Generation 2 and backend voice 5 give 2 * 2^48 + 5. A backend's 0 stays 0, so callers can
    // still test for "no voice".
    return voice == 0 ? 0 : (generation << kGenerationShift) | (voice & kBackendVoiceMask);
}

void AudioService::Stop(VoiceId voice) {
    if (voice == 0 || (voice >> kGenerationShift) != generation) return;
    backend->Stop(voice & kBackendVoiceMask);
}

void AudioService::SetVolume(VoiceId voice, float volume) {
    if (voice == 0 || (voice >> kGenerationShift) != generation) return;
    backend->SetVolume(voice & kBackendVoiceMask, volume);
}

void AudioService::SetBackgroundLoop(bool on, float volume) {
    const float wanted = on ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (backgroundVoice == 0) {
        AudioPlay play;
        play.clip = &AudioClipLibrary::BuiltIn().BackgroundLoop();
        play.volume = wanted;
        play.loop = true;
        backgroundVoice = Play(play);
        backgroundVolume = wanted;
        return;
    }
    // With the volume unchanged, a per-frame call ends here and never reaches the backend, which
    // may have to take a lock.
    if (wanted == backgroundVolume) return;
    SetVolume(backgroundVoice, wanted);
    backgroundVolume = wanted;
}

}  // namespace engine
