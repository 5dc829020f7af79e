#pragma once
// Vibration on desktop: rumble on the first game controller SDL can open.
// With no controller attached every pulse does nothing. A controller plugged
// in later is picked up by the next pulse, and one pulled out is let go; SDL
// learns of both only when the front-end pumps its events.
//
// Rumble motors need a moment to spin up, so a pulse lasts at least
// `minimumMilliseconds` (a 10 ms tap would not be felt on most pads).

#include <cstdint>
#include <memory>

#include "engine/haptics/Vibrator.h"

namespace engine {

class GamepadRumble : public Vibrator {
public:
    /// Initialises SDL's game-controller subsystem (reference-counted); when
    /// SDL cannot, the rumble stays silent.
    GamepadRumble();
    /// Closes the controller and releases the subsystem.
    ~GamepadRumble() override;
    GamepadRumble(const GamepadRumble&) = delete;
    GamepadRumble& operator=(const GamepadRumble&) = delete;

    void Vibrate(std::int64_t milliseconds) override;
    /// A controller with rumble is attached (opens one if there is).
    bool HasVibrator() override;

    /// Shortest pulse sent to the pad, milliseconds.
    std::int64_t minimumMilliseconds = 40;
    /// Motor strengths, 0..65535: the low-frequency (heavy) and high-frequency (light) motors.
    std::uint16_t lowMotor = 0x6000;
    std::uint16_t highMotor = 0xC000;

private:
    struct Controller;
    /// The open controller, opening the first one if none is; false when there is none.
    bool Acquire();
    std::unique_ptr<Controller> controller;
    bool initialised = false;
};

}  // namespace engine
