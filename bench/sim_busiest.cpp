// The simulation frame at the busiest state of level 5: every pad paid (all
// tables open, every station and shelf built), chefs hired at every station,
// every upgrade bought (so the kitchen outcooks the diners and the belts fill),
// the built-in player stocking and serving, customers sent while below the
// spawner's cap, run until the cap is reached and the belts are loaded. Then, per frame: the whole frame,
// apart for frames with and without a physics step (median, mean, p99), its
// stages (physics, navigation, game logic, tweens, store commit), and every
// call into the allocator made inside it (malloc and its kin, which operator
// new, Bullet, Detour and SQLite all go through).
//
//   bench_sim_busiest [--warmup SECONDS] [--frames N] [--plates N] [--bills N] [--seed N] [--state-json FILE]
//
// SUSHIYA_BENCH_ALLOCATION_SITES=1 also prints where the steady frames allocate.
// SUSHIYA_BENCH_PERF_CONTROL=FIFO writes "enable" to a perf control fifo once the
// warm-up is over, so that `perf record -D -1 --control fifo:FIFO` samples only the
// measured frames (docs/benchmarks.md).
// --warmup is the longest warm-up; it ends earlier once the scene is full.
// Targets: frames with a physics step at most 0.3 ms median, and no allocation
// in a steady frame (one in which no object is created or destroyed).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/StateDump.h"
#include "app/autoplay/Autoplay.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/FrameStages.h"
#include "engine/scene/Runtime.h"
#include "bench/BusyLevel.h"
#include "bench/support/CountedHeap.h"
#include "game/GameComponents.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The report's groups of frame stages.
enum Group { Physics, Navigation, Logic, Tweens, Store, Other, GroupCount };
const char* const kGroupNames[] = {"physics", "navigation", "game logic", "tweens", "store commit", "other"};

Group GroupOf(engine::FrameStage s) {
    switch (s) {
        case engine::FrameStage::FixedStep: return Physics;
        case engine::FrameStage::BeforeUpdate: return Navigation;
        case engine::FrameStage::Animate: return Tweens;
        case engine::FrameStage::StoreCommit: return Store;
        case engine::FrameStage::EndOfFrame:
        case engine::FrameStage::Input: return Other;
        default: return Logic;
    }
}

// Sums each group's time over one frame; trigger callbacks count as game logic.
class StageClock : public engine::FrameStageListener {
public:
    explicit StageClock(engine::Runtime& runtime) : runtime(runtime) {}
    void StageBegin(engine::FrameStage) override { began = Clock::now(); }
    void StageEnd(engine::FrameStage stage) override {
        double us = Micros(Clock::now() - began);
        if (stage == engine::FrameStage::FixedStep)
            if (engine::Scene* scene = runtime.CurrentScene())
                if (auto* physics = scene->FindSystem<engine::PhysicsWorld>()) {
                    const engine::PhysicsStepStats& st = physics->LastStepStats();
                    ++steps;
                    stepSplit[0] += st.syncMilliseconds;
                    stepSplit[1] += st.simulateMilliseconds;
                    stepSplit[2] += st.afterMilliseconds;
                    stepSplit[3] += st.triggerMilliseconds;
                    stepSplit[4] += st.dispatchMilliseconds;
                    bodies = st.bodies;
                    pairs = st.triggerPairs;
                    manifolds += st.contactManifolds;
                    points += st.contactPoints;
                    double callbacks = std::min(us, st.dispatchMilliseconds * 1000.0);
                    frame[Logic] += callbacks;
                    us -= callbacks;
                }
        frame[GroupOf(stage)] += us;
    }
    double frame[GroupCount] = {};
    /// Physics steps seen, and their summed split in milliseconds (sync, Bullet, after, triggers, callbacks).
    int steps = 0, bodies = 0, pairs = 0;
    /// Contact manifolds with points, and their points, summed over the steps seen.
    double manifolds = 0, points = 0;
    double stepSplit[5] = {};

private:
    engine::Runtime& runtime;
    Clock::time_point began;
};

struct Options {
    double warmup = 600.0;
    int frames = 6000;
    int plates = 80;
    int bills = 12;  ///< bills a table keeps lying on it
    std::uint64_t seed = 1;
    std::string stateJson;  ///< where to write the visible state after the warm-up
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        char* end = nullptr;
        if (a == "--warmup" && v) {
            o.warmup = std::strtod(v, &end);
        } else if (a == "--frames" && v) {
            o.frames = static_cast<int>(std::strtol(v, &end, 10));
        } else if (a == "--plates" && v) {
            o.plates = static_cast<int>(std::strtol(v, &end, 10));
        } else if (a == "--bills" && v) {
            o.bills = static_cast<int>(std::strtol(v, &end, 10));
        } else if (a == "--seed" && v) {
            o.seed = std::strtoull(v, &end, 10);
        } else if (a == "--state-json" && v) {
            o.stateJson = v;
            ++i;
            continue;
        } else {
            std::fprintf(stderr, "bench_sim_busiest: unknown argument '%s'\n", a.c_str());
            return false;
        }
        if (!end || *end || o.warmup < 0 || o.frames <= 0 || o.plates <= 0 || o.bills < 0) {
            std::fprintf(stderr, "bench_sim_busiest: %s needs a number above 0 (--bills: 0 or more), not '%s'\n", a.c_str(), v);
            return false;
        }
        ++i;
    }
    return true;
}

// Every two seconds: input shelves topped up, customers sent while below the cap,
// bills beyond a table's pile collected.
void Supply(engine::Scene& scene, int plates, int bills) {
    bench::Restock(scene, plates);
    bench::FillToCap(scene, 6);
    bench::CollectBillsAbove(scene, bills);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) return 2;
    game::RegisterGameComponents();

    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("sushiya-busiest-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    auto prefs = engine::PreferenceStore::Open(dir / "prefs.sqlite3", error);
    if (!prefs) {
        std::fprintf(stderr, "bench_sim_busiest: %s\n", error.c_str());
        return 2;
    }
    engine::Runtime runtime(SUSHIYA_CONTENT_DIR, *prefs, options.seed);
    app::Autoplay autoplay(runtime);
    // The built-in player at the stick, the supplier every two seconds.
    auto step = [&](double seconds) {
        for (int f = 0, n = static_cast<int>(seconds * 120.0 + 0.5); f < n; ++f) {
            if (runtime.CurrentScene()->FrameCount() % 240 == 0) Supply(*runtime.CurrentScene(), options.plates, options.bills);
            autoplay.BeforeFrame();
            runtime.Frame(bench::kFrame);
        }
    };
    if (!bench::StartLevel(runtime, 5, step)) return 1;
    bench::BuyEverything(runtime, step);
    bench::BuyEveryUpgrade(*runtime.CurrentScene());
    // The crowd builds up: customers arrive up to the cap, belts fill.
    auto full = [&](const bench::Crowd& c) {
        return c.waiting >= c.customerCap && c.tablesOpen == c.tables && c.plates >= options.plates * 9 / 10;
    };
    double warmed = 0;
    for (bool done = false; !done && warmed < options.warmup;) {
        step(30.0);
        warmed += 30.0;
        bench::Crowd c = bench::Count(*runtime.CurrentScene());
        done = warmed >= 60.0 && full(c);
        std::printf("warm-up %4.0f s: %s\n", warmed, bench::Describe(c).c_str());
    }

    if (!options.stateJson.empty() && !app::WriteVisibleState(runtime, options.stateJson)) return 1;
    if (const char* fifo = std::getenv("SUSHIYA_BENCH_PERF_CONTROL"); fifo && *fifo) {
        if (std::FILE* control = std::fopen(fifo, "w")) {
            std::fputs("enable\n", control);
            std::fclose(control);
        } else {
            std::fprintf(stderr, "bench_sim_busiest: cannot write to the perf control fifo '%s'\n", fifo);
        }
    }

    auto* physics = runtime.CurrentScene()->FindSystem<engine::PhysicsWorld>();
    std::vector<double> stepped, plain;
    std::vector<std::uint64_t> allocs;
    std::vector<char> steady;
    bench::Crowd least = bench::Count(*runtime.CurrentScene()), most = least;
    for (int f = 0; f < options.frames; ++f) {
        if (runtime.CurrentScene()->FrameCount() % 240 == 0) Supply(*runtime.CurrentScene(), options.plates, options.bills);
        autoplay.BeforeFrame();
        const auto before = bench::Population(*runtime.CurrentScene());
        const std::uint64_t steps = physics ? physics->StepCount() : 0;
        bench::heap::Begin();
        auto start = Clock::now();
        runtime.Frame(bench::kFrame);
        auto end = Clock::now();
        allocs.push_back(bench::heap::End());
        (physics && physics->StepCount() != steps ? stepped : plain).push_back(Micros(end - start));
        steady.push_back(bench::Population(*runtime.CurrentScene()) == before ? 1 : 0);
        bench::heap::KeepSites(steady.back() != 0);  // SUSHIYA_BENCH_ALLOCATION_SITES: steady frames' only
        if (f % 600 == 599) {
            bench::Crowd c = bench::Count(*runtime.CurrentScene());
            least.customers = std::min(least.customers, c.customers);
            most.customers = std::max(most.customers, c.customers);
            least.plates = std::min(least.plates, c.plates);
            most.plates = std::max(most.plates, c.plates);
        }
    }

    StageClock clock(runtime);
    runtime.SetStageListener(&clock);
    std::vector<double> groups[GroupCount];
    for (int f = 0; f < options.frames; ++f) {
        if (runtime.CurrentScene()->FrameCount() % 240 == 0) Supply(*runtime.CurrentScene(), options.plates, options.bills);
        autoplay.BeforeFrame();
        std::fill(std::begin(clock.frame), std::end(clock.frame), 0.0);
        runtime.Frame(bench::kFrame);
        for (int g = 0; g < GroupCount; ++g) groups[g].push_back(clock.frame[g]);
    }
    runtime.SetStageListener(nullptr);

    bench::Crowd c = bench::Count(*runtime.CurrentScene());
    std::printf("\nlevel 5, busiest, at the end: %s\n", bench::Describe(c).c_str());
    std::printf("while measured: customers %d-%d, plates %d-%d\n", least.customers, most.customers, least.plates,
                most.plates);
    std::vector<double> whole = stepped;
    whole.insert(whole.end(), plain.begin(), plain.end());
    std::printf("%-26s %7s %10s %10s %10s %10s\n", "frames", "count", "median us", "mean us", "p99 us", "max us");
    auto row = [](const char* name, const std::vector<double>& v) {
        bench::Spread s = bench::SpreadOf(v);
        std::printf("%-26s %7zu %10.1f %10.1f %10.1f %10.1f\n", name, s.count, s.median, s.mean, s.p99, s.max);
    };
    row("all", whole);
    row("with a physics step", stepped);
    row("without a physics step", plain);
    std::printf("\n%-14s %10s %10s %10s\n", "stage", "median us", "mean us", "p99 us");
    for (int g = 0; g < GroupCount; ++g) {
        bench::Spread s = bench::SpreadOf(groups[g]);
        std::printf("%-14s %10.1f %10.1f %10.1f\n", kGroupNames[g], s.median, s.mean, s.p99);
    }
    if (clock.steps > 0) {
        auto ms = [&](int i) { return clock.stepSplit[i] * 1000.0 / clock.steps; };
        std::printf("one physics step (%d bodies, %d trigger pairs, %.0f touching pairs with %.0f contact points "
                    "on average), mean us: sync %.0f, Bullet step %.0f, after %.0f, trigger overlaps %.0f, trigger "
                    "callbacks %.0f\n",
                    clock.bodies, clock.pairs, clock.manifolds / clock.steps, clock.points / clock.steps, ms(0), ms(1),
                    ms(2), ms(3), ms(4));
    }
    if (!bench::heap::Counting()) {
        std::printf("allocations: not counted in a sanitizer build\n");
    } else {
        std::uint64_t steadyFrames = 0, steadyWithAlloc = 0, steadyAllocs = 0, total = 0, worst = 0;
        for (std::size_t i = 0; i < allocs.size(); ++i) {
            total += allocs[i];
            if (!steady[i]) continue;
            ++steadyFrames;
            steadyAllocs += allocs[i];
            steadyWithAlloc += allocs[i] > 0;
            worst = std::max(worst, allocs[i]);
        }
        std::printf("allocations (malloc family, operator new included): %.2f per frame on average; steady frames "
                    "(no object created or destroyed): %llu, %llu of them allocate, %.2f allocations per steady "
                    "frame, at most %llu\n",
                    static_cast<double>(total) / static_cast<double>(allocs.size()),
                    static_cast<unsigned long long>(steadyFrames), static_cast<unsigned long long>(steadyWithAlloc),
                    steadyFrames ? static_cast<double>(steadyAllocs) / static_cast<double>(steadyFrames) : 0.0,
                    static_cast<unsigned long long>(worst));
    }
    bench::heap::ReportSites(15);
    prefs->Close();
    fs::remove_all(dir);
    return 0;
}
