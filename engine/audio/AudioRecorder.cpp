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
        plays.push_back({play.clip, play.volume, play.source, play.time, play.frame, voice});
    return voice;
}

void AudioRecorder::Stop(VoiceId voice) {
    if (voice != 0) ++stops;
}

std::size_t AudioRecorder::CountOf(std::string_view clipName) const {
    return static_cast<std::size_t>(
        std::count_if(plays.begin(), plays.end(), [&](const AudioRecord& r) { return r.ClipName() == clipName; }));
}

void AudioRecorder::Clear() {
    plays.clear();
    totalPlays = 0;
    stops = 0;
}

}  // namespace engine
