#pragma once
// A component that plays clips through the run's AudioService:
//
//   {"type": "AudioSource", "clip": "splash", "volume": 0.8, "playOnAwake": true}
//   source.PlayOneShot(optionManager.ac_shiqu);   // a cue on a shared source
//
// Every play sounds the clip once from its start; one-shots overlap freely,
// Play restarts the source's own clip. A muted, disabled or inactive source
// plays nothing (and logs nothing in the recorder); disabling or destroying it
// stops what it was playing. playOnAwake plays `clip` when the source first
// runs (its Start, before its first frame), so a source switched off in the
// frame it was created stays silent. In a scene without a runtime (bare test
// scenes) there is no audio service and nothing plays.

#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioService;

class AudioSource : public Component {
public:
    /// The source's clip (content field "clip": a built-in clip name), or null.
    const AudioClip* clip = nullptr;
    /// 0..1 (content field "volume").
    float volume = 1.0f;
    /// While true nothing starts (content field "mute"); voices already playing finish.
    bool mute = false;
    /// Play `clip` when the source starts (content field "playOnAwake").
    bool playOnAwake = true;

    /// Plays `clip` from its start, stopping this source's previous Play (not its one-shots).
    void Play();
    /// Plays `clip` once, overlapping whatever this source plays.
    void PlayOneShot() { PlayOneShot(clip, 1.0f); }
    /// Plays another clip once at volume × `volumeScale`; a null clip plays nothing.
    void PlayOneShot(const AudioClip* oneShot, float volumeScale = 1.0f);
    /// Stops every voice this source started.
    void Stop();
    /// True while a voice of this source should still be sounding (by scene time).
    bool IsPlaying() const;

    /// Makes the run's audio service now, at load, rather than at the first play.
    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Playing {
        VoiceId voice;
        double endTime;  ///< scene time the clip ends
    };
    VoiceId StartVoice(const AudioClip* played, float playVolume);
    AudioService* Service() const;
    void Forget();
    std::vector<Playing> playing;
    VoiceId mainVoice = 0;
};

}  // namespace engine
