// The window front-end as a module beside the program: a headless run loads
// none of the window's libraries, a window is refused with a message naming the
// module when it is missing or broken (the store untouched, --headless still
// plays), and the module is looked for beside the real program, not beside a
// link to it.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/FrontEndModule.h"
#include "tests/support/TempFiles.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string err;
};

RunResult RunSushiya(const std::string& environment, const fs::path& program, const std::string& args,
                     const fs::path& dir) {
    const fs::path err = dir / "err.txt";
    const std::string command = environment + " ASAN_OPTIONS=detect_leaks=0 timeout 120 '" + program.string() + "' " +
                                args + " > /dev/null 2> '" + err.string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test_support::ReadBytes(err)};
}

// The program under another folder: a hard link where the file system allows
// one (the program is large), else a copy. Either way /proc/self/exe names it.
fs::path PlaceProgram(const fs::path& folder) {
    const fs::path program = folder / "sushiya";
    std::error_code code;
    fs::create_hard_link(SUSHIYA_BINARY, program, code);
    if (code) fs::copy_file(SUSHIYA_BINARY, program, code);
    EXPECT_FALSE(code) << "cannot place the program in " << folder << ": " << code.message();
    return program;
}

std::string Listing(const fs::path& dir) {
    std::string names;
    for (const auto& entry : fs::directory_iterator(dir)) names += entry.path().filename().string() + "\n";
    return names;
}

TEST(WindowFrontEnd, AHeadlessRunLoadsNoWindowDisplayOrSoundLibrary) {
    test_support::TempFolder dir("frontend-libs");
    // The dynamic loader names every file it maps, at start and when loaded later.
    RunResult run = RunSushiya(
        "LD_DEBUG=files", SUSHIYA_BINARY,
        "--headless --quiet --autoplay --seconds 2 --prefs '" + (dir.path / "p.sqlite3").string() + "'", dir.path);
    ASSERT_EQ(run.exitCode, 0) << run.err.substr(0, 4000);
    ASSERT_NE(run.err.find("file=libsqlite3"), std::string::npos) << "the loader listed nothing:\n"
                                                                  << run.err.substr(0, 4000);
    for (const char* library : {"file=libSDL2", "file=libGL", "file=libOpenGL", "file=libEGL", "file=libX11",
                                "file=libxcb", "file=libwayland", "file=libpulse", "file=libasound", "file=libdrm",
                                "file=libdbus", "file=libimgui", "file=libstb", app::kFrontEndModuleName}) {
        SCOPED_TRACE(library);
        EXPECT_EQ(run.err.find(library), std::string::npos);
    }
}

struct BrokenFrontEnd {
    const char* name;
    void (*place)(const fs::path& module);
    const char* gist;  // the reason in the message
};

// Some library of the system that is not the front-end: the one cos() comes from.
void PlaceOtherLibrary(const fs::path& module) {
    Dl_info info{};
    double (*cosine)(double) = &std::cos;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    fs::copy_file(info.dli_fname, module);
}

TEST(WindowFrontEnd, AMissingOrBrokenModuleEndsAWindowedRunWithItsNameAndTouchesNothing) {
    const BrokenFrontEnd cases[] = {
        {"missing", [](const fs::path&) {}, "there is no such file"},
        {"not a library", [](const fs::path& module) { test_support::WriteBytes(module, "not a library\n"); },
         "file too short"},
        {"another library", &PlaceOtherLibrary, "it has no sushiya_front_end"},
    };
    for (const BrokenFrontEnd& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempFolder dir("frontend-broken");
        const fs::path program = PlaceProgram(dir.path);
        const fs::path module = dir.path / app::kFrontEndModuleName;
        c.place(module);
        const fs::path saves = dir.path / "saves";
        fs::create_directories(saves);
        const std::string store = "--prefs '" + (saves / "p.sqlite3").string() + "'";
        RunResult played = RunSushiya("", program, "--headless --quiet --autoplay --seconds 5 " + store, dir.path);
        ASSERT_EQ(played.exitCode, 0) << played.err;
        EXPECT_EQ(played.err.find("front-end"), std::string::npos) << "headless needs no front-end: " << played.err;
        const std::string bytes = test_support::ReadBytes(saves / "p.sqlite3"), files = Listing(saves);

        const std::string shot = "--screenshot '" + (dir.path / "shot.png").string() + "' --frames 3";
        for (const std::string& extra : {std::string(), shot}) {
            SCOPED_TRACE(extra);
            RunResult windowed = RunSushiya("SDL_VIDEODRIVER=offscreen", program,
                                            "--quiet --seconds 1 " + store + " " + extra, dir.path);
            EXPECT_EQ(windowed.exitCode, 2);
            EXPECT_NE(
                windowed.err.find("sushiya: the window front-end '" + module.string() + "' could not be loaded: "),
                std::string::npos)
                << windowed.err;
            EXPECT_NE(windowed.err.find(c.gist), std::string::npos) << windowed.err;
            EXPECT_NE(windowed.err.find("; run with --headless"), std::string::npos) << windowed.err;
            EXPECT_EQ(test_support::ReadBytes(saves / "p.sqlite3"), bytes) << "the store was written";
            EXPECT_EQ(Listing(saves), files) << "files were added beside the store";
        }
    }
}

TEST(WindowFrontEnd, ALinkToTheProgramFindsTheModuleBesideTheProgramItself) {
    test_support::TempFolder dir("frontend-link");
    const fs::path link = dir.path / "sushiya";
    fs::create_symlink(SUSHIYA_BINARY, link);
    // Beside the link lies a broken module: it must not be the one loaded.
    test_support::WriteBytes(dir.path / app::kFrontEndModuleName, "not a library\n");
    const fs::path png = dir.path / "shot.png";
    RunResult run = RunSushiya("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy", link,
                               "--new --quiet --prefs '" + (dir.path / "p.sqlite3").string() + "' --screenshot '" +
                                   png.string() + "' --frames 3",
                               dir.path);
    if (run.exitCode != 0 && (run.err.find("no display") != std::string::npos ||
                              run.err.find("No available video device") != std::string::npos))
        GTEST_SKIP() << "no offscreen video on this machine: " << run.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GT(fs::file_size(png), 0u);
}

}  // namespace
