// Navigation costs: one crowd update at 120 frames a second with 30 and 300 agents
// walking a restaurant-sized level, and building that level's navigation mesh.
// Run with --benchmark_repetitions=N to get medians.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/nav/NavMeshCache.h"
#include "engine/nav/NavWorld.h"

namespace {

/// A 40 x 40 dining room: 12 tables turned at odd angles, 4 counters, 4 pillars.
engine::NavBuildInput DiningRoom() {
    engine::NavBuildInput input;
    input.floorBoxes.push_back({"floor", {0, -0.05f, 0}, {40, 0.1f, 40}});
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            const float x = -12.0f + 8.0f * static_cast<float>(column);
            const float z = -8.0f + 8.0f * static_cast<float>(row);
            input.obstacleBoxes.push_back({"table", {x, 0.4f, z}, {2.0f, 0.8f, 1.2f}, 0.3f * static_cast<float>(row * 4 + column)});
        }
    }
    input.obstacleBoxes.push_back({"counter", {-10, 0.5f, 16}, {10, 1, 1}, 0});
    input.obstacleBoxes.push_back({"counter", {10, 0.5f, 16}, {10, 1, 1}, 0});
    input.obstacleBoxes.push_back({"belt", {0, 0.5f, -15}, {24, 1, 1.2f}, 0});
    input.obstacleBoxes.push_back({"shelf", {17, 1, 0}, {1, 2, 8}, 0});
    for (const float x : {-16.0f, 16.0f})
        for (const float z : {-16.0f, 10.0f}) input.obstacleCylinders.push_back({"pillar", {x, 1.5f, z}, 0.5f, 3});
    return input;
}

glm::vec3 RandomPoint(const engine::NavMesh& mesh, std::mt19937& random) {
    std::uniform_real_distribution<float> coordinate(-19.0f, 19.0f);
    for (;;) {
        const glm::vec3 candidate{coordinate(random), 0, coordinate(random)};
        if (mesh.IsOnMesh(candidate)) return candidate;
    }
}

void CrowdUpdate(benchmark::State& state) {
    const int agentCount = static_cast<int>(state.range(0));
    engine::NavWorld world;
    if (!world.Build(DiningRoom())) {
        state.SkipWithError(world.LastError().c_str());
        return;
    }
    std::mt19937 random(7);
    std::vector<engine::NavAgentId> agents;
    std::vector<glm::vec3> goals;
    for (int i = 0; i < agentCount; ++i) {
        agents.push_back(world.AddAgent(RandomPoint(*world.Mesh(), random)));
        goals.push_back(RandomPoint(*world.Mesh(), random));
    }
    // Like game code: every frame each agent is told its destination again, and a new
    // one once it has arrived, so the crowd never settles.
    const auto frame = [&] {
        for (std::size_t i = 0; i < agents.size(); ++i) {
            if (world.HasArrived(agents[i])) goals[i] = RandomPoint(*world.Mesh(), random);
            world.SetDestination(agents[i], goals[i]);
        }
        world.Update(1.0f / 120.0f);
    };
    for (int i = 0; i < 240; ++i) frame();  // spread out and get walking

    std::int64_t moving = 0;
    for (auto _ : state) {
        frame();
        state.PauseTiming();
        for (const engine::NavAgentId agent : agents) moving += world.HasArrived(agent) ? 0 : 1;
        state.ResumeTiming();
    }
    state.counters["agents"] = agentCount;
    state.counters["walking"] = benchmark::Counter(static_cast<double>(moving), benchmark::Counter::kAvgIterations);
}
BENCHMARK(CrowdUpdate)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

void MeshBuild(benchmark::State& state) {
    const engine::NavBuildInput input = DiningRoom();
    engine::NavMeshCache::SetCapacity(0);  // time the build itself, not a copy of the last one
    int polygons = 0;
    for (auto _ : state) {
        engine::NavMeshBuildResult result = engine::NavMesh::Build(input);
        if (!result.mesh) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        polygons = result.mesh->PolygonCount();
        benchmark::DoNotOptimize(result.mesh.get());
    }
    state.counters["obstacles"] =
        static_cast<double>(input.obstacleBoxes.size() + input.obstacleCylinders.size());
    state.counters["polygons"] = polygons;
}
BENCHMARK(MeshBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
