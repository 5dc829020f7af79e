// Cost of one frame of the scene loop with 10,000 components: per-frame and
// physics-step hooks, a repeating timer per hundred components, and routines.

#include <benchmark/benchmark.h>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"

namespace {

struct Spinner : engine::Component {
    float angle = 0;
    int ticks = 0;
    void Update() override {
        angle += 90.0f * static_cast<float>(GetScene().DeltaTime());
        if (angle > 360.0f) angle -= 360.0f;
    }
    void Tick() { ++ticks; }
    engine::Routine Pulse() {
        for (;;) {
            ++ticks;
            co_await engine::WaitSeconds{0.25};
        }
    }
};

struct Idle : engine::Component {};  // no hooks: must cost next to nothing

void BM_FrameLoop(benchmark::State& state) {
    static const bool registered = [] {  // the benchmark body runs once per repetition
        engine::ComponentRegistry::Global().Add<Spinner>("BenchSpinner").Method("Tick", &Spinner::Tick);
        return true;
    }();
    (void)registered;
    engine::Scene scene;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto& o = scene.CreateObject("o");
        if (i % 2 == 0) {
            auto& s = o.AddComponent<Spinner>();
            if (i % 100 == 0) s.InvokeRepeating("Tick", 0.1, 0.1);
            if (i % 100 == 50) s.StartRoutine(s.Pulse());
        } else {
            o.AddComponent<Idle>();
        }
    }
    scene.RunFor(0.5);  // past starts and first timers
    for (auto _ : state) scene.Frame(1.0 / 120.0);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
