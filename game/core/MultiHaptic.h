#pragma once
// Short vibrations as feedback: 10 ms for a tap (switches, upgrade buttons,
// items taken or put down, each bill into the wallet), 20 ms for bigger
// moments (the lift, a payment into an unlock pad, a helper step bought).
//
// Stateless; the device is the run's HapticsService (a recorder in headless
// runs and tests, gamepad rumble on desktop, the phone's vibrator on
// Android). A machine with nothing to vibrate just stays still.
//
//   MultiHaptic::HapTic(*this, 1);   // from any component: 10 ms if vibration is on

#include <cstdint>

namespace engine {
class Component;
class Runtime;
}  // namespace engine

namespace game {

class MultiHaptic {
public:
    MultiHaptic() = delete;

    /// Milliseconds of vibration per unit of strength.
    static constexpr std::int64_t kMillisecondsPerStrength = 10;

    /// Vibrates for h × 10 ms unless the player switched vibration off ("Haptic" is 0).
    static void HapTic(engine::Runtime& runtime, int h);
    /// As above through the component's runtime; nothing in a scene without one.
    static void HapTic(const engine::Component& from, int h);

    /// Vibrates for `milliseconds`, whatever the setting; nothing for 0 or less
    /// or when the machine has no vibrator.
    static void Vibrate(engine::Runtime& runtime, std::int64_t milliseconds);
    /// As above through the component's runtime; nothing in a scene without one.
    static void Vibrate(const engine::Component& from, std::int64_t milliseconds);
};

}  // namespace game
