#pragma once
// Where the window opens: the largest 9:16 window that fits 90 % of the
// display's usable area (without panels and docks), centred in it; or where
// the player left it last time, remembered in a small settings file under the
// XDG config folder ($XDG_CONFIG_HOME/sushiya/window.ini, else ~/.config/...),
// apart from the game's save.
//
//   x = 100
//   y = 40
//   width = 540
//   height = 960

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// A window rectangle in screen points: top-left corner and size.
struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const WindowRect&) const = default;
};

/// The smallest window worth opening: below it a remembered size is not used.
constexpr int kSmallestWindow = 200;

/// The largest 9:16 (portrait) rectangle within 90 % of `usable`, centred in it.
WindowRect FitPortrait(const WindowRect& usable);

/// A `width` × `height` window centred in `usable`.
WindowRect Centred(const WindowRect& usable, int width, int height);

/// Whether a remembered window can be used again: at least kSmallestWindow on each
/// side, at least that much of it on one of the displays' usable areas, and no
/// larger than that area.
bool StillFits(const WindowRect& window, const std::vector<WindowRect>& displays);

/// $XDG_CONFIG_HOME/sushiya/window.ini (an absolute XDG_CONFIG_HOME), else
/// $HOME/.config/sushiya/window.ini; empty when neither is set.
std::filesystem::path WindowSettingsFile();

/// The remembered window. Nothing (and an empty `error`) when there is no file yet;
/// nothing and an `error` naming the file and line when it is unreadable or broken.
std::optional<WindowRect> LoadWindowSettings(const std::filesystem::path& file, std::string& error);

/// Remembers the window (written beside and renamed over, so a crash leaves the old
/// file whole); false with an `error` naming the file when it cannot be written.
bool SaveWindowSettings(const std::filesystem::path& file, const WindowRect& window, std::string& error);

}  // namespace app
