// Cost of one physics step in a busy dining room: 300 bodies (10 kinematic
// belts and 290 plates resting on them, kept awake by the belts) and 20 trigger
// zones along the belts overlapping 200 plates, each zone's component hearing
// its stays. Reported per step; the aggregate lines give the median.

#include <benchmark/benchmark.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"

namespace {

struct StayCounter : engine::Component {
    int stays = 0;
    void OnTriggerStay(engine::Collider&) override { ++stays; }
};

struct DiningRoom {
    engine::Scene scene;
    engine::PhysicsWorld& world = scene.System<engine::PhysicsWorld>();
    std::vector<StayCounter*> zones;

    DiningRoom() {
        auto box = [&](const char* name, glm::vec3 at, glm::vec3 size, bool body, bool kinematic, bool trigger) {
            engine::GameObject& o = scene.CreateObject(name);
            o.GetTransform().SetPosition(at);
            auto& c = o.AddComponent<engine::BoxCollider>();
            c.size = size;
            c.isTrigger = trigger;
            c.friction = 0.8f;
            if (body) o.AddComponent<engine::Rigidbody>().isKinematic = kinematic;
            return &o;
        };
        box("floor", {0, -0.5f, 0}, {40, 1, 40}, false, false, false);
        for (int belt = 0; belt < 10; ++belt) {
            float z = 2.0f * static_cast<float>(belt);
            box("belt", {0, 0.5f, z}, {13, 0.2f, 1}, true, true, false);
            for (int plate = 0; plate < 29; ++plate)
                box("plate", {-6.2f + 0.44f * static_cast<float>(plate), 0.64f, z}, {0.4f, 0.06f, 0.4f}, true, false,
                    false);
            // Two zones, ten plates each (above the belt's top, so only plates meet them).
            for (float centre : {-6.2f + 0.44f * 4.5f, -6.2f + 0.44f * 19.5f})
                zones.push_back(&box("zone", {centre, 0.9f, z}, {0.44f * 10 - 0.1f, 0.5f, 1.2f}, false, false, true)
                                      ->AddComponent<StayCounter>());
        }
        scene.RunFor(1.0, 0.02);  // plates land
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    DiningRoom room;
    for (auto _ : state) room.world.FixedStep(engine::Scene::kFixedDeltaTime);
    const engine::PhysicsStepStats& s = room.world.LastStepStats();
    state.counters["bodies"] = s.bodies;
    state.counters["triggerPairs"] = s.triggerPairs;
    state.counters["callbacks"] = s.events;
    state.counters["simulate_ms"] = s.simulateMilliseconds;
    state.counters["triggers_ms"] = s.triggerMilliseconds;
    state.counters["sync_ms"] = s.syncMilliseconds;
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
