#include "app/Session.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#ifdef SUSHIYA_WINDOW
#include "app/FrontEndModule.h"
#endif
#include "app/ContentCheck.h"
#include "app/PageHooks.h"
#include "app/StateDump.h"
#include "app/autoplay/Autoplay.h"
#include "engine/input/InputService.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "game/view/Registration.h"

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

// A recording is short lines of text; reading stops at these sizes, so a device
// (/dev/zero) or a huge file is refused before it fills memory. 256 MiB holds
// more than ten hours of input changed every frame.
constexpr std::size_t kMaxReplayBytes = std::size_t{256} << 20;
constexpr std::size_t kMaxReplayLineBytes = 4096;

std::vector<engine::InputEvent> ReadReplay(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) throw engine::InputRecordingError(path + ": cannot open the input recording: " + std::strerror(errno));
    std::string text;
    std::size_t lineLength = 0, lineNumber = 1;
    char buffer[1 << 16];
    while (std::size_t count = std::fread(buffer, 1, sizeof buffer, file.get())) {
        for (std::size_t i = 0; i < count; ++i) {
            if (buffer[i] == '\n') {
                lineLength = 0;
                ++lineNumber;
            } else if (++lineLength > kMaxReplayLineBytes) {
                throw engine::InputRecordingError(path + ":" + std::to_string(lineNumber) + ": a line longer than " +
                                                  std::to_string(kMaxReplayLineBytes) +
                                                  " bytes; this is not an input recording");
            }
        }
        if (text.size() + count > kMaxReplayBytes)
            throw engine::InputRecordingError(path + ": longer than " + std::to_string(kMaxReplayBytes >> 20) +
                                              " MiB; this is not an input recording");
        text.append(buffer, count);
    }
    if (std::ferror(file.get()))
        throw engine::InputRecordingError(path + ": cannot read the input recording: " + std::strerror(errno));
    std::istringstream in(std::move(text));
    return engine::ReadInputRecording(in, path);
}

// Whether `path` can be written, tried before the game starts so that a long run
// does not end in a lost file; creates it empty when missing, as writing will.
bool CanWrite(const char* option, const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "sushiya: %s: cannot write '%s': %s\n", option, path.c_str(), std::strerror(errno));
        return false;
    }
    ::close(fd);
    return true;
}

// The input recording's stream, watched for write errors (a full disk, /dev/full):
// the first one is reported when it happens, and the run then ends with 1.
class RecordingFile {
public:
    bool Open(engine::InputService& input, const std::string& path) {
        this->path = path;
        stream.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!stream) {
            std::fprintf(stderr, "sushiya: --record: cannot write '%s': %s\n", path.c_str(), std::strerror(errno));
            return false;
        }
        input.RecordTo(stream);  // writes and flushes the header line
        if (!stream) {
            std::fprintf(stderr, "sushiya: --record: cannot write '%s': %s\n", path.c_str(), std::strerror(errno));
            return false;
        }
        return true;
    }
    /// Once a frame: reports the first failed write. (errno no longer tells why by now:
    /// the write happened somewhere in the frame.)
    void Check() {
        if (path.empty() || failed || stream) return;
        failed = true;
        std::fprintf(stderr,
                     "sushiya: --record: writing '%s' failed (is the disk full?); the recording is incomplete\n",
                     path.c_str());
    }
    /// Writes what is left; false when anything was lost.
    bool Finish(engine::InputService& input) {
        if (path.empty()) return true;
        input.StopRecording();
        Check();
        stream.close();
        Check();
        return !failed;
    }

private:
    std::string path;
    std::ofstream stream;
    bool failed = false;
};

// Watches a run for its stop conditions and prints a line each simulated minute.
class RunWatch {
public:
    RunWatch(const Options& o, engine::Runtime& rt) : options(o), runtime(rt), wallStart(Clock::now()) {}
    /// The built-in player, to say what it is doing in the progress lines.
    const Autoplay* autoplay = nullptr;
    /// A state written at a level start could not be saved (reported).
    bool stateWriteFailed = false;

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
                if (options.stateJsonEach && !options.stateJson.empty() &&
                    !WriteVisibleState(runtime, options.stateJson + ".level" + std::to_string(index) + ".json"))
                    stateWriteFailed = true;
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
    game::view::RegisterGame();
    if (options.checkContent) return RunContentCheck(FindContent(options, argv0));
#ifdef SUSHIYA_WINDOW
    // Before anything is opened or written: without its front-end a windowed run
    // ends here, with the store untouched.
    const FrontEnd* frontEnd = nullptr;
    if (!options.headless) {
        std::string error;
        frontEnd = LoadFrontEnd(error);
        if (!frontEnd) {
            std::fprintf(stderr, "sushiya: %s\n", error.c_str());
            return 2;
        }
    }
#endif

    fs::path prefsFile = options.prefs.empty() ? engine::PreferenceStore::DefaultFile() : fs::path(options.prefs);
    if (!options.stateJson.empty() && !CanWrite("--state-json", options.stateJson)) return 2;
    std::string error;
    engine::PreferenceStore::Options storeOptions;
    storeOptions.startFresh = options.fresh;
    std::unique_ptr<engine::PreferenceStore> prefs = engine::PreferenceStore::Open(prefsFile, error, storeOptions);
    if (!prefs) {
        std::fprintf(stderr, "sushiya: %s\n", error.c_str());
        return 2;
    }

    fs::path content = FindContent(options, argv0);
    // Outlives the runtime: the input service flushes into it when it goes.
    RecordingFile recording;
    engine::Runtime runtime(content, *prefs, options.seed);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    try {
        auto& input = runtime.Service<engine::InputService>();
        if (!options.record.empty() && !recording.Open(input, options.record)) {
            prefs->Close();
            return 2;
        }
        if (!options.replay.empty()) input.Replay(ReadReplay(options.replay));
        std::unique_ptr<Autoplay> autoplay;
        if (options.autoplay) autoplay = std::make_unique<Autoplay>(runtime);
        RunWatch watch(options, runtime);
        watch.autoplay = autoplay.get();
        // What the run leaves: the state, the recording, the store. Any of them lost: exit 1.
        auto finish = [&](bool ran) {
            watch.Summary();
            bool written = !watch.stateWriteFailed;
            if (!options.stateJson.empty() && !WriteVisibleState(runtime, options.stateJson)) written = false;
            if (!recording.Finish(input)) written = false;
            bool saved = prefs->Close();
            return saved && written && ran ? 0 : 1;
        };
        runtime.LoadSceneNow(0);
#ifdef SUSHIYA_WINDOW
        if (frontEnd) {
            WindowOptions w;
            w.screenshot = options.screenshot;
            w.frames = options.frames;
            w.seconds = options.seconds ? *options.seconds : -1.0;
            w.width = options.windowWidth;
            w.height = options.windowHeight;
            // A played window is remembered; scripted pictures leave the player's settings alone.
            if (options.screenshot.empty()) w.settingsFile = frontEnd->windowSettingsFile().string();
            auto perFrame = [&] {
                PageFrame(runtime);
                if (autoplay) autoplay->BeforeFrame();
                recording.Check();
                return watch.Continue();
            };
            WindowResult r = frontEnd->runWindow(runtime, w, perFrame, [] { return stopRequested.load(); });
            PageDetach();
            if (r != WindowResult::NoDisplay) return finish(r == WindowResult::Finished);
            if (!options.screenshot.empty()) {
                std::fprintf(stderr, "sushiya: --screenshot needs a display\n");
                return 2;
            }
        }
#else
        if (!options.headless) std::fprintf(stderr, "sushiya: built without the window front-end; running headless\n");
#endif
        const double dt = 1.0 / 120.0;
        // --seconds is at most 1e9 (checked with the options), so the frame count is exact.
        std::uint64_t frameLimit = options.seconds ? static_cast<std::uint64_t>(*options.seconds * 120.0 + 0.5)
                                                   : UINT64_MAX;
        for (std::uint64_t frame = 0; frame < frameLimit && !stopRequested; ++frame) {
            if (autoplay) autoplay->BeforeFrame();
            recording.Check();
            if (!watch.Continue()) break;
            runtime.Frame(dt);
        }
        return finish(true);
    } catch (const engine::ContentError& e) {
        std::fprintf(stderr, "sushiya: %s\n", e.what());
        prefs->Close();
        return 2;
    } catch (const engine::InputRecordingError& e) {
        std::fprintf(stderr, "sushiya: %s\n", e.what());
        prefs->Close();
        return 2;
    }
}

}  // namespace app
