/*
 * Stands in for a sound device by logging plays in memory. Each play gets a rising voice id and
 * counts in the total, but leaves a record only while the log has room.
 */
#include "engine/audio/AudioRecorder.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"

namespace engine {

std::string_view AudioRecord::ClipName() const { return clip ? std::string_view(clip->name) : std::string_view(); }

AudioRecorder::AudioRecorder() { plays.reserve(kDefaultRecords); }

VoiceId AudioRecorder::Play(const AudioPlay& play) {
    const VoiceId voice = nextVoice++;
    ++totalPlays;
    if (plays.size() < maxRecords)
        plays.push_back({play.clip, play.volume, play.source, play.time, play.frame, voice, play.loop});
    return voice;
}

void AudioRecorder::Stop(VoiceId voice) {
    if (voice != 0) ++stops;
}

void AudioRecorder::SetVolume(VoiceId voice, float volume) {
    // A play beyond the limit has no record, so its volume change is dropped and VolumeOf answers
    // -1.
    for (AudioRecord& r : plays)
        if (r.voice == voice) r.volume = volume;
}

float AudioRecorder::VolumeOf(VoiceId voice) const {
    for (const AudioRecord& r : plays)
        if (r.voice == voice) return r.volume;
    return -1.0f;
}

std::size_t AudioRecorder::CountOf(std::string_view clipName) const {
    return static_cast<std::size_t>(
        std::count_if(plays.begin(), plays.end(), [&](const AudioRecord& r) { return r.ClipName() == clipName; }));
}

// Voice ids keep rising across a clear, so an id from before it cannot match a later record.
void AudioRecorder::Clear() {
    plays.clear();
    totalPlays = 0;
    stops = 0;
}

}  // namespace engine
