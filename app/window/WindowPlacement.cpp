/*
 * Works out where a portrait window goes and keeps that rectangle in a small text file between
 * runs. Sizes are computed in floating point and cut to whole points, then handed on for centring.
 * Reading is strict: one bad line or missing name rejects the whole file, so a caller gets four
 * parsed values or none. Problems come back as text in `error`, which loading and saving clear
 * first. A loaded rectangle has not been compared with the displays; that is a separate check.
 */
#include "app/window/WindowPlacement.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

// An area of 1920 × 1080 leaves 1728 × 972, so the height decides: 972 high and 546.75 rounded to
// 547 wide.
WindowRect FitPortrait(const WindowRect& usable) {
    const double room = 0.9;
    const double maxW = usable.w * room, maxH = usable.h * room;
    // 9:16: the height decides unless the area is narrower than 9:16 itself.
    double h = std::min(maxH, maxW * 16.0 / 9.0);
    int height = std::max(1, static_cast<int>(h));
    int width = std::max(1, static_cast<int>(static_cast<double>(height) * 9.0 / 16.0 + 0.5));
    // Rounding to nearest can push the width past the limit. With 445 × 1000, maxW is 400.5 and
    // the height 712, which gives a width of 401; it drops to 400 and the height follows to 711.
    if (width > static_cast<int>(maxW) && maxW >= 1.0) {
        width = static_cast<int>(maxW);
        height = std::max(1, static_cast<int>(static_cast<double>(width) * 16.0 / 9.0));
    }
    return Centred(usable, width, height);
}

// An odd leftover point goes to the right or bottom: 547 in 1920 leaves 1373, so x moves by 686.
WindowRect Centred(const WindowRect& usable, int width, int height) {
    return {usable.x + (usable.w - width) / 2, usable.y + (usable.h - height) / 2, width, height};
}

bool StillFits(const WindowRect& window, const std::vector<WindowRect>& displays) {
    if (window.w < kSmallestWindow || window.h < kSmallestWindow) return false;
    for (const WindowRect& d : displays) {
        // Overlap of the two rectangles along each axis, negative when they are apart. A 540 wide
        // window at x = 1800 on a display ending at 1920 overlaps by 120, too little to count.
        // Overlaps with different displays are not added together.
        const int w = std::min(window.x + window.w, d.x + d.w) - std::max(window.x, d.x);
        const int h = std::min(window.y + window.h, d.y + d.h) - std::max(window.y, d.y);
        // On this display, and not larger than it (a window remembered from a bigger screen).
        if (w >= kSmallestWindow && h >= kSmallestWindow && window.w <= d.w && window.h <= d.h) return true;
    }
    return false;
}

fs::path WindowSettingsFile() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && fs::path(config).is_absolute())
        return fs::path(config) / "sushiya" / "window.ini";
    // An empty HOME counts as unset, otherwise the path would become relative to the working
    // directory.
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "sushiya" / "window.ini";
    return {};
}

std::optional<WindowRect> LoadWindowSettings(const fs::path& file, std::string& error) {
    error.clear();
    std::error_code ec;
    if (file.empty() || !fs::exists(file, ec)) return std::nullopt;
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    WindowRect r;
    // Tracked apart from the values, because 0 is a valid x or y and cannot mark a missing entry.
    bool seen[4] = {false, false, false, false};
    const char* names[4] = {"x", "y", "width", "height"};
    int* fields[4] = {&r.x, &r.y, &r.w, &r.h};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = file.string() + " line " + std::to_string(number) + ": ";
        // Stripping '\r' lets a file with Windows line ends parse.
        auto trim = [](std::string s) {
            const auto b = s.find_first_not_of(" \t\r");
            const auto e = s.find_last_not_of(" \t\r");
            return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
        };
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#') continue;
        const auto eq = text.find('=');
        if (eq == std::string::npos) {
            error = where + "expected 'name = number', got '" + text + "'";
            return std::nullopt;
        }
        const std::string name = trim(text.substr(0, eq)), value = trim(text.substr(eq + 1));
        const auto known = std::find_if(std::begin(names), std::end(names), [&](const char* n) { return name == n; });
        if (known == std::end(names)) {
            error = where + "unknown setting '" + name + "' (known: x, y, width, height)";
            return std::nullopt;
        }
        const std::size_t i = static_cast<std::size_t>(known - std::begin(names));
        int parsed = 0;
        // Parsing stops at the first character that is no digit, so "540px" leaves `end` short of
        // the value's end and is refused, as is a number too big for int.
        const auto [end, problem] = std::from_chars(value.data(), value.data() + value.size(), parsed);
        if (problem != std::errc() || end != value.data() + value.size() || value.empty()) {
            error = where + "'" + name + "' is not a whole number: '" + value + "'";
            return std::nullopt;
        }
        // Indices 2 and 3 are width and height. x and y stay unchecked here, since a display left
        // of or above the main one has negative coordinates.
        if (i >= 2 && (parsed < 1 || parsed > 100000)) {
            error = where + "'" + name + "' must be between 1 and 100000, got " + value;
            return std::nullopt;
        }
        *fields[i] = parsed;
        // A repeated name is accepted and the later line wins.
        seen[i] = true;
    }
    for (std::size_t i = 0; i < 4; ++i)
        if (!seen[i]) {
            error = file.string() + ": missing '" + names[i] + "'";
            return std::nullopt;
        }
    return r;
}

bool SaveWindowSettings(const fs::path& file, const WindowRect& window, std::string& error) {
    error.clear();
    if (file.empty()) {
        error = "no settings file to remember the window in (neither XDG_CONFIG_HOME nor HOME is set)";
        return false;
    }
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        error = file.parent_path().string() + ": cannot be made (" + ec.message() + ")";
        return false;
    }
    // Placed in the same folder so that the rename stays within one file system.
    const fs::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << "# sushiya's window, as it was last left\n"
            << "x = " << window.x << "\ny = " << window.y << "\nwidth = " << window.w << "\nheight = " << window.h << "\n";
        // Buffered text may fail only when it reaches the disk, so it is flushed before the state
        // is tested. A failed open also shows up in this test.
        out.flush();
        if (!out) {
            error = temporary.string() + ": cannot be written (" + std::strerror(errno) + ")";
            fs::remove(temporary, ec);
            return false;
        }
    }
    fs::rename(temporary, file, ec);
    if (ec) {
        error = file.string() + ": cannot be replaced (" + ec.message() + ")";
        // `ec` can be reused because its message is already in `error`.
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace app
