/*
 * Forwards pulses to one owned vibrator, which is never null: the constructor installs a recorder
 * and SetVibrator ignores null. Replacing it destroys the old one, along with its log.
 */
#include "engine/haptics/HapticsService.h"

namespace engine {

HapticsService::HapticsService(Runtime& runtime) : vibrator(std::make_unique<VibrationRecorder>(&runtime)) {}

void HapticsService::Vibrate(std::int64_t milliseconds) {
    if (milliseconds > 0) vibrator->Vibrate(milliseconds);
}

void HapticsService::SetVibrator(std::unique_ptr<Vibrator> replacement) {
    if (replacement) vibrator = std::move(replacement);
}

VibrationRecorder* HapticsService::Recorder() { return dynamic_cast<VibrationRecorder*>(vibrator.get()); }

}  // namespace engine
