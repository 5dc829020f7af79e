/*
 * Sends short vibrations to the runtime's haptics service. HapTic checks the stored switch and
 * then goes through Vibrate, which checks duration and device; the Component overloads first find
 * the scene's runtime.
 */
#include "game/core/MultiHaptic.h"

#include "engine/haptics/HapticsService.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Component.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/core/SaveKeys.h"

namespace game {

void MultiHaptic::HapTic(engine::Runtime& runtime, int h) {
    // Read afresh each time: the options switch writes the store, nothing caches it.
    if (runtime.Prefs().GetInt(keys::kHaptic) == 0) return;
    // Widened before multiplying, so a large h cannot overflow int. An h of 2 gives 20 ms; zero or
    // less stops in Vibrate.
    Vibrate(runtime, static_cast<std::int64_t>(h) * kMillisecondsPerStrength);
}

void MultiHaptic::HapTic(const engine::Component& from, int h) {
    if (engine::Runtime* runtime = from.GetScene().GetRuntime()) HapTic(*runtime, h);
}

void MultiHaptic::Vibrate(engine::Runtime& runtime, std::int64_t milliseconds) {
    auto& haptics = runtime.Service<engine::HapticsService>();
    if (milliseconds <= 0 || !haptics.HasVibrator()) return;
    haptics.Vibrate(milliseconds);
}

void MultiHaptic::Vibrate(const engine::Component& from, std::int64_t milliseconds) {
    if (engine::Runtime* runtime = from.GetScene().GetRuntime()) Vibrate(*runtime, milliseconds);
}

}  // namespace game
