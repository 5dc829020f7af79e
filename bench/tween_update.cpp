// Cost of one frame with 1000 tweens playing: world and local moves, one-axis
// moves, scales, rotations, look-at turns and float setters on objects spread
// under a few parents, and the same count as entries of sequences (four side
// by side in each, then a callback).
// Reports heap allocations per frame too, which must stay at zero.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

namespace {
// Counts calls to the operator new forms replaced below; the tween benchmarks read it before and
// after their loop and report the difference per iteration.
long gAllocations = 0;
}

// The replacements pair malloc with free on purpose; the optimiser cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++gAllocations;
    // malloc(0) may return null without having failed, so a size of 0 asks for one byte and null
    // can only mean failure.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Goes through the single-object form, so an array allocation is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++gAllocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using engine::GameObject;
using engine::Tween;

constexpr double kFrame = 1.0 / 120.0;
// At kFrame a tween of this length needs 1.0e7 * 120 = 1.2e9 frames to finish.
constexpr double kLong = 1.0e7;  // stays playing however many frames the benchmark runs

// Ten parents stand one unit apart along x, each turned 36 degrees further than the last. Objects
// with an even index get no parent; odd ones take parent i % 10, which is then odd too, so item 13
// goes under parent 3 and the even parents stay without items.
std::vector<GameObject*> MakeObjects(engine::Scene& scene, int count) {
    std::vector<GameObject*> parents, objects;
    for (int i = 0; i < 10; ++i) {
        parents.push_back(&scene.CreateObject("parent" + std::to_string(i)));
        parents.back()->GetTransform().SetLocalPosition({static_cast<float>(i), 0, 0});
        parents.back()->GetTransform().SetLocalEulerAngles({0, 36.0f * static_cast<float>(i), 0});
    }
    for (int i = 0; i < count; ++i)
        objects.push_back(&scene.CreateObject("item", i % 2 ? &parents[i % 10]->GetTransform() : nullptr));
    return objects;
}

// PlayingCount() is read after the timed loop, so the counter shows what was still playing at the
// end. Items are frames times tweens: 5000 iterations with 1000 tweens give 5,000,000, so the item
// rate means tween updates per second.
void Report(benchmark::State& state, engine::Scene& scene, int tweens) {
    state.counters["tweens"] = static_cast<double>(tweens);
    state.counters["playing"] = static_cast<double>(scene.System<engine::TweenSystem>().PlayingCount());
    state.SetItemsProcessed(state.iterations() * tweens);
}

void BM_TweenUpdate(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::Scene scene;
    std::vector<GameObject*> objects = MakeObjects(scene, count);
    float sink = 0.0f;
    for (int i = 0; i < count; ++i) {
        GameObject& o = *objects[i];
        // Deals the eight kinds out in turn, 125 of each for 1000 objects. As only odd indices
        // have parents, cases 1, 3, 5 and 7 act on parented objects and the even cases on root
        // ones.
        switch (i % 8) {
            case 0: Tween::Move(o, {5, 1, 5}, kLong); break;
            case 1: Tween::LocalMove(o, {0, 2, 0}, kLong).SetEase(engine::Ease::Linear); break;
            case 2: Tween::LocalMoveY(o, 3.0f, kLong); break;
            case 3: Tween::Scale(o, 1.3f, kLong).SetEase(engine::Ease::OutBack); break;
            case 4: Tween::LocalRotate(o, glm::vec3(0, 120, 0), kLong); break;
            case 5: Tween::Rotate(o, glm::vec3(10, 200, 0), kLong); break;
            case 6: Tween::LookAt(o, {0, 0, 10}, kLong, engine::AxisConstraint::Y); break;
            case 7: Tween::Float(o, 0.0f, 1.0f, kLong, [&sink](float v) { sink += v; }); break;
        }
    }
    scene.Frame(kFrame);  // every tween takes its start values
    // Read after the first frame, so that creating the tweens and taking their start values stays
    // out of the figure; kAvgIterations divides the difference by the number of timed frames.
    const long before = gAllocations;
    for (auto _ : state) scene.Frame(kFrame);
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(gAllocations - before), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(sink);
    Report(state, scene, count);
}
BENCHMARK(BM_TweenUpdate)->Arg(1000)->Repetitions(12)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_TweenUpdateSequences(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::Scene scene;
    // Four tweens run on each object, so 1000 entries need 250 objects. The callback follows a
    // joined group lasting kLong, so it waits throughout the run.
    std::vector<GameObject*> objects = MakeObjects(scene, count / 4);
    for (GameObject* o : objects)
        engine::Sequence::Create(scene)
            .Append(Tween::Scale(*o, 1.35f, kLong))
            .Join(Tween::LocalRotate(*o, glm::vec3(0, 0, 120), kLong))
            .Join(Tween::LocalMoveY(*o, 1.0f, kLong))
            .Join(Tween::LocalMoveX(*o, 1.0f, kLong))
            .AppendCallback([] {});
    scene.Frame(kFrame);
    const long before = gAllocations;
    for (auto _ : state) scene.Frame(kFrame);
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(gAllocations - before), benchmark::Counter::kAvgIterations);
    Report(state, scene, count);
}
BENCHMARK(BM_TweenUpdateSequences)
    ->Arg(1000)
    ->Repetitions(12)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The frame without tweens, to tell the tween stage from the rest of the loop.
void BM_EmptyFrame(benchmark::State& state) {
    engine::Scene scene;
    // Same 1000 items and ten parents as BM_TweenUpdate, so the difference between the two times
    // is roughly the cost of the tweens; the sequence benchmark has only 250 items and compares
    // less directly.
    MakeObjects(scene, 1000);
    scene.System<engine::TweenSystem>();
    scene.Frame(kFrame);
    for (auto _ : state) scene.Frame(kFrame);
}
BENCHMARK(BM_EmptyFrame)->Repetitions(12)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
