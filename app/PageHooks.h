#pragma once
// What a host page around the game needs from the window loop. In the browser the page
// reads the running game's visible state (tests, tools) and saves the store to the
// browser's storage; on the desktop there is no page and these do nothing.

namespace engine {
class Runtime;
}

namespace app {

/// Called at the top of every window frame with the running game. The runtime must
/// outlive the window loop; PageDetach() ends its use.
void PageFrame(engine::Runtime& runtime);
/// The window loop has ended: the page must not reach the runtime any more.
void PageDetach();

}  // namespace app
