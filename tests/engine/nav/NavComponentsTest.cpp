// Agents as scene components: the mesh comes from the scene's floors and
// obstacles, objects follow their agents, and switching an agent off or
// destroying it frees it.

#include <gtest/gtest.h>

#include "engine/nav/NavComponents.h"
#include "engine/scene/Scene.h"

namespace {

using engine::NavMeshAgent;
using engine::Scene;

struct Restaurant {
    Scene scene;
    engine::GameObject& floor = scene.CreateObject("floor");
    engine::GameObject& counter = scene.CreateObject("counter");
    Restaurant() {
        engine::RegisterNavComponents();
        floor.AddComponent<engine::NavSurface>().size = {20, 0.2f, 20};
        floor.GetTransform().SetPosition({0, -0.1f, 0});
        // A long counter across the way, turned a little: agents must go round it.
        auto& obstacle = counter.AddComponent<engine::NavObstacle>();
        obstacle.size = {12, 1, 1};
        counter.GetTransform().SetPosition({0, 0.5f, 0});
        counter.GetTransform().SetEulerAngles({0, 20, 0});
    }
    NavMeshAgent& Agent(glm::vec3 at) {
        auto& o = scene.CreateObject("walker");
        o.GetTransform().SetPosition(at);
        return o.AddComponent<NavMeshAgent>();
    }
};

bool InsideCounter(const engine::Transform& counter, glm::vec3 p) {
    glm::vec3 local = counter.InverseTransformPoint(p);
    return std::abs(local.x) < 6.0f && std::abs(local.z) < 0.5f;
}

TEST(NavComponents, ObjectFollowsItsAgentAroundAnObstacle) {
    Restaurant r;
    NavMeshAgent& agent = r.Agent({0, 0, -5});
    r.scene.Frame(1.0 / 120.0);  // the mesh is built on the first frame
    ASSERT_TRUE(r.scene.System<engine::NavSystem>().HasMesh()) << r.scene.System<engine::NavSystem>().LastError();
    agent.speed = 3.5f;
    ASSERT_TRUE(agent.SetDestination({0, 0, 5}));
    bool crossed = false;
    for (int i = 0; i < 120 * 15 && !agent.HasArrived(); ++i) {
        r.scene.Frame(1.0 / 120.0);
        crossed |= InsideCounter(r.counter.GetTransform(), agent.GetTransform().Position());
    }
    EXPECT_TRUE(agent.HasArrived());
    EXPECT_FALSE(crossed) << "walked through the turned counter";
    glm::vec3 p = agent.GetTransform().Position();
    EXPECT_LT(glm::distance(glm::vec3(p.x, 0, p.z), glm::vec3(0, 0, 5)), 0.25f);
}

TEST(NavComponents, SwitchedOffAgentsStandStillAndPlacingTheObjectWarps) {
    Restaurant r;
    NavMeshAgent& agent = r.Agent({-8, 0, -8});
    r.scene.Frame(1.0 / 120.0);
    agent.SetDestination({8, 0, -8});
    r.scene.RunFor(0.5);
    glm::vec3 before = agent.GetTransform().Position();
    EXPECT_GT(before.x, -8.0f + 1.0f);

    agent.SetEnabled(false);
    r.scene.RunFor(0.5);
    EXPECT_EQ(agent.GetTransform().Position(), before);

    // Code puts the object elsewhere, then switches the agent on: it starts from there.
    agent.GetTransform().SetPosition({-8, 0, 8});
    agent.SetEnabled(true);
    agent.SetDestination({-8, 0, 6});
    r.scene.RunFor(2.0);
    EXPECT_TRUE(agent.HasArrived());
    EXPECT_LT(glm::distance(agent.GetTransform().Position(), glm::vec3(-8, 0, 6)), 0.3f);

    engine::NavWorld& world = r.scene.System<engine::NavSystem>().World();
    EXPECT_EQ(world.AgentCount(), 1);
    r.scene.Destroy(agent.GetObject());
    r.scene.Frame(1.0 / 120.0);
    EXPECT_EQ(world.AgentCount(), 0);
}

}  // namespace
