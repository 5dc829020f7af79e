// Vibration strengths and the switch that silences them.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/haptics/HapticsService.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "game/core/MultiHaptic.h"

namespace {

// Runs vibration requests against a recorder that stands where the machine's vibrator would be,
// and compares the pulse lengths. HapTic multiplies its strength by 10 ms and stays silent when
// the "Haptic" setting is 0 or missing, while Vibrate takes milliseconds and ignores the setting.
// Both do nothing without a vibrator. The second test starts from a component and reaches the
// vibrator through the run its scene belongs to.
TEST(MultiHaptic, VibratesTenMillisecondsPerStrengthUnlessSwitchedOff) {
    struct Case {
        const char* name;
        std::optional<int> haptic;  // "Haptic" in the store; nullopt = missing
        bool hasVibrator;
        int strength;                // HapTic(strength); 0 = call Vibrate(ms) instead
        std::int64_t milliseconds;   // for Vibrate
        std::vector<std::int64_t> pulses;
    };
    const Case cases[] = {
        {"tap", 1, true, 1, 0, {10}},
        {"lift, pad payment", 1, true, 2, 0, {20}},
        {"switched off", 0, true, 2, 0, {}},
        {"setting missing reads as off", std::nullopt, true, 1, 0, {}},
        {"any value but 0 is on", 3, true, 1, 0, {10}},
        {"direct vibration ignores the switch", 0, true, 0, 35, {35}},
        {"no vibrator on the machine", 1, false, 2, 0, {}},
        {"no vibrator, direct", 1, false, 0, 35, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store and runtime for each case keep settings and recorded pulses from leaking
        // into the next one.
        auto store = engine::PreferenceStore::InMemory();
        engine::Runtime runtime(SUSHIYA_CONTENT_DIR, *store, 1);
        // Stored after the runtime exists, so the setting has to be looked up when the vibration
        // is asked for, not when the run starts.
        if (c.haptic) store->SetInt("Haptic", *c.haptic);
        engine::VibrationRecorder& recorder = *runtime.Service<engine::HapticsService>().Recorder();
        recorder.hasVibrator = c.hasVibrator;
        // The strength also selects the entry point: 0 sends the case through Vibrate with its
        // milliseconds.
        if (c.strength > 0) {
            game::MultiHaptic::HapTic(runtime, c.strength);
        } else {
            game::MultiHaptic::Vibrate(runtime, c.milliseconds);
        }
        EXPECT_EQ(recorder.Durations(), c.pulses);
    }
}

TEST(MultiHaptic, ComponentsReachTheirRunsVibrator) {
    auto store = engine::PreferenceStore::InMemory();
    store->SetInt("Haptic", 1);
    engine::Runtime runtime(SUSHIYA_CONTENT_DIR, *store, 1);
    engine::Scene scene(&runtime);
    auto& caller = scene.CreateObject("pad").AddComponent<engine::Component>();
    game::MultiHaptic::HapTic(caller, 2);
    game::MultiHaptic::Vibrate(caller, 5);
    // Strength 2 gives 20 ms and the direct call its own 5 ms, recorded in the order of the calls.
    EXPECT_EQ(runtime.Service<engine::HapticsService>().Recorder()->Durations(), (std::vector<std::int64_t>{20, 5}));

    // A bare scene has no run and no vibrator: nothing happens, nothing breaks.
    engine::Scene bare;
    auto& lonely = bare.CreateObject("pad").AddComponent<engine::Component>();
    game::MultiHaptic::HapTic(lonely, 1);
    game::MultiHaptic::Vibrate(lonely, 5);
}

}  // namespace
