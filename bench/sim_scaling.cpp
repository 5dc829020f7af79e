// How the simulation frame grows with the crowd: level 5 with every pad paid
// and a worker at every station, then 1x, 4x and 16x a base load of
// customers (queued at the tables), plates (riding the belts) and bills
// (lying on the tables, which also holds the queues still). Nobody plays and
// nothing is restocked, so the scene stays at its load while it is measured.
//
//   bench_sim_scaling [--customers N] [--plates N] [--bills N] [--frames N]
//
// Each row says what the scene held while measured (customers, plates and bills
// at the start and at the end; the front customers eat plates and leave bills),
// and its load against the 1x row's: the cost should grow no faster than that.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BusyLevel.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Template.h"
#include "game/GameComponents.h"
#include "game/dining/CustomerManager.h"
#include "game/dining/LinearConveyor.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int customers = 20, plates = 30, bills = 30, frames = 2400;
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        int* target = a == "--customers" ? &o.customers
                      : a == "--plates"  ? &o.plates
                      : a == "--bills"   ? &o.bills
                      : a == "--frames"  ? &o.frames
                                         : nullptr;
        if (!target || i + 1 >= argc) {
            std::fprintf(stderr, "bench_sim_scaling: unknown argument or missing value: '%s'\n", a.c_str());
            return false;
        }
        char* end = nullptr;
        long v = std::strtol(argv[++i], &end, 10);
        if (!end || *end || v <= 0) {
            std::fprintf(stderr, "bench_sim_scaling: %s needs a positive whole number, not '%s'\n", a.c_str(), argv[i]);
            return false;
        }
        *target = static_cast<int>(v);
    }
    return true;
}

// A point over the belt's top, `t` (0..1) along its longer side.
glm::vec3 OverBelt(game::LinearConveyor& belt, float t) {
    engine::Transform& at = belt.GetTransform();
    glm::vec3 local(0.0f);
    if (auto* box = belt.GetObject().GetComponent<engine::BoxCollider>()) {
        local = box->center;
        bool alongX = box->size.x >= box->size.z;
        float length = (alongX ? box->size.x : box->size.z) * 0.9f;
        (alongX ? local.x : local.z) += (t - 0.5f) * length;
        local.y += box->size.y * 0.5f + 0.3f;
    }
    return at.TransformPoint(local);
}

struct Result {
    double median = 0, mean = 0, p99 = 0;
    bench::Crowd start, end;
    /// Customers, plates and bills held, averaged over the start and the end.
    double Load() const {
        return 0.5 * (start.customers + start.plates + start.bills + end.customers + end.plates + end.bills);
    }
};

Result Measure(int scale, const Options& o) {
    auto prefs = engine::PreferenceStore::InMemory();
    engine::Runtime runtime(SUSHIYA_CONTENT_DIR, *prefs, 1);
    auto step = [&](double seconds) {
        for (int f = 0, n = static_cast<int>(seconds * 120.0 + 0.5); f < n; ++f) runtime.Frame(bench::kFrame);
    };
    if (!bench::StartLevel(runtime, 5, step)) std::exit(1);
    bench::BuyEverything(runtime, step);
    engine::Scene& scene = *runtime.CurrentScene();

    // Customers: the spawner keeps exactly this many, and nobody runs out of patience.
    game::CustomerManager* spawner = scene.FindObjectOfType<game::CustomerManager>();
    if (!spawner) {
        std::fprintf(stderr, "bench_sim_scaling: level 5 has no CustomerManager\n");
        std::exit(1);
    }
    const int customers = o.customers * scale;
    spawner->最多等待时间 = 1e6f;
    spawner->场内最多顾客上限 = customers + 1;
    for (int i = 0; i < customers; ++i) spawner->SpawnOnePeople();

    // Plates spread over every table's belt; bills on the tables.
    std::vector<game::LinkDesk*> tables;
    scene.FindObjectsOfType(tables);
    std::vector<game::CustomerAI*> guests;
    scene.FindObjectsOfType(guests);
    const engine::Template* plate = runtime.GetResources().LoadTemplate("Food/寿司_A");
    const engine::Template* bill = guests.empty() ? nullptr : guests.front()->cashPrefab;
    if (!plate || !bill || tables.empty()) {
        std::fprintf(stderr, "bench_sim_scaling: no plate or bill template, or no tables\n");
        std::exit(1);
    }
    std::vector<game::LinearConveyor*> belts;
    for (game::LinkDesk* t : tables)
        if (game::LinearConveyor* b = t->linearConveyor.Get()) belts.push_back(b);
    const int plates = o.plates * scale, bills = o.bills * scale;
    for (int i = 0; i < plates && !belts.empty(); ++i) {
        game::LinearConveyor& belt = *belts[static_cast<std::size_t>(i) % belts.size()];
        int onThis = i / static_cast<int>(belts.size());
        int perBelt = (plates + static_cast<int>(belts.size()) - 1) / static_cast<int>(belts.size());
        scene.Instantiate(*plate, OverBelt(belt, (static_cast<float>(onThis) + 0.5f) / static_cast<float>(perBelt)),
                          glm::quat(1, 0, 0, 0));
    }
    for (int i = 0; i < bills; ++i) {
        game::LinkDesk& table = *tables[static_cast<std::size_t>(i) % tables.size()];
        engine::GameObject* top = table.桌面点位.Get();
        glm::vec3 at = top ? top->GetTransform().Position() : table.GetTransform().Position();
        at.y += 0.05f * static_cast<float>(i / static_cast<int>(tables.size())) + 0.1f;
        scene.Instantiate(*bill, at, glm::quat(1, 0, 0, 0));
    }
    // The customers walk to their queues, plates and bills settle.
    step(40.0);
    Result r;
    r.start = bench::Count(scene);

    std::vector<double> frames;
    frames.reserve(static_cast<std::size_t>(o.frames));
    for (int f = 0; f < o.frames; ++f) {
        auto start = Clock::now();
        runtime.Frame(bench::kFrame);
        frames.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    r.median = bench::Percentile(frames, 0.5);
    r.p99 = bench::Percentile(frames, 0.99);
    for (double v : frames) r.mean += v;
    r.mean /= static_cast<double>(frames.size());
    r.end = bench::Count(scene);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) return 2;
    game::RegisterGameComponents();
    std::printf("base load: %d customers, %d plates, %d bills; %d frames each\n", options.customers, options.plates,
                options.bills, options.frames);
    std::printf("%6s %14s %10s %10s %8s %10s %10s %10s %10s %10s\n", "scale", "customers", "plates", "bills",
                "objects", "median us", "mean us", "p99 us", "load/1x", "mean/1x");
    Result base;
    for (int scale : {1, 4, 16}) {
        Result r = Measure(scale, options);
        if (scale == 1) base = r;
        char customers[32], plates[32], bills[32];
        std::snprintf(customers, sizeof customers, "%d-%d/%d", r.start.customers, r.end.customers, options.customers * scale);
        std::snprintf(plates, sizeof plates, "%d-%d/%d", r.start.plates, r.end.plates, options.plates * scale);
        std::snprintf(bills, sizeof bills, "%d-%d/%d", r.start.bills, r.end.bills, options.bills * scale);
        std::printf("%5dx %14s %10s %10s %8d %10.1f %10.1f %10.1f %9.2fx %9.2fx\n", scale, customers, plates, bills,
                    r.end.objects, r.median, r.mean, r.p99, r.Load() / base.Load(), r.mean / base.mean);
        std::fflush(stdout);
    }
    std::printf("(held at the start-end of the measurement / asked for)\n");
    return 0;
}
