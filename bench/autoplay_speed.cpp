// The headless speed-up: simulated seconds per wall-clock second of the
// built-in player from an empty store, as `sushiya --headless --new --autoplay`
// runs it (a store file, fixed 1/120 s frames, the player deciding before each
// frame), level by level.
//
//   bench_autoplay_speed [--seconds S] [--level-ends N] [--seed N]
//
// Stops after S simulated seconds (default 180) or N level ends. Target: at
// least 100x real time, an average frame under 83 us.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/autoplay/Autoplay.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "game/GameComponents.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double seconds = 180.0;
    int levelEnds = 0;  // 0: no limit
    std::uint64_t seed = 1;
};

// Arguments are taken in pairs, a flag and its value, so a flag in last place is refused like an
// unknown one. `o` keeps its defaults for flags not given.
bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc || (a != "--seconds" && a != "--level-ends" && a != "--seed")) {
            std::fprintf(stderr, "bench_autoplay_speed: unknown argument or missing value: '%s'\n", a.c_str());
            return false;
        }
        const char* v = argv[++i];
        char* end = nullptr;
        double number = std::strtod(v, &end);
        // Written as !(number > 0) so that NaN is refused along with zero and negatives; `*end`
        // catches trailing text such as "10s".
        if (!end || *end || !(number > 0)) {
            std::fprintf(stderr, "bench_autoplay_speed: %s needs a positive number, not '%s'\n", a.c_str(), v);
            return false;
        }
        if (a == "--seconds") o.seconds = number;
        // The fraction is cut off: 2.7 becomes 2, and 0.5 becomes 0, which means no limit.
        if (a == "--level-ends") o.levelEnds = static_cast<int>(number);
        if (a == "--seed") o.seed = static_cast<std::uint64_t>(number);
    }
    return true;
}

// One stretch of play in a level. It runs on until a different level starts, so the loading scene
// in between counts towards the level just left.
struct Row {
    int level = 0;
    std::uint64_t frames = 0;
    double wall = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) return 2;
    game::RegisterGameComponents();

    namespace fs = std::filesystem;
    // The process id keeps simultaneous runs apart; clearing the folder first makes sure the store
    // starts empty even if an earlier process with the same id left files.
    fs::path dir = fs::temp_directory_path() / ("sushiya-speed-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    auto prefs = engine::PreferenceStore::Open(dir / "prefs.sqlite3", error);
    if (!prefs) {
        std::fprintf(stderr, "bench_autoplay_speed: %s\n", error.c_str());
        return 2;
    }
    {
        // The runtime works on `*prefs`, so this block ends its life, and the autoplay's before
        // it, ahead of closing the store.
        engine::Runtime runtime(SUSHIYA_CONTENT_DIR, *prefs, options.seed);
        app::Autoplay autoplay(runtime);
        runtime.LoadSceneNow(0);

        constexpr double kFrame = 1.0 / 120.0;
        // Adding 0.5 rounds to the nearest frame: 180 s gives 21600.
        const auto limit = static_cast<std::uint64_t>(options.seconds * 120.0 + 0.5);
        std::vector<Row> rows;
        // Read after the first load, so that one is not mistaken for a change of scene.
        int loads = runtime.SceneLoadCount(), levelEnds = 0;
        Clock::time_point mark = Clock::now();
        for (std::uint64_t frame = 0; frame < limit; ++frame) {
            autoplay.BeforeFrame();
            runtime.Frame(kFrame);
            if (runtime.SceneLoadCount() != loads) {
                loads = runtime.SceneLoadCount();
                // Back to the loading scene: a level has ended.
                if (runtime.CurrentBuildIndex() == 0 && !rows.empty() && ++levelEnds == options.levelEnds) break;
            }
            const int level = runtime.CurrentBuildIndex();
            // The clock restarts when the first level appears, which leaves the initial loading
            // out of the figures. Returning to the same level continues its row.
            if (level >= 1 && (rows.empty() || rows.back().level != level)) {
                Clock::time_point now = Clock::now();
                if (!rows.empty()) rows.back().wall += std::chrono::duration<double>(now - mark).count();
                mark = now;
                rows.push_back({level, 0, 0.0});
            }
            if (!rows.empty()) ++rows.back().frames;
        }
        // The last row is still open when the loop ends, as rows are otherwise closed only by the
        // next level.
        if (!rows.empty()) rows.back().wall += std::chrono::duration<double>(Clock::now() - mark).count();

        std::printf("%5s %12s %9s %9s %14s\n", "level", "simulated s", "wall s", "speed-up", "us per frame");
        std::uint64_t frames = 0;
        double wall = 0;
        for (const Row& r : rows) {
            frames += r.frames;
            wall += r.wall;
            // For example, 21600 frames are 180 simulated seconds; done in 1.8 s of wall time that
            // is 100x, or 83.3 us per frame.
            double simulated = static_cast<double>(r.frames) * kFrame;
            std::printf("%5d %12.1f %9.2f %8.1fx %14.1f\n", r.level, simulated, r.wall, simulated / r.wall,
                        r.wall * 1e6 / static_cast<double>(r.frames));
        }
        // Taken from the summed frames and times rather than by averaging the rows, so long levels
        // weigh more.
        double simulated = static_cast<double>(frames) * kFrame;
        std::printf("%5s %12.1f %9.2f %8.1fx %14.1f\n", "all", simulated, wall, simulated / wall,
                    wall * 1e6 / static_cast<double>(frames));
    }
    prefs->Close();
    fs::remove_all(dir);
    return 0;
}
