// Vibration: the recorder that headless runs and tests use, and gamepad
// rumble through SDL with no pad, and with a virtual pad that reports what
// reached its motors.

#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/haptics/GamepadRumble.h"
#include "engine/haptics/HapticsService.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"

namespace {

// These tests send pulses through the haptics service or straight to the gamepad rumble and check
// what came out. The recorder side is read back from a log that stamps pulses with the runtime's
// frame count. The rumble side runs against SDL, first with no usable pad and then with a virtual
// one whose rumble callback writes into a local log. The runtime borrows the preference store, so
// the store is declared before it.
class Haptics : public ::testing::Test {
protected:
    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime{std::filesystem::temp_directory_path() / "sushiya-haptics-test-none", *prefs};
};

TEST_F(Haptics, RecorderLogsEachPulseWithItsFrame) {
    auto& haptics = runtime.Service<engine::HapticsService>();
    engine::VibrationRecorder* log = haptics.Recorder();
    ASSERT_NE(log, nullptr) << "runs start with the recorder";
    EXPECT_TRUE(haptics.HasVibrator());
    haptics.Vibrate(10);
    runtime.Frame(1.0 / 120);
    runtime.Frame(1.0 / 120);
    haptics.Vibrate(20);
    haptics.Vibrate(0);   // nothing to feel
    haptics.Vibrate(-5);  // nor here
    haptics.Vibrate(10);
    EXPECT_EQ(log->Durations(), (std::vector<std::int64_t>{10, 20, 10}));
    ASSERT_EQ(log->Pulses().size(), 3u);
    EXPECT_EQ(log->Pulses()[0].frame, 0u);
    // Two frames ran between the first pulse and this one, and the pulses of 0 and -5 took no
    // entry.
    EXPECT_EQ(log->Pulses()[1].frame, 2u);

    log->maxRecords = 3;
    haptics.Vibrate(10);
    EXPECT_EQ(log->Pulses().size(), 3u) << "a full log only counts";
    // The log already held three, so the fourth accepted pulse raises the total and leaves the
    // list alone.
    EXPECT_EQ(log->TotalPulses(), 4u);
}

TEST_F(Haptics, GamepadRumbleWithoutAPadDoesNothing) {
    // Hide every real controller: only a vendor/product pair that no device has is allowed.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT, "0x0001/0x0001");
    {
        // The inner scope destroys the rumble before the check that SDL's controller subsystem has
        // been released.
        engine::GamepadRumble rumble;
        EXPECT_FALSE(rumble.HasVibrator());
        rumble.Vibrate(10);
        rumble.Vibrate(1000);
        EXPECT_FALSE(rumble.HasVibrator());
    }
    SDL_ResetHint(SDL_HINT_GAMECONTROLLER_IGNORE_DEVICES_EXCEPT);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u) << "the subsystem is released";

    auto& haptics = runtime.Service<engine::HapticsService>();
    haptics.OpenGamepadRumble();
    // Opening the rumble replaces the recorder, so a log pointer taken earlier must not be used
    // after this.
    EXPECT_EQ(haptics.Recorder(), nullptr);
    haptics.Vibrate(10);  // no pad here either: nothing, and no crash
}

struct MotorLog {
    std::vector<std::pair<Uint16, Uint16>> calls;
};

// SDL hands back the descriptor's userdata here, and returning 0 reports success.
int RecordRumble(void* user, Uint16 low, Uint16 high) {
    static_cast<MotorLog*>(user)->calls.emplace_back(low, high);
    return 0;
}

TEST_F(Haptics, GamepadRumbleReachesTheFirstPadAndLetsGoWhenItLeaves) {
    // Created before the pad is attached, so it has to notice a pad that turns up later.
    engine::GamepadRumble rumble;
    MotorLog motors;
    SDL_VirtualJoystickDesc desc{};
    // SDL refuses a descriptor whose version does not match.
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.name = "test pad";
    desc.userdata = &motors;
    desc.Rumble = &RecordRumble;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();

    EXPECT_TRUE(rumble.HasVibrator());
    rumble.Vibrate(10);
    ASSERT_EQ(motors.calls.size(), 1u);
    EXPECT_EQ(motors.calls[0], std::make_pair(rumble.lowMotor, rumble.highMotor));

    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    // This pulse comes after the detach, so the call count must stay at 1.
    rumble.Vibrate(10);
    EXPECT_FALSE(rumble.HasVibrator());
    EXPECT_EQ(motors.calls.size(), 1u) << "nothing reaches a pad that is gone";
}

}  // namespace
