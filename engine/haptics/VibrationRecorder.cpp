/*
 * Logs pulses instead of playing them, stamped with the runtime's frame count.
 */
#include "engine/haptics/VibrationRecorder.h"

#include "engine/scene/Runtime.h"

namespace engine {

VibrationRecorder::VibrationRecorder(const Runtime* runtime) : runtime(runtime) { pulses.reserve(kDefaultRecords); }

void VibrationRecorder::Vibrate(std::int64_t milliseconds) {
    ++totalPulses;
    // With maxRecords at 2, a third pulse raises totalPulses to 3 but leaves the log at two
    // entries.
    if (pulses.size() < maxRecords) pulses.push_back({milliseconds, runtime ? runtime->FrameCount() : 0});
}

std::vector<std::int64_t> VibrationRecorder::Durations() const {
    std::vector<std::int64_t> out;
    out.reserve(pulses.size());
    for (const VibrationRecord& p : pulses) out.push_back(p.milliseconds);
    return out;
}

void VibrationRecorder::Clear() {
    pulses.clear();
    totalPulses = 0;
}

}  // namespace engine
