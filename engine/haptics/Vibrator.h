#pragma once
// A device that can vibrate, behind HapticsService. The game asks for short
// pulses (10 and 20 ms); what shakes depends on the platform:
//
//   GamepadRumble      desktop: rumble on the first game controller, if any
//   WebVibrator        the browser build: navigator.vibrate (the page installs it)
//   VibrationRecorder  headless runs and tests: logs each pulse, shakes nothing
//
// Android plugs in here as a fourth implementation, AndroidVibrator, in
// engine/haptics/AndroidVibrator.{h,cpp}, built only by the Android build
// (guarded by __ANDROID__; no desktop build compiles it, so it is not in the
// tree yet). Its constructor takes SDL_AndroidGetJNIEnv() and
// SDL_AndroidGetActivity(), calls the activity's
// getSystemService("vibrator") (Context.VIBRATOR_SERVICE) once and keeps the
// returned android.os.Vibrator as a JNI global reference; Vibrate(ms) calls
// its vibrate(long) method, signature "(J)V", with the milliseconds as a
// jlong; HasVibrator() calls hasVibrator(), "()Z". The manifest needs
// android.permission.VIBRATE. The Android start-up code installs it with
//   runtime.Service<HapticsService>().SetVibrator(std::make_unique<AndroidVibrator>());
// and nothing else in the engine or the game changes.
//
// Implementations are called on the main thread only.

#include <cstdint>

namespace engine {

class Vibrator {
public:
    virtual ~Vibrator() = default;
    /// Vibrates for `milliseconds` (> 0); returns at once, the pulse runs on its own.
    virtual void Vibrate(std::int64_t milliseconds) = 0;
    /// Whether a pulse would be felt now (a gamepad with rumble is attached, ...).
    virtual bool HasVibrator() = 0;
};

}  // namespace engine
