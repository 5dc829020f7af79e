// The headless speed of each level on its own: the built-in player plays every
// level from a store saved at that level's start, as `sushiya --headless
// --autoplay` runs it (a store file, fixed 1/120 s frames), until the level
// ends. Per level: simulated and wall time, the speed-up, the mean and median
// frame, the slowest frame and when it came, allocations per frame.
//
//   bench_level_speed [--levels 1,2,5] [--seconds S] [--stores DIR] [--seed N]
//
// The level-start stores are made first by the built-in player from an empty
// store (it plays levels 1 to 4 through, copying the store as each level
// starts); with --stores they are kept in DIR and reused by later runs.
// --seconds stops each level after S simulated seconds instead of at its end.
// Target: every level at least 100x real time (a mean frame under 83 us).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/autoplay/Autoplay.h"
#include "bench/BusyLevel.h"
#include "bench/support/CountedHeap.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "game/GameComponents.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLevels = 5;
// Far beyond any level's length: a player that stalls must not run for ever.
constexpr double kLongestLevelSeconds = 4.0 * 3600.0;

struct Options {
    std::vector<int> levels{1, 2, 3, 4, 5};
    double seconds = 0.0;  // 0: to the level's end
    fs::path stores;       // empty: a temporary folder
    std::uint64_t seed = 1;
};

bool ParseLevels(const std::string& text, std::vector<int>& out) {
    out.clear();
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char* end = nullptr;
        long level = std::strtol(part.c_str(), &end, 10);
        if (part.empty() || !end || *end || level < 1 || level > kLevels) return false;
        out.push_back(static_cast<int>(level));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return !out.empty();
}

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "bench_level_speed: '%s' needs a value\n", a.c_str());
            return false;
        }
        std::string v = argv[++i];
        char* end = nullptr;
        if (a == "--levels") {
            if (!ParseLevels(v, o.levels)) {
                std::fprintf(stderr, "bench_level_speed: --levels takes levels 1 to %d separated by commas, not '%s'\n",
                             kLevels, v.c_str());
                return false;
            }
        } else if (a == "--seconds") {
            o.seconds = std::strtod(v.c_str(), &end);
            if (!end || *end || !(o.seconds >= 0.0) || o.seconds > kLongestLevelSeconds) {
                std::fprintf(stderr, "bench_level_speed: --seconds takes 0 (to the level's end) up to %.0f, not '%s'\n",
                             kLongestLevelSeconds, v.c_str());
                return false;
            }
        } else if (a == "--stores") {
            if (v.empty()) {
                std::fprintf(stderr, "bench_level_speed: --stores needs a folder\n");
                return false;
            }
            o.stores = v;
        } else if (a == "--seed") {
            unsigned long long seed = std::strtoull(v.c_str(), &end, 10);
            if (!end || *end || v[0] == '-') {
                std::fprintf(stderr, "bench_level_speed: --seed takes a whole number, not '%s'\n", v.c_str());
                return false;
            }
            o.seed = seed;
        } else {
            std::fprintf(stderr, "bench_level_speed: unknown argument '%s'\n", a.c_str());
            return false;
        }
    }
    return true;
}

fs::path StoreOf(const fs::path& folder, int level) { return folder / ("level" + std::to_string(level) + ".sqlite3"); }

// Copies a closed or checkpointed store, its journal too when one is left.
bool CopyStore(const fs::path& from, const fs::path& to) {
    std::error_code error;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(to.string() + suffix, error);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "bench_level_speed: cannot copy %s to %s: %s\n", from.c_str(), to.c_str(),
                     error.message().c_str());
        return false;
    }
    if (fs::path wal = from.string() + "-wal"; fs::exists(wal))
        fs::copy_file(wal, to.string() + "-wal", fs::copy_options::overwrite_existing, error);
    return !error;
}

// The built-in player from an empty store up to the start of level `last`,
// copying the store as each level starts.
bool MakeStores(const fs::path& folder, int last, std::uint64_t seed) {
    fs::path file = folder / "playing.sqlite3";
    fs::remove(file);
    std::string error;
    auto prefs = engine::PreferenceStore::Open(file, error);
    if (!prefs) {
        std::fprintf(stderr, "bench_level_speed: %s\n", error.c_str());
        return false;
    }
    engine::Runtime runtime(SUSHIYA_CONTENT_DIR, *prefs, seed);
    app::Autoplay autoplay(runtime);
    runtime.LoadSceneNow(0);
    int saved = 0;
    auto start = Clock::now();
    const auto limit = static_cast<std::uint64_t>(kLongestLevelSeconds * last * 120.0);
    for (std::uint64_t frame = 0; frame < limit && saved < last; ++frame) {
        autoplay.BeforeFrame();
        runtime.Frame(bench::kFrame);
        const int level = runtime.CurrentBuildIndex();
        if (level != saved + 1) continue;
        // The level's first frame has run: what it keeps of the last level is in the store.
        prefs->Commit();
        prefs->Checkpoint();
        if (!CopyStore(file, StoreOf(folder, level))) return false;
        saved = level;
        std::printf("store at the start of level %d made (%.0f s simulated, %.0f s wall)\n", level,
                    static_cast<double>(frame) * bench::kFrame,
                    std::chrono::duration<double>(Clock::now() - start).count());
        std::fflush(stdout);
    }
    prefs->Close();
    if (saved < last) std::fprintf(stderr, "bench_level_speed: the built-in player did not reach level %d\n", last);
    return saved == last;
}

struct Row {
    int level = 0;
    double simulated = 0, wall = 0;
    bench::Spread frames;
    double slowestAt = 0;  // simulated seconds into the level
    double allocationsPerFrame = 0;
    bool ended = false;
};

bool MeasureLevel(const fs::path& folder, int level, const Options& o, Row& row) {
    fs::path file = folder / "measured.sqlite3";
    if (!CopyStore(StoreOf(folder, level), file)) return false;
    std::string error;
    auto prefs = engine::PreferenceStore::Open(file, error);
    if (!prefs) {
        std::fprintf(stderr, "bench_level_speed: %s\n", error.c_str());
        return false;
    }
    row.level = level;
    {
        engine::Runtime runtime(SUSHIYA_CONTENT_DIR, *prefs, o.seed);
        app::Autoplay autoplay(runtime);
        Clock::time_point begun = Clock::now();
        runtime.LoadSceneNow(0);
        // The loading scene hands over to the saved level.
        for (int i = 0; i < 1200 && runtime.CurrentBuildIndex() != level; ++i) {
            autoplay.BeforeFrame();
            runtime.Frame(bench::kFrame);
        }
        if (runtime.CurrentBuildIndex() != level) {
            std::fprintf(stderr, "bench_level_speed: the store of level %d started scene %d\n", level,
                         runtime.CurrentBuildIndex());
            return false;
        }
        const double limit = o.seconds > 0 ? o.seconds : kLongestLevelSeconds;
        std::vector<double> times;
        times.reserve(static_cast<std::size_t>(std::min(limit, 7200.0) * 120.0));
        std::uint64_t allocations = 0;
        while (static_cast<double>(times.size()) * bench::kFrame < limit) {
            autoplay.BeforeFrame();
            bench::heap::Begin();
            auto start = Clock::now();
            runtime.Frame(bench::kFrame);
            auto end = Clock::now();
            allocations += bench::heap::End();
            bench::heap::KeepSites(true);
            times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            if (runtime.CurrentBuildIndex() != level) {
                row.ended = true;
                break;
            }
        }
        row.wall = std::chrono::duration<double>(Clock::now() - begun).count();
        row.simulated = static_cast<double>(times.size()) * bench::kFrame;
        row.frames = bench::SpreadOf(times);
        row.slowestAt = static_cast<double>(std::max_element(times.begin(), times.end()) - times.begin()) * bench::kFrame;
        row.allocationsPerFrame = static_cast<double>(allocations) / static_cast<double>(times.size());
    }
    prefs->Close();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) return 2;
    game::RegisterGameComponents();

    const bool temporary = options.stores.empty();
    fs::path folder = temporary ? fs::temp_directory_path() / ("sushiya-levels-" + std::to_string(::getpid()))
                                : options.stores;
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "bench_level_speed: cannot make the folder %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return 2;
    }
    int needed = 0;
    for (int level : options.levels)
        if (!fs::exists(StoreOf(folder, level))) needed = std::max(needed, level);
    if (needed > 0 && !MakeStores(folder, needed, options.seed)) return 1;

    std::printf("\n%5s %11s %8s %9s %9s %10s %11s %12s %10s\n", "level", "simulated s", "wall s", "speed-up",
                "mean us", "median us", "slowest ms", "slowest at s", "allocs/fr");
    int status = 0;
    for (int level : options.levels) {
        Row r;
        if (!MeasureLevel(folder, level, options, r)) {
            status = 1;
            continue;
        }
        std::printf("%5d %11.0f %8.1f %8.1fx %9.1f %10.1f %11.2f %12.1f %10.2f%s\n", r.level, r.simulated, r.wall,
                    r.simulated / r.wall, r.frames.mean, r.frames.median, r.frames.max / 1000.0, r.slowestAt,
                    r.allocationsPerFrame, r.ended || options.seconds > 0 ? "" : "  (did not end)");
        std::fflush(stdout);
    }
    if (temporary) fs::remove_all(folder, error);
    return status;
}
