// Only the browser build has a page to vibrate; the desktop's engine library compiles
// this file to nothing.
#ifdef __EMSCRIPTEN__

#include "engine/haptics/WebVibrator.h"

#include <emscripten/emscripten.h>

#include <algorithm>

namespace {

// clang-format off
// The pulse in the page: Module.sushiyaVibration keeps when the last one ends.
EM_JS(void, sushiya_vibrate, (int milliseconds), {
    var nav = typeof navigator !== 'undefined' ? navigator : null;
    if (!nav) return;
    // Before the first touch, Chrome refuses (and complains about) every call.
    if (nav.userActivation && !nav.userActivation.hasBeenActive) return;
    var now = performance.now();
    var state = Module.sushiyaVibration || (Module.sushiyaVibration = { until: 0 });
    if (now + milliseconds <= state.until) return;
    state.until = now + milliseconds;
    if (typeof nav.vibrate === 'function') {
        try { nav.vibrate(milliseconds); } catch (e) {}
    }
    var pads = typeof nav.getGamepads === 'function' ? nav.getGamepads() : [];
    for (var i = 0; i < pads.length; ++i) {
        var actuator = pads[i] && pads[i].vibrationActuator;
        if (actuator && typeof actuator.playEffect === 'function') {
            actuator.playEffect('dual-rumble', { duration: milliseconds, strongMagnitude: 0.4, weakMagnitude: 0.75 })
                .catch(function () {});
            break;
        }
    }
});

EM_JS(int, sushiya_can_vibrate, (), {
    var nav = typeof navigator !== 'undefined' ? navigator : null;
    if (!nav) return 0;
    if (typeof nav.vibrate === 'function') return 1;
    var pads = typeof nav.getGamepads === 'function' ? nav.getGamepads() : [];
    for (var i = 0; i < pads.length; ++i)
        if (pads[i] && pads[i].vibrationActuator) return 1;
    return 0;
});
// clang-format on

}  // namespace

namespace engine {

void WebVibrator::Vibrate(std::int64_t milliseconds) {
    if (milliseconds <= 0) return;
    sushiya_vibrate(static_cast<int>(std::min(milliseconds, std::max<std::int64_t>(maximumMilliseconds, 1))));
}

bool WebVibrator::HasVibrator() { return sushiya_can_vibrate() != 0; }

}  // namespace engine

#endif
