// The browser page's view of the running game: web/sushiya-page.js calls these exports
// while the game waits for the next animation frame (never during a frame). The page
// also gives the game its vibrator (navigator.vibrate) in place of the desktop's rumble.

#include "app/PageHooks.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "app/StateDump.h"
#include "engine/haptics/HapticsService.h"
#include "engine/haptics/WebVibrator.h"
#include "engine/scene/Runtime.h"

namespace app {
namespace {
engine::Runtime* running = nullptr;
std::string stateText;
}  // namespace

void PageFrame(engine::Runtime& runtime) {
    // Once per run, after the window opened its gamepad rumble (browsers give SDL none).
    if (running != &runtime)
        runtime.Service<engine::HapticsService>().SetVibrator(std::make_unique<engine::WebVibrator>());
    running = &runtime;
}

void PageDetach() {
    // The state the run ended with stays readable: tests compare it with the next visit's.
    if (running) stateText = VisibleState(*running).dump();
    running = nullptr;
    // Read by the page once the game returns to the browser (the store is closed by then).
    EM_ASM({ Module.sushiyaFinished = true; });
}

}  // namespace app

extern "C" {

/// The visible game state as JSON text (the --state-json format): "null" before the
/// game runs, the final state once it stopped. The text lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* sushiya_state_json() {
    if (app::running) app::stateText = app::VisibleState(*app::running).dump();
    return app::stateText.empty() ? "null" : app::stateText.c_str();
}

}
