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
void PageDetach() { running = nullptr; }

}  // namespace app

extern "C" {

/// The visible game state as JSON text (the --state-json format), or "null" before the
/// game runs and after it stopped. The text lives until the next call.
EMSCRIPTEN_KEEPALIVE const char* sushiya_state_json() {
    app::stateText = app::running ? app::VisibleState(*app::running).dump() : "null";
    return app::stateText.c_str();
}

}
