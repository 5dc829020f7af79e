#pragma once
// Whether the platform runs threads. The browser build is single-threaded (threads there
// need cross-origin isolation of the page), so work that would go to a helper thread
// runs in the frame instead.

namespace engine::platform {

/// True on the desktop; false in the browser build.
constexpr bool HasThreads() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

}  // namespace engine::platform
