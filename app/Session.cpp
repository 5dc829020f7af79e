#include "app/Session.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#ifdef SUSHIYA_WINDOW
#include "app/window/Window.h"
#endif
#include "app/StateDump.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "game/GameComponents.h"

namespace app {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> stopRequested{false};
void OnSignal(int) { stopRequested = true; }

fs::path FindContent(const Options& o, const char* argv0) {
    if (!o.content.empty()) return o.content;
    if (const char* env = std::getenv("SUSHIYA_CONTENT"); env && *env) return env;
    std::error_code ec;
    fs::path beside = fs::path(argv0).parent_path() / "content";
    if (fs::is_directory(beside, ec)) return beside;
    return SUSHIYA_DEFAULT_CONTENT;
}

std::string Timestamp() {
    std::time_t t = std::time(nullptr);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", std::localtime(&t));
    return buf;
}

// --new keeps the old save beside the new one: a fresh start never destroys progress.
bool MoveOldStoreAside(const fs::path& file) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;
    fs::path aside = file;
    aside += ".before-new-" + Timestamp();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path from = file;
        from += suffix;
        if (!fs::exists(from, ec)) continue;
        fs::path to = aside;
        to += suffix;
        fs::rename(from, to, ec);
        if (ec) {
            std::fprintf(stderr, "sushiya: --new: cannot move %s aside: %s\n", from.c_str(), ec.message().c_str());
            return false;
        }
    }
    std::fprintf(stderr, "sushiya: --new: the old store was kept as %s\n", aside.c_str());
    return true;
}

}  // namespace

int RunSession(const Options& options, const char* argv0) {
    game::RegisterGameComponents();

    fs::path prefsFile = options.prefs.empty() ? engine::PreferenceStore::DefaultFile() : fs::path(options.prefs);
    if (options.fresh && !MoveOldStoreAside(prefsFile)) return 2;
    std::string error;
    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::Open(prefsFile, error);
    if (!prefs) {
        std::fprintf(stderr, "sushiya: %s\n", error.c_str());
        return 2;
    }

    fs::path content = FindContent(options, argv0);
    engine::Runtime runtime(content, *prefs, options.seed);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    try {
        runtime.LoadSceneNow(0);
#ifdef SUSHIYA_WINDOW
        if (!options.headless) {
            WindowOptions w;
            w.screenshot = options.screenshot;
            w.frames = options.frames;
            w.seconds = options.seconds ? *options.seconds : -1.0;
            WindowResult r = RunWindow(runtime, w, nullptr, [] { return stopRequested.load(); });
            if (r != WindowResult::NoDisplay) return prefs->Close() && r == WindowResult::Finished ? 0 : 1;
            if (!options.screenshot.empty()) {
                std::fprintf(stderr, "sushiya: --screenshot needs a display\n");
                return 2;
            }
        }
#else
        if (!options.headless) std::fprintf(stderr, "sushiya: built without the window front-end; running headless\n");
#endif
        const double dt = 1.0 / 120.0;
        std::uint64_t frameLimit = options.seconds ? static_cast<std::uint64_t>(*options.seconds * 120.0 + 0.5)
                                                   : UINT64_MAX;
        for (std::uint64_t frame = 0; frame < frameLimit && !stopRequested; ++frame) runtime.Frame(dt);
        if (!options.stateJson.empty() && !WriteVisibleState(runtime, options.stateJson)) {
            prefs->Close();
            return 1;
        }
    } catch (const engine::ContentError& e) {
        std::fprintf(stderr, "sushiya: %s\n", e.what());
        prefs->Close();
        return 2;
    }
    return prefs->Close() ? 0 : 1;
}

}  // namespace app
