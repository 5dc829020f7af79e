// The simulation frame at the busiest moment of level 5: every pad paid (all
// tables open, every station and shelf built), chefs hired at every station,
// the built-in player stocking and serving, run until customers and belts are
// saturated. Then, per frame: the whole frame (median, 99th percentile), its
// stages (physics, navigation, game logic, tweens, store commit) and the heap
// allocations made inside it.
//
//   bench_sim_busiest [--warmup SECONDS] [--frames N] [--plates N] [--seed N] [--state-json FILE]
//
// Target: a median frame of at most 0.25 ms on one core, and no allocation in
// a steady frame in which no object is created.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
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
#include "game/GameComponents.h"

// --- heap allocations, counted on the frame's thread while asked --------------------------------

namespace {
thread_local bool countAllocations = false;
thread_local std::uint64_t allocations = 0;

void* Allocate(std::size_t size) {
    if (countAllocations) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* AllocateAligned(std::size_t size, std::align_val_t align) {
    if (countAllocations) ++allocations;
    std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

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
                    double callbacks = std::min(us, st.dispatchMilliseconds * 1000.0);
                    frame[Logic] += callbacks;
                    us -= callbacks;
                }
        frame[GroupOf(stage)] += us;
    }
    double frame[GroupCount] = {};
    /// Physics steps seen, and their summed split in milliseconds (sync, Bullet, after, triggers, callbacks).
    int steps = 0, bodies = 0, pairs = 0;
    double stepSplit[5] = {};

private:
    engine::Runtime& runtime;
    Clock::time_point began;
};

struct Options {
    double warmup = 300.0;
    int frames = 6000;
    int plates = 80;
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
        if (!end || *end || o.warmup < 0 || o.frames <= 0 || o.plates <= 0) {
            std::fprintf(stderr, "bench_sim_busiest: %s needs a positive number, not '%s'\n", a.c_str(), v);
            return false;
        }
        ++i;
    }
    return true;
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
            if (runtime.CurrentScene()->FrameCount() % 240 == 0) bench::Restock(*runtime.CurrentScene(), options.plates);
            autoplay.BeforeFrame();
            runtime.Frame(bench::kFrame);
        }
    };
    if (!bench::StartLevel(runtime, 5, step)) return 1;
    bench::BuyEverything(runtime, step);
    // The crowd builds up: customers arrive up to the cap, belts fill.
    for (double t = 0; t < options.warmup; t += 30.0) {
        step(30.0);
        bench::Crowd c = bench::Count(*runtime.CurrentScene());
        std::printf("warm-up %4.0f s: customers %d, plates %d, objects %d, stations %d (worked %d), tables %d\n",
                    t + 30.0, c.customers, c.plates, c.objects, c.stations, c.worked, c.tables);
    }

    if (!options.stateJson.empty() && !app::WriteVisibleState(runtime, options.stateJson)) return 1;

    std::vector<double> whole;
    std::vector<std::uint64_t> allocs;
    std::vector<std::size_t> objects;
    whole.reserve(static_cast<std::size_t>(options.frames));
    for (int f = 0; f < options.frames; ++f) {
        if (runtime.CurrentScene()->FrameCount() % 240 == 0) bench::Restock(*runtime.CurrentScene(), options.plates);
        autoplay.BeforeFrame();
        const auto before = bench::Population(*runtime.CurrentScene());
        allocations = 0;
        countAllocations = true;
        auto start = Clock::now();
        runtime.Frame(bench::kFrame);
        auto end = Clock::now();
        countAllocations = false;
        whole.push_back(Micros(end - start));
        allocs.push_back(allocations);
        objects.push_back(bench::Population(*runtime.CurrentScene()) != before ? 1 : 0);
    }

    StageClock clock(runtime);
    runtime.SetStageListener(&clock);
    std::vector<double> groups[GroupCount];
    for (int f = 0; f < options.frames; ++f) {
        if (runtime.CurrentScene()->FrameCount() % 240 == 0) bench::Restock(*runtime.CurrentScene(), options.plates);
        autoplay.BeforeFrame();
        std::fill(std::begin(clock.frame), std::end(clock.frame), 0.0);
        runtime.Frame(bench::kFrame);
        for (int g = 0; g < GroupCount; ++g) groups[g].push_back(clock.frame[g]);
    }
    runtime.SetStageListener(nullptr);

    bench::Crowd c = bench::Count(*runtime.CurrentScene());
    std::printf("\nlevel 5, busiest: customers %d, plates %d, objects %d, stations %d (worked %d), tables %d\n",
                c.customers, c.plates, c.objects, c.stations, c.worked, c.tables);
    std::printf("whole frame (%d frames): median %.1f us, p99 %.1f us, max %.1f us\n", options.frames,
                bench::Percentile(whole, 0.5), bench::Percentile(whole, 0.99), bench::Percentile(whole, 1.0));
    std::printf("%-14s %10s %10s %10s\n", "stage", "median us", "mean us", "p99 us");
    for (int g = 0; g < GroupCount; ++g) {
        double sum = 0;
        for (double v : groups[g]) sum += v;
        std::printf("%-14s %10.1f %10.1f %10.1f\n", kGroupNames[g], bench::Percentile(groups[g], 0.5),
                    sum / static_cast<double>(groups[g].size()), bench::Percentile(groups[g], 0.99));
    }
    if (clock.steps > 0) {
        auto ms = [&](int i) { return clock.stepSplit[i] * 1000.0 / clock.steps; };
        std::printf("one physics step (%d bodies, %d trigger pairs), mean us: sync %.0f, Bullet step %.0f, "
                    "after %.0f, trigger overlaps %.0f, trigger callbacks %.0f\n",
                    clock.bodies, clock.pairs, ms(0), ms(1), ms(2), ms(3), ms(4));
    }
    std::uint64_t steadyFrames = 0, steadyWithAlloc = 0, steadyAllocs = 0, total = 0;
    for (std::size_t i = 0; i < allocs.size(); ++i) {
        total += allocs[i];
        if (objects[i]) continue;
        ++steadyFrames;
        steadyAllocs += allocs[i];
        steadyWithAlloc += allocs[i] > 0;
    }
    std::printf("heap allocations: %.2f per frame on average; frames without a created or destroyed object: %llu, "
                "%llu of them allocate (%.2f allocations per such frame)\n",
                static_cast<double>(total) / static_cast<double>(allocs.size()),
                static_cast<unsigned long long>(steadyFrames), static_cast<unsigned long long>(steadyWithAlloc),
                steadyFrames ? static_cast<double>(steadyAllocs) / static_cast<double>(steadyFrames) : 0.0);
    prefs->Close();
    fs::remove_all(dir);
    return 0;
}
