#pragma once
// The vibrator of headless runs and tests: it shakes nothing and logs each
// pulse with the run's frame, so a test can check how long and when the game
// vibrated. The log keeps the first `maxRecords` pulses and counts the rest;
// its room is taken at the start, so a long headless run does not grow.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/haptics/Vibrator.h"

namespace engine {

class Runtime;

struct VibrationRecord {
    std::int64_t milliseconds = 0;
    std::uint64_t frame = 0;  ///< the runtime's frame count, 0 without a runtime
};

class VibrationRecorder : public Vibrator {
public:
    /// `runtime` (may be null) stamps each pulse with its frame; it must outlive the recorder.
    explicit VibrationRecorder(const Runtime* runtime = nullptr);

    void Vibrate(std::int64_t milliseconds) override;
    /// What the recorder claims; true unless a test says otherwise.
    bool HasVibrator() override { return hasVibrator; }

    const std::vector<VibrationRecord>& Pulses() const { return pulses; }
    /// The logged durations alone, oldest first.
    std::vector<std::int64_t> Durations() const;
    /// Every pulse, kept or not.
    std::uint64_t TotalPulses() const { return totalPulses; }
    void Clear();

    bool hasVibrator = true;
    static constexpr std::size_t kDefaultRecords = 4096;
    std::size_t maxRecords = kDefaultRecords;

private:
    const Runtime* runtime;
    std::vector<VibrationRecord> pulses;
    std::uint64_t totalPulses = 0;
};

}  // namespace engine
