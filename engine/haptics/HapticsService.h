#pragma once
// The run's vibration, shared by every scene of the run:
//
//   auto& haptics = runtime.Service<HapticsService>();  // a recorder at first
//   haptics.OpenGamepadRumble();                        // desktop window mode
//   haptics.Vibrate(10);
//
// It starts with a VibrationRecorder, so headless runs and tests need no
// device and can read the pulses. The front-end switches to GamepadRumble on
// desktop; in the browser the page then installs WebVibrator; on Android the
// start-up code installs the Android vibrator (see Vibrator.h). Whether the
// player switched vibration off is the game's setting and is checked by the
// game before it asks.

#include <cstdint>
#include <memory>

#include "engine/haptics/VibrationRecorder.h"
#include "engine/haptics/Vibrator.h"
#include "engine/scene/Runtime.h"

namespace engine {

class HapticsService : public RuntimeService {
public:
    explicit HapticsService(Runtime& runtime);

    /// Vibrates for `milliseconds`; nothing for 0 or less.
    void Vibrate(std::int64_t milliseconds);
    bool HasVibrator() { return vibrator->HasVibrator(); }

    /// Replaces the vibrator (null is ignored).
    void SetVibrator(std::unique_ptr<Vibrator> replacement);
    /// Switches to rumble on the first game controller (SDL). Defined with the SDL
    /// backends (sushiya_engine_sdl), which only programs that open a window link.
    void OpenGamepadRumble();
    Vibrator& GetVibrator() { return *vibrator; }
    /// The vibrator when it is the recorder, otherwise nullptr.
    VibrationRecorder* Recorder();

private:
    std::unique_ptr<Vibrator> vibrator;
};

}  // namespace engine
