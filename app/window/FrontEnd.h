#pragma once
// What the window front-end offers the program, as one table. On the desktop
// the front-end is a module beside the program (see app/FrontEndModule.h),
// loaded only when a window opens; in the browser it is linked in. The module
// holds none of the game or the engine: it uses the program's, so the two must
// come from the same build. The table gives its version and the sizes of what
// the program hands over, so a module left over from another build is refused
// instead of misread.

#include <cstddef>
#include <filesystem>
#include <functional>

#include "app/window/Window.h"

namespace app {

/// Raised when the table's layout or meaning changes.
constexpr int kFrontEndVersion = 1;

/// The module's exported function that returns the table.
constexpr const char* kFrontEndEntry = "sushiya_front_end";

struct FrontEnd {
    int version = 0;  ///< kFrontEndVersion of the module's build
    /// Sizes, in the module's build, of what the program hands over: a module built
    /// against other engine or window types gives other sizes.
    std::size_t windowOptionsSize = 0, runtimeSize = 0;
    /// RunWindow (app/window/Window.h).
    WindowResult (*runWindow)(engine::Runtime& runtime, const WindowOptions& options,
                              const std::function<bool()>& perFrame,
                              const std::function<bool()>& stopRequested) = nullptr;
    /// WindowSettingsFile (app/window/WindowPlacement.h).
    std::filesystem::path (*windowSettingsFile)() = nullptr;
};

}  // namespace app

/// The front-end's table, alive as long as the front-end is loaded.
extern "C" const app::FrontEnd* sushiya_front_end();
