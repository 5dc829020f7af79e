/*
 * Starts clips through the run's audio service and remembers the voices it started. Both kinds of
 * play go through StartVoice, which refuses when muted or inactive and notes the scene time at
 * which the clip ends. Whether a voice still sounds is judged from those times, without asking the
 * backend.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioService.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"

namespace engine {

AudioService* AudioSource::Service() const {
    Runtime* runtime = GetScene().GetRuntime();
    return runtime ? &runtime->Service<AudioService>() : nullptr;
}

void AudioSource::Forget() {
    // Voices that ended by themselves need no stop.
    const double now = GetScene().Time();
    playing.erase(std::remove_if(playing.begin(), playing.end(), [&](const Playing& p) { return p.endTime <= now; }),
                  playing.end());
}

VoiceId AudioSource::StartVoice(const AudioClip* played, float playVolume) {
    if (!played || mute || !IsActiveAndEnabled()) return 0;
    AudioService* service = Service();
    if (!service) return 0;
    Scene& scene = GetScene();
    AudioPlay request;
    request.clip = played;
    request.volume = std::clamp(playVolume, 0.0f, 1.0f);
    request.source = Id();
    request.time = scene.Time();
    request.frame = scene.FrameCount();
    const VoiceId voice = service->Play(request);
    if (voice != 0) {
        // Pruning at each new play keeps a source that only fires one-shots from growing its list
        // without end.
        Forget();
        // A clip of 0.5 s started at scene time 10 counts as ended from 10.5 on.
        playing.push_back({voice, scene.Time() + played->Duration()});
    }
    return voice;
}

void AudioSource::Play() {
    // StartVoice repeats these checks, but they must come first here: a refused play would
    // otherwise cut off the voice already sounding.
    if (!clip || mute || !IsActiveAndEnabled()) return;
    if (mainVoice != 0) {
        Forget();
        auto it = std::find_if(playing.begin(), playing.end(), [&](const Playing& p) { return p.voice == mainVoice; });
        if (it != playing.end()) {
            if (AudioService* service = Service()) service->Stop(mainVoice);
            playing.erase(it);
        }
    }
    mainVoice = StartVoice(clip, volume);
}

// The product is clamped in StartVoice: volume 0.8 with scale 1.5 plays at 1, not 1.2.
void AudioSource::PlayOneShot(const AudioClip* oneShot, float volumeScale) { StartVoice(oneShot, volume * volumeScale); }

void AudioSource::Stop() {
    Forget();
    if (!playing.empty())
        if (AudioService* service = Service())
            for (const Playing& p : playing) service->Stop(p.voice);
    playing.clear();
    mainVoice = 0;
}

bool AudioSource::IsPlaying() const {
    const double now = GetScene().Time();
    return std::any_of(playing.begin(), playing.end(), [&](const Playing& p) { return p.endTime > now; });
}

void AudioSource::Awake() { Service(); }

void AudioSource::Start() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }
// After a disable has stopped everything, this finds an empty list and does not touch the service.
void AudioSource::OnDestroy() { Stop(); }

}  // namespace engine
