#pragma once
// Registers the audio component types with the global component registry:
// "AudioSource" (fields "clip", "volume", "mute", "playOnAwake"). Safe to
// call more than once.

namespace engine {

void RegisterAudioComponents();

}  // namespace engine
