#pragma once
// The silent audio backend of headless runs and tests: it plays nothing and
// logs every play (clip, volume, source, scene time and frame), so a test can
// check that a cue sounded, how often and when. The log keeps the first
// `maxRecords` plays and counts the rest: its room is taken at the start, so a
// headless run of any length keeps the same memory (a larger log filled for
// hours and read as a leak).

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

struct AudioRecord {
    const AudioClip* clip = nullptr;
    float volume = 1.0f;
    ObjectId source;
    double time = 0.0;
    std::uint64_t frame = 0;
    VoiceId voice = 0;
    bool loop = false;
    /// The clip's name; valid while the clip lives.
    std::string_view ClipName() const;
};

class AudioRecorder : public AudioBackend {
public:
    AudioRecorder();

    VoiceId Play(const AudioPlay& play) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;
    std::string_view Name() const override { return "recorder"; }
    /// The volume a voice was last set to (by its play or SetVolume), or -1 when unknown.
    float VolumeOf(VoiceId voice) const;

    /// Plays so far, oldest first (at most maxRecords of them).
    const std::vector<AudioRecord>& Plays() const { return plays; }
    /// Plays of one clip among the kept records.
    std::size_t CountOf(std::string_view clipName) const;
    /// Every play, kept or not.
    std::uint64_t TotalPlays() const { return totalPlays; }
    /// Voices stopped early (by Stop, a disabled or destroyed source, a restarting Play).
    std::uint64_t StopCount() const { return stops; }
    void Clear();

    /// Records kept before the log only counts (a test may raise it).
    static constexpr std::size_t kDefaultRecords = 4096;
    std::size_t maxRecords = kDefaultRecords;

private:
    std::vector<AudioRecord> plays;
    std::uint64_t totalPlays = 0;
    std::uint64_t stops = 0;
    VoiceId nextVoice = 1;
};

}  // namespace engine
