// The browser page's view of the running game: web/sushiya-page.js calls these exports
// while the game waits for the next animation frame (never during a frame).

#include "app/PageHooks.h"

#include <emscripten/emscripten.h>

#include <string>

#include "app/StateDump.h"

namespace app {
namespace {
engine::Runtime* running = nullptr;
std::string stateText;
}  // namespace

void PageFrame(engine::Runtime& runtime) { running = &runtime; }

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
