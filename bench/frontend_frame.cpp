// The window front-end's frame time on the busiest level: level 5 with every
// pad paid, every table open and every station staffed, a couple of minutes
// into the service, the built-in player at work. One frame is the whole loop
// (events, simulation, scene and UI drawing, swap), measured between the
// starts of consecutive frames; the simulation alone is timed headless on the
// same state for comparison.
//
//   SDL_VIDEODRIVER=offscreen bench_frontend_frame            (no X server)
//   xvfb-run -a -s "-screen 0 720x1280x24" env SDL_VIDEODRIVER=x11 bench_frontend_frame
//
// Options: --frames N (measured frames, default 1200), --warmup S (simulated
// seconds before measuring, default 120), --store PATH (fill this store file
// instead of one in memory and keep it: `sushiya --prefs PATH` then opens the
// same full level).

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/StateDump.h"
#include "app/autoplay/Autoplay.h"
#include "app/window/Window.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/GameComponents.h"
#include "game/kitchen/Station.h"
#include "game/progression/UnlockManager.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kStep = 1.0 / 120.0;
constexpr int kLevel = 5;

void Boot(engine::Runtime& runtime) {
    runtime.LoadSceneNow(0);
    for (int i = 0; i < 240 && runtime.CurrentBuildIndex() != kLevel; ++i) runtime.Frame(kStep);
    if (runtime.CurrentBuildIndex() != kLevel) {
        std::fprintf(stderr, "bench_frontend_frame: level %d did not load\n", kLevel);
        std::exit(1);
    }
    for (int i = 0; i < 120; ++i) runtime.Frame(kStep);
}

// Pays every pad the level offers (but the lift, which would end it) and hires
// every station's chef, then reloads: paid stations offer their shelf pads and
// the table manager the next tables, so repeat until nothing is left to pay.
int FillLevel(engine::Runtime& runtime, engine::PreferenceStore& prefs) {
    prefs.SetInt("Level", kLevel);
    prefs.SetInt("Level_dt" + std::to_string(kLevel), 1);  // no arrival lift
    for (const char* system : {"雇人系统", "玩家升级系统", "厨师升级系统"}) prefs.SetInt(system + std::to_string(kLevel), 1);
    prefs.SetInt("cutsort", 99);  // the unlock order keeps them at its last slot
    prefs.SetInt("makesort", 99);
    for (int round = 1; round <= 40; ++round) {
        Boot(runtime);
        int paid = 0;
        for (const auto& object : runtime.CurrentScene()->Objects()) {
            if (object->IsDestroying()) continue;
            std::vector<game::UnlockManager*> pads;
            object->GetComponents(pads);
            for (game::UnlockManager* pad : pads) {
                if (pad->电梯 || pad->Unlocked() || !object->ActiveInHierarchy()) continue;
                if (pad->Paid() >= pad->needVale) continue;
                prefs.SetString(pad->PaidKey(), std::to_string(pad->needVale));
                ++paid;
            }
            std::vector<game::Station*> stations;
            object->GetComponents(stations);
            for (game::Station* station : stations)
                if (prefs.GetInt(station->HaveCraftKey()) != 1) {
                    prefs.SetInt(station->HaveCraftKey(), 1);
                    ++paid;
                }
        }
        if (paid == 0) return round;
    }
    std::fprintf(stderr, "bench_frontend_frame: the level still had pads to pay after 40 reloads\n");
    std::exit(1);
}

struct Figures {
    double median, p99, mean, worst;
};

Figures Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1) + 0.5)]; };
    double sum = 0;
    for (double v : ms) sum += v;
    return {at(0.5), at(0.99), sum / static_cast<double>(ms.size()), ms.back()};
}

void Print(const char* what, const Figures& f, std::size_t frames) {
    std::printf("%-34s median %7.2f ms   p99 %7.2f ms   mean %7.2f ms   worst %7.2f ms   (%zu frames)\n", what,
                f.median, f.p99, f.mean, f.worst, frames);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 1200;
    double warmup = 120.0;
    std::string storeFile;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--warmup") && i + 1 < argc) {
            warmup = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--store") && i + 1 < argc) {
            storeFile = argv[++i];
        } else {
            std::fprintf(stderr, "bench_frontend_frame: unknown argument '%s' (options: --frames N, --warmup S, --store PATH)\n",
                         argv[i]);
            return 2;
        }
    }
    if (frames < 10 || warmup < 0) {
        std::fprintf(stderr, "bench_frontend_frame: --frames must be at least 10 and --warmup not negative\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    game::RegisterGameComponents();
    std::unique_ptr<engine::PreferenceStore> prefs;
    if (storeFile.empty()) {
        prefs = engine::PreferenceStore::InMemory();
    } else {
        std::string error;
        prefs = engine::PreferenceStore::Open(storeFile, error);
        if (!prefs) {
            std::fprintf(stderr, "bench_frontend_frame: --store %s: %s\n", storeFile.c_str(), error.c_str());
            return 2;
        }
    }
    int rounds = 0;
    {
        // The filling runtime goes before the measured one: no leftovers of its scenes.
        engine::Runtime filler(SUSHIYA_CONTENT_DIR, *prefs);
        rounds = FillLevel(filler, *prefs);
    }
    engine::Runtime runtime(SUSHIYA_CONTENT_DIR, *prefs);

    Boot(runtime);
    app::Autoplay autoplay(runtime);
    for (int i = 0; i < static_cast<int>(warmup * 120.0); ++i) {
        autoplay.BeforeFrame();
        runtime.Frame(kStep);
    }
    nlohmann::json state = app::VisibleState(runtime);
    int open = 0;
    for (const auto& t : state["tables"])
        if (t["state"] == "open") ++open;
    std::printf("level %d filled in %d reloads: %zu stations, %d of %zu tables open, %d customers, %zu objects\n",
                state["level"].get<int>(), rounds, state["stations"].size(), open, state["tables"].size(),
                state["customers"].get<int>(), runtime.CurrentScene()->ObjectCount());

    // The window: the first frames build the GL objects and the font atlas; skip them.
    constexpr int kWindowWarmup = 60;
    std::vector<double> window;
    window.reserve(static_cast<std::size_t>(frames));
    Clock::time_point last;
    int frame = 0;
    app::WindowOptions options;
    options.width = 720;  // the same window on every machine
    options.height = 1280;
    options.fixedStep = true;
    auto perFrame = [&] {
        Clock::time_point now = Clock::now();
        if (frame > kWindowWarmup + 1) window.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        autoplay.BeforeFrame();
        return frame++ <= kWindowWarmup + frames;
    };
    app::WindowResult result = app::RunWindow(runtime, options, perFrame, nullptr);
    if (result != app::WindowResult::Finished || window.empty()) {
        std::fprintf(stderr, "bench_frontend_frame: the window did not run (%s)\n",
                     result == app::WindowResult::NoDisplay ? "no display" : "failed");
        return 1;
    }
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    std::printf("video driver %s\n", driver ? driver : "(default)");
    Print("window frame (sim + draw + swap)", Summarise(window), window.size());

    std::vector<double> headless;
    headless.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        Clock::time_point start = Clock::now();
        autoplay.BeforeFrame();
        runtime.Frame(kStep);
        headless.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    Print("simulation alone (headless frame)", Summarise(headless), headless.size());
    return prefs->Close() ? 0 : 1;
}
