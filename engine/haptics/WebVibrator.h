#pragma once
// Vibration in the browser: the page's navigator.vibrate (Android browsers; iOS Safari
// has none), and the rumble of the first connected gamepad whose browser offers one
// (Gamepad.vibrationActuator). Built only by the browser build.
//
// A pulse never cuts a longer one short: pulses asked for while one is still running
// are dropped unless they end later, so a stream of 10 ms taps (bills into the wallet)
// does not turn into one long buzz, and a 20 ms pulse keeps its length when a tap
// follows it in the same frame. Browsers ignore vibrate() until the player has touched
// the page once; the vibrator stays still until then instead of asking in vain.

#include <cstdint>

#include "engine/haptics/Vibrator.h"

namespace engine {

class WebVibrator : public Vibrator {
public:
    /// Vibrates for `milliseconds` (> 0; at most `maximumMilliseconds`).
    void Vibrate(std::int64_t milliseconds) override;
    /// The browser can vibrate the phone or a gamepad.
    bool HasVibrator() override;

    /// Longest pulse passed to the browser, milliseconds.
    std::int64_t maximumMilliseconds = 1000;
};

}  // namespace engine
