#include "app/Session.h"

#include <atomic>
#include <chrono>
#include <vector>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#ifdef SUSHIYA_WINDOW
#include "app/window/Window.h"
#include "app/window/WindowPlacement.h"
#endif
#include "app/ContentCheck.h"
#include "app/StateDump.h"
#include "app/autoplay/Autoplay.h"
#include "engine/input/InputService.h"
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

// Watches a run for its stop conditions and prints a line each simulated minute.
class RunWatch {
public:
    RunWatch(const Options& o, engine::Runtime& rt) : options(o), runtime(rt), wallStart(Clock::now()) {}
    /// The built-in player, to say what it is doing in the progress lines.
    const Autoplay* autoplay = nullptr;

    bool Continue() {
        engine::Scene* scene = runtime.CurrentScene();
        if (runtime.SceneLoadCount() == seenLoads && scene && runtime.CurrentBuildIndex() == level) lastGame = scene->Time();
        if (runtime.SceneLoadCount() != seenLoads) {
            seenLoads = runtime.SceneLoadCount();
            int index = runtime.CurrentBuildIndex();
            if (index == 0 && levelStarted) ++levelEnds;
            if (index >= 1) {
                if (levelStarted) Finish();
                levelStarted = true;
                level = index;
                levelWallStart = Clock::now();
                levelGameStart = 0.0;
                nextMinute = 60.0;
                if (!options.quiet) std::printf("level %d started\n", index);
                if (options.stateJsonEach && !options.stateJson.empty())
                    WriteVisibleState(runtime, options.stateJson + ".level" + std::to_string(index) + ".json");
            }
        }
        if (options.untilLevel && levelStarted && level >= *options.untilLevel) return false;
        if (options.levelEnds && levelEnds >= *options.levelEnds) return false;
        if (scene && level >= 1 && scene->Time() >= nextMinute && !options.quiet) {
            nextMinute += 60.0;
            nlohmann::json s = VisibleState(runtime);
            int open = 0;
            for (const auto& t : s["tables"])
                if (t["state"] == "open") ++open;
            std::printf("level %d  %4.0f min  money %s  stations %zu  tables %d  customers %d%s%s\n", level,
                        scene->Time() / 60.0, s["wallet"]["text"].get<std::string>().c_str(), s["stations"].size(), open,
                        s["customers"].get<int>(), autoplay ? "  doing: " : "",
                        autoplay ? autoplay->Doing().c_str() : "");
            std::fflush(stdout);
        }
        return true;
    }

    void Summary() {
        if (levelStarted) Finish();
        if (options.quiet || rows.empty()) return;
        std::printf("level  simulated   wall\n");
        for (const auto& r : rows) std::printf("%5d  %7.1f s  %6.1f s%s\n", r.level, r.game, r.wall, r.finished ? "" : "  (running)");
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Row {
        int level;
        double game, wall;
        bool finished;
    };
    void Finish() {
        engine::Scene* scene = runtime.CurrentScene();
        double game = scene && runtime.CurrentBuildIndex() == level ? scene->Time() : lastGame;
        rows.push_back({level, game, std::chrono::duration<double>(Clock::now() - levelWallStart).count(),
                        runtime.CurrentBuildIndex() != level});
        levelStarted = false;
    }
    const Options& options;
    engine::Runtime& runtime;
    Clock::time_point wallStart, levelWallStart;
    int seenLoads = 0, level = 0, levelEnds = 0;
    bool levelStarted = false;
    double levelGameStart = 0.0, nextMinute = 60.0, lastGame = 0.0;
    std::vector<Row> rows;
};

}  // namespace

int RunSession(const Options& options, const char* argv0) {
    game::RegisterGameComponents();
    if (options.checkContent) return RunContentCheck(FindContent(options, argv0));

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
        auto& input = runtime.Service<engine::InputService>();
        if (!options.record.empty()) input.RecordToFile(options.record);
        if (!options.replay.empty()) input.ReplayFile(options.replay);
        std::unique_ptr<Autoplay> autoplay;
        if (options.autoplay) autoplay = std::make_unique<Autoplay>(runtime);
        RunWatch watch(options, runtime);
        watch.autoplay = autoplay.get();
        runtime.LoadSceneNow(0);
#ifdef SUSHIYA_WINDOW
        if (!options.headless) {
            WindowOptions w;
            w.screenshot = options.screenshot;
            w.frames = options.frames;
            w.seconds = options.seconds ? *options.seconds : -1.0;
            w.width = options.windowWidth;
            w.height = options.windowHeight;
            // A played window is remembered; scripted pictures leave the player's settings alone.
            if (options.screenshot.empty()) w.settingsFile = WindowSettingsFile().string();
            auto perFrame = [&] {
                if (autoplay) autoplay->BeforeFrame();
                return watch.Continue();
            };
            WindowResult r = RunWindow(runtime, w, perFrame, [] { return stopRequested.load(); });
            if (r != WindowResult::NoDisplay) {
                watch.Summary();
                if (!options.stateJson.empty()) WriteVisibleState(runtime, options.stateJson);
                return prefs->Close() && r == WindowResult::Finished ? 0 : 1;
            }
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
        for (std::uint64_t frame = 0; frame < frameLimit && !stopRequested; ++frame) {
            if (autoplay) autoplay->BeforeFrame();
            if (!watch.Continue()) break;
            runtime.Frame(dt);
        }
        watch.Summary();
        if (!options.stateJson.empty() && !WriteVisibleState(runtime, options.stateJson)) {
            prefs->Close();
            return 1;
        }
    } catch (const engine::ContentError& e) {
        std::fprintf(stderr, "sushiya: %s\n", e.what());
        prefs->Close();
        return 2;
    } catch (const engine::InputRecordingError& e) {
        std::fprintf(stderr, "sushiya: %s\n", e.what());
        prefs->Close();
        return 2;
    }
    return prefs->Close() ? 0 : 1;
}

}  // namespace app
