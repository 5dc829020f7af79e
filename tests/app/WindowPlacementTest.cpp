// Where the window opens: the largest 9:16 window inside 90 % of the usable
// display, centred; a remembered window only while it still lands on a display;
// and the small settings file, written whole and read back, a broken one named
// with its line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/window/WindowPlacement.h"

namespace {

namespace fs = std::filesystem;
using app::WindowRect;

// These tests check window geometry as plain arithmetic, then the settings file on real disk, then
// the path chosen for that file from the environment. The geometry tests pass rectangles in
// directly, so they need no display. The disk tests share a fixture whose folder is wiped before
// and after each test, so each starts with no file. Loading has three outcomes that they keep
// apart: a rectangle, nothing with an empty error, and nothing with a message.
TEST(WindowPlacement, TheLargestPortraitWithinNinetyPercentCentred) {
    struct Case {
        const char* name;
        WindowRect usable, expected;
    } cases[] = {
        {"1080p desktop less a 40 px panel", {0, 40, 1920, 1040}, {(1920 - 527) / 2, 40 + (1040 - 936) / 2, 527, 936}},
        {"720p screen: the old fixed window would not fit", {0, 0, 1280, 720}, {(1280 - 365) / 2, (720 - 648) / 2, 365, 648}},
        {"portrait tablet, narrower than 9:16: the width decides", {0, 0, 600, 1200}, {(600 - 540) / 2, (1200 - 960) / 2, 540, 960}},
        {"a second display to the right", {1920, 0, 2560, 1440}, {1920 + (2560 - 729) / 2, (1440 - 1296) / 2, 729, 1296}},
    };
    for (const Case& c : cases) {
        // For the first case the height decides: 1040 * 0.9 = 936, and 936 * 9 / 16 = 526.5 rounds
        // to 527, well under the width limit of 1728.
        const WindowRect got = app::FitPortrait(c.usable);
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.x << "," << got.y << " " << got.w << "x" << got.h;
        // The extra 0.5 allows for rounding to whole pixels.
        EXPECT_LE(got.w, c.usable.w * 0.9 + 0.5) << c.name;
        EXPECT_LE(got.h, c.usable.h * 0.9 + 0.5) << c.name;
        EXPECT_NEAR(static_cast<double>(got.w) / got.h, 9.0 / 16.0, 0.005) << c.name;
    }
}

TEST(WindowPlacement, ARememberedWindowIsUsedOnlyWhereADisplayStillShowsIt) {
    // Side by side, these cover x from 0 to 1920 and from 1920 to 3200, so a window at x = 3300
    // touches neither.
    const std::vector<WindowRect> displays = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_TRUE(app::StillFits({100, 50, 540, 960}, displays));
    EXPECT_TRUE(app::StillFits({2000, 10, 540, 960}, displays)) << "on the second display";
    EXPECT_FALSE(app::StillFits({3300, 10, 540, 960}, displays)) << "that display was unplugged";
    // This window spans y from -900 to 60, leaving only 60 of its 960 rows on a display.
    EXPECT_FALSE(app::StillFits({1800, -900, 540, 960}, displays)) << "only a sliver shows";
    // It lies wholly on the first display, so only its width of 120 can rule it out.
    EXPECT_FALSE(app::StillFits({100, 50, 120, 960}, displays)) << "too narrow to play in";
    EXPECT_FALSE(app::StillFits({0, 0, 1440, 2560}, displays)) << "left on a bigger screen than this one";
}

class WindowSettings : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("sushiya-window-" + std::to_string(::getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void Write(const std::string& text) {
        fs::create_directories(dir);
        std::ofstream(file) << text;
    }
    // The path is spelled out again because this initializer runs at construction, before SetUp
    // assigns dir.
    fs::path dir, file = fs::temp_directory_path() / ("sushiya-window-" + std::to_string(::getpid())) / "sushiya" / "window.ini";
};

TEST_F(WindowSettings, TheWindowComesBackWhereItWasLeft) {
    std::string error;
    EXPECT_FALSE(app::LoadWindowSettings(file, error).has_value());
    EXPECT_EQ(error, "") << "no file yet is not a problem";
    // The folders do not exist yet, so saving has to create them; the negative x must also survive
    // the round trip.
    ASSERT_TRUE(app::SaveWindowSettings(file, {-30, 64, 1280, 720}, error)) << error;
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
    auto back = app::LoadWindowSettings(file, error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, (WindowRect{-30, 64, 1280, 720}));
    // A second save must replace the existing file.
    ASSERT_TRUE(app::SaveWindowSettings(file, {5, 6, 405, 720}, error)) << error;
    EXPECT_EQ(*app::LoadWindowSettings(file, error), (WindowRect{5, 6, 405, 720}));
}

TEST_F(WindowSettings, ABrokenFileIsNamedWithItsLine) {
    // An ofstream does not create missing folders.
    fs::create_directories(file.parent_path());
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"x = 1\ny = 2\nwidth = wide\nheight = 4\n", "line 3: 'width' is not a whole number: 'wide'"},
        {"x = 1\ny 2\n", "line 2: expected 'name = number'"},
        {"x = 1\ny = 2\nwidth = 3\ndepth = 4\n", "line 4: unknown setting 'depth'"},
        {"x = 1\ny = 2\nwidth = 0\nheight = 4\n", "line 3: 'width' must be between 1 and 100000"},
        {"# left by hand\nx = 1\ny = 2\nwidth = 300\n", "missing 'height'"},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load.
        std::ofstream(file, std::ios::trunc) << c.text;
        std::string error;
        EXPECT_FALSE(app::LoadWindowSettings(file, error).has_value()) << c.text;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(WindowSettingsFile, LivesInTheXdgConfigFolderApartFromTheSave) {
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied because the setenv calls below may invalidate the text getenv returned.
    const std::string keep = oldConfig ? oldConfig : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(app::WindowSettingsFile(), fs::path("/tmp/cfg/sushiya/window.ini"));
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    // Makes sure HOME is set, since building a path from a null getenv result would be undefined.
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
    EXPECT_EQ(app::WindowSettingsFile(), fs::path(std::getenv("HOME")) / ".config" / "sushiya" / "window.ini");
    // Restores the variable for later tests in this process, keeping unset distinct from empty.
    if (oldConfig) setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
