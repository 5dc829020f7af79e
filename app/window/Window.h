#pragma once
// The window front-end: SDL2 window, OpenGL 3.3 drawing of the scene and its
// UI, input into the engine's joystick, screenshots.

#include <functional>
#include <string>

namespace engine {
class Runtime;
}

namespace app {

struct WindowOptions {
    std::string screenshot;  ///< save a PNG after `frames` frames and stop
    int frames = 0;
    double seconds = -1;     ///< stop after this much game time (< 0: never)
    bool fullscreen = false;
    /// Window size in points; 0 × 0: where the player left it (settingsFile), else the
    /// largest 9:16 window within 90 % of the display (a screenshot run: 720 × 1280).
    int width = 0, height = 0;
    /// Where the window's place and size are remembered between runs (empty: nowhere).
    /// Usually WindowSettingsFile(); never the game's save.
    std::string settingsFile;
    /// Every frame advances the game by the headless 1/120 s and the loop does not
    /// pace itself to the frame rate, so a scripted run repeats (screenshots always do this).
    bool fixedStep = false;
    /// Runs at the top of every frame (0, 1, ...), before the window drains SDL's event
    /// queue: scripted input pushes its SDL events here and they take the real path.
    std::function<void(int frame)> beforeEvents;
};

/// Result of running the window.
enum class WindowResult { Finished, NoDisplay, Failed };

/// Runs the game in a window until it is closed. `perFrame` runs before each
/// simulated frame (autoplay, replay) and returns false to stop.
WindowResult RunWindow(engine::Runtime& runtime, const WindowOptions& options,
                       const std::function<bool()>& perFrame, const std::function<bool()>& stopRequested);

/// Saves the current framebuffer as a PNG; false with a message on failure.
bool SaveScreenshot(const std::string& path, int width, int height);

}  // namespace app
