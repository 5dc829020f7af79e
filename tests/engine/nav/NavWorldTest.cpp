/*
 * Walks agents over small levels in fixed frames and judges them by position, velocity, arrival
 * and the text of refused calls. A typical test builds the world, adds an agent, gives it a
 * destination and simulates until it has arrived. An agent must be enabled and placed on a mesh
 * before it accepts a destination, while its id stays valid even if placing fails. The last error
 * is read straight after the call it belongs to, because the world keeps one text for all agents.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "NavTestLevels.h"
#include "engine/nav/NavWorld.h"

namespace {

using engine::NavAgentId;
using engine::NavAgentPathState;
using engine::NavAgentSettings;
using engine::NavBuildInput;
using engine::NavObstacleBox;
using engine::NavObstacleCylinder;
using engine::NavWorld;
using navtest::FootprintDistance;
using navtest::HorizontalDistance;
using navtest::Simulate;

// An agent stops within its stopping distance of the goal and not exactly on it, so arrival is
// checked with some slack.
constexpr float ArrivalTolerance = 0.25f;

bool Contains(const std::string& text, const std::string& fragment) { return text.find(fragment) != std::string::npos; }

float Speed(glm::vec3 velocity) { return glm::length(velocity); }

TEST(NavWorldWalk, AgentGoesAroundAnObstacleAndStopsAtTheGoal) {
    struct Case {
        const char* what;
        std::vector<NavObstacleBox> boxes;
        std::vector<NavObstacleCylinder> cylinders;
    };
    // The two tables meet at z = 0 and so act as one obstacle 16 long with no gap. The bench is
    // only 0.3 high, yet the clearance check below still demands that the agent walks round it and
    // not over it.
    const Case cases[] = {
        {"wall across the line", {{"wall", {0, 0.75f, 0}, {0.5f, 1.5f, 16}, 0}}, {}},
        {"turned wall", {{"wall", {0, 0.75f, 0}, {0.5f, 1.5f, 16}, 0.5f}}, {}},
        {"bench lower than a step", {{"bench", {0, 0.15f, 0}, {1, 0.3f, 16}, 0}}, {}},
        {"table row", {{"table", {0, 0.4f, -4}, {2, 0.8f, 8}, 0}, {"table", {0, 0.4f, 4}, {2, 0.8f, 8}, 0}}, {}},
        {"wide pillar", {}, {{"pillar", {0, 1.5f, 0}, 3, 3}}},
    };
    const glm::vec3 start{-15, 0, 0};
    const glm::vec3 goal{15, 0, 0};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavBuildInput input = navtest::OpenLevel();
        input.obstacleBoxes = c.boxes;
        input.obstacleCylinders = c.cylinders;
        NavWorld world;
        ASSERT_TRUE(world.Build(input)) << world.LastError();
        // Despite its name this is the length of the planned path. For the unturned wall, which
        // ends at z = 8, it is at least 2 x hypot(15, 8) = 34 against 30 in a direct line, so the
        // 0.5 tolerance below can tell the two apart.
        const float straightLength = world.Mesh()->FindPath(start, goal).length;

        const NavAgentId agent = world.AddAgent(start);
        ASSERT_TRUE(world.IsPlaced(agent)) << world.LastError();
        ASSERT_TRUE(world.SetDestination(agent, goal)) << world.LastError();
        float closest = 1e9f;
        // A negative value marks that nothing has been recorded yet. The distance is taken after
        // the first frame, when the agent has hardly moved.
        float firstRemaining = -1.0f;
        // The callback that decides when to stop also serves as a probe that runs after every
        // frame. It updates the closest approach before asking about arrival, so the final frame
        // is measured too.
        const float arrivedAt = Simulate(
            world, 30.0f,
            {},
            [&] {
                const glm::vec3 position = world.Position(agent);
                for (const NavObstacleBox& box : c.boxes) closest = std::min(closest, FootprintDistance(position, box));
                for (const NavObstacleCylinder& cylinder : c.cylinders)
                    closest = std::min(closest, FootprintDistance(position, cylinder));
                if (firstRemaining < 0.0f) firstRemaining = world.RemainingDistance(agent);
                return world.HasArrived(agent);
            });

        // Simulate returns the full time limit when the agent never arrives, so arrival has to be
        // checked separately.
        ASSERT_TRUE(world.HasArrived(agent)) << "still " << world.RemainingDistance(agent) << " to go";
        EXPECT_LT(HorizontalDistance(world.Position(agent), goal), ArrivalTolerance);
        EXPECT_GT(closest, 0.3f) << "the agent's centre came this close to the obstacle footprint";
        EXPECT_NEAR(firstRemaining, straightLength, 0.5f) << "remaining distance follows the path, not the crow";
        EXPECT_LT(arrivedAt, straightLength / NavAgentSettings{}.speed + 1.0f) << "walked the detour directly";

        // Arrived means stopped for good: no creeping, no orbiting the goal.
        const glm::vec3 restingAt = world.Position(agent);
        // Arrival may be reported while the agent is still braking. It gets 0.2 seconds and 0.05
        // of drift to settle, and from then on it has to hold its position.
        Simulate(world, 0.2f);
        const glm::vec3 settled = world.Position(agent);
        EXPECT_LT(HorizontalDistance(settled, restingAt), 0.05f);
        Simulate(world, 2.0f);
        EXPECT_LT(HorizontalDistance(world.Position(agent), settled), 1e-3f);
        EXPECT_LT(Speed(world.Velocity(agent)), 1e-3f);
        EXPECT_TRUE(world.HasArrived(agent));
        EXPECT_LT(world.RemainingDistance(agent), ArrivalTolerance);
    }
}

TEST(NavWorldWalk, TwoGroupsSwappingSidesAllArrive) {
    struct Case {
        const char* what;
        std::vector<NavObstacleBox> boxes;
        float timeLimit;
    };
    // The walls cover z -22.5 to -2.5 and 2.5 to 22.5, which leaves the 5 wide gap. All 30 agents
    // have to pass through it from both sides, hence the longer time limit.
    const Case cases[] = {
        {"open floor", {}, 15.0f},
        {"through a 5 wide doorway",
         {{"wall", {0, 1, -12.5f}, {0.5f, 2, 20}, 0}, {"wall", {0, 1, 12.5f}, {0.5f, 2, 20}, 0}},
         40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavBuildInput input = navtest::OpenLevel();
        input.obstacleBoxes = c.boxes;
        NavWorld world;
        ASSERT_TRUE(world.Build(input)) << world.LastError();

        std::vector<NavAgentId> agents;
        std::vector<glm::vec3> goals;
        for (int i = 0; i < 15; ++i) {
            // Rows run from z = -7 to 7, one apart. The two agents of a row start at x = -8 and 8
            // and head for each other's place, so every pair meets head on.
            const float z = -7.0f + static_cast<float>(i);
            for (const float side : {-1.0f, 1.0f}) {
                agents.push_back(world.AddAgent({8.0f * side, 0, z}));
                goals.push_back({-8.0f * side, 0, z});
                ASSERT_TRUE(world.SetDestination(agents.back(), goals.back())) << world.LastError();
            }
        }
        const auto allArrived = [&] {
            for (const NavAgentId agent : agents)
                if (!world.HasArrived(agent)) return false;
            return true;
        };
        const float took = Simulate(world, c.timeLimit, {}, allArrived);
        // Collects all agents that failed, with their positions, so that one message shows the
        // whole jam. An agent that claims arrival but stands too far from its goal is listed as
        // well.
        std::string stuck;
        for (std::size_t i = 0; i < agents.size(); ++i) {
            const glm::vec3 at = world.Position(agents[i]);
            if (!world.HasArrived(agents[i]) || HorizontalDistance(at, goals[i]) > ArrivalTolerance)
                stuck += " #" + std::to_string(i) + " at (" + std::to_string(at.x) + ", " + std::to_string(at.z) + ")";
            for (const NavObstacleBox& box : c.boxes) EXPECT_GT(FootprintDistance(at, box), 0.2f);
        }
        EXPECT_TRUE(stuck.empty()) << "not arrived after " << c.timeLimit << " s:" << stuck;
        // Stores the time in the test report for comparison between runs. It does not affect the
        // result.
        RecordProperty(std::string("seconds ") + c.what, std::to_string(took));
    }
}

TEST(NavWorldWalk, SettingTheSameDestinationEveryFrameDoesNotStall) {
    // Game code sets the destination every frame while walking. Replanning each time
    // would keep a long path (a zigzag cluttered with posts, some 750 polygons) from ever
    // being planned in full: the agent would follow short partial plans into dead ends.
    const auto walk = [](bool everyFrame) {
        NavBuildInput input = navtest::OpenLevel();
        for (int i = 0; i < 7; ++i) {
            const float side = i % 2 == 0 ? -1.0f : 1.0f;
            // Each partition is 34 long and shifted 4 to one side. Even ones cover z -21 to 13 and
            // odd ones -13 to 21, so the openings alternate between the two edges of the floor and
            // force the zigzag.
            input.obstacleBoxes.push_back(
                {"partition", {-15.0f + 5.0f * static_cast<float>(i), 1, side * 4.0f}, {0.5f, 2, 34}, 0});
        }
        // The 8 columns stand midway between the partitions, from x = -17.5 to 17.5, with 12 posts
        // each, 96 in all.
        for (int column = 0; column < 8; ++column)
            for (int row = 0; row < 12; ++row)
                input.obstacleCylinders.push_back({"post",
                                                   {-17.5f + 5.0f * static_cast<float>(column), 1,
                                                    -16.5f + 3.0f * static_cast<float>(row)},
                                                   0.3f,
                                                   2});
        NavWorld world;
        EXPECT_TRUE(world.Build(input)) << world.LastError();
        const NavAgentId agent = world.AddAgent({-18, 0, 0});
        const glm::vec3 goal{18, 0, 0};
        world.SetDestination(agent, goal);
        // The destination is set before each frame's update when asked for. The result is the
        // arrival time, or 90 if the agent never gets there.
        return Simulate(
            world, 90.0f, [&] { if (everyFrame) world.SetDestination(agent, goal); },
            [&] { return world.HasArrived(agent); });
    };
    const float once = walk(false);
    const float repeated = walk(true);
    // A value below the limit proves arrival. Without this check, two walks that both ran out of
    // time would count as equal.
    EXPECT_LT(once, 90.0f);
    // The tolerance of 0.05 seconds is 6 frames of 1/120.
    EXPECT_NEAR(repeated, once, 0.05f);
}

class NavWorldAgent : public ::testing::Test {
protected:
    void SetUp() override {
        NavBuildInput input = navtest::OpenLevel();
        input.obstacleBoxes.push_back(table);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a world
        // without a mesh.
        ASSERT_TRUE(world.Build(input)) << world.LastError();
    }

    // The table covers z 9 to 11, clear of the straight walks along z = 0 and z = -10, so those
    // tests can compare with direct distances.
    NavObstacleBox table{"table", {0, 0.4f, 10}, {2, 0.8f, 2}, 0};
    NavWorld world;
};

TEST_F(NavWorldAgent, StoppedFlagHaltsInPlaceAndKeepsTheDestination) {
    const glm::vec3 goal{10, 0, 0};
    const NavAgentId agent = world.AddAgent({-10, 0, 0});
    ASSERT_TRUE(world.SetDestination(agent, goal));
    Simulate(world, 1.0f);
    ASSERT_GT(Speed(world.Velocity(agent)), 3.0f) << "walking at full speed before the stop";

    const glm::vec3 stoppedAt = world.Position(agent);
    ASSERT_TRUE(world.SetStopped(agent, true));
    // The agent was moving at more than 3 per second, so coasting on for this quarter of a second
    // would carry it 0.75. The limit of 0.3 therefore requires real braking.
    Simulate(world, 0.25f);
    EXPECT_LT(HorizontalDistance(world.Position(agent), stoppedAt), 0.3f) << "brakes at once";
    EXPECT_LT(Speed(world.Velocity(agent)), 1e-3f);
    const glm::vec3 halted = world.Position(agent);
    Simulate(world, 1.0f);
    EXPECT_LT(HorizontalDistance(world.Position(agent), halted), 1e-3f);
    EXPECT_TRUE(world.IsStopped(agent));
    EXPECT_FALSE(world.HasArrived(agent));
    EXPECT_TRUE(world.HasDestination(agent));
    // Nothing stands between the agent and the goal, so the remaining path equals the direct
    // distance. It must still be reported while the agent is stopped.
    EXPECT_NEAR(world.RemainingDistance(agent), HorizontalDistance(halted, goal), 0.05f);

    // No destination is set again here, so the walk resumes only if the old one was kept.
    ASSERT_TRUE(world.SetStopped(agent, false));
    Simulate(world, 10.0f, {}, [&] { return world.HasArrived(agent); });
    EXPECT_TRUE(world.HasArrived(agent));
    EXPECT_LT(HorizontalDistance(world.Position(agent), goal), ArrivalTolerance);
}

TEST_F(NavWorldAgent, StoppedAgentGivenANewDestinationWaitsUntilReleased) {
    const NavAgentId agent = world.AddAgent({-10, 0, 0});
    // The flag is set before there is any destination. A new destination is accepted but must not
    // clear the flag.
    world.SetStopped(agent, true);
    ASSERT_TRUE(world.SetDestination(agent, {10, 0, 0}));
    Simulate(world, 1.0f);
    EXPECT_LT(HorizontalDistance(world.Position(agent), {-10, 0, 0}), 1e-3f);
    world.SetStopped(agent, false);
    Simulate(world, 1.0f);
    EXPECT_GT(HorizontalDistance(world.Position(agent), {-10, 0, 0}), 2.0f);
}

TEST_F(NavWorldAgent, DisabledAgentStandsStillAndIsPlacedAgainWhereWarped) {
    const NavAgentId agent = world.AddAgent({-10, 0, 0});
    ASSERT_TRUE(world.SetDestination(agent, {10, 0, 0}));
    Simulate(world, 1.0f);

    ASSERT_TRUE(world.SetEnabled(agent, false));
    EXPECT_FALSE(world.IsPlaced(agent));
    EXPECT_FALSE(world.HasDestination(agent)) << "disabling forgets the destination";
    EXPECT_EQ(world.Velocity(agent), glm::vec3(0));
    // A disabled agent keeps its last position, which is still readable and must stay exactly the
    // same through the updates.
    const glm::vec3 leftAt = world.Position(agent);
    Simulate(world, 1.0f);
    EXPECT_EQ(world.Position(agent), leftAt);
    EXPECT_FALSE(world.SetDestination(agent, {10, 0, 0}));
    EXPECT_TRUE(Contains(world.LastError(), "enabled agent placed on a mesh")) << world.LastError();

    ASSERT_TRUE(world.Warp(agent, {5, 0, -10}));
    // While the agent is disabled, a warp just stores the given point, so the comparison is exact.
    // Once it is enabled it is placed on the mesh, which may shift it slightly, so the checks
    // after that use tolerances.
    EXPECT_EQ(world.Position(agent), glm::vec3(5, 0, -10));
    ASSERT_TRUE(world.SetEnabled(agent, true)) << world.LastError();
    EXPECT_TRUE(world.IsPlaced(agent));
    EXPECT_LT(HorizontalDistance(world.Position(agent), {5, 0, -10}), 1e-3f);
    EXPECT_NEAR(world.Position(agent).y, 0.0f, 0.01f);

    // Disabling dropped the earlier destination, so the agent needs a new one to walk again.
    const glm::vec3 goal{-5, 0, -10};
    ASSERT_TRUE(world.SetDestination(agent, goal));
    Simulate(world, 10.0f, {}, [&] { return world.HasArrived(agent); });
    EXPECT_LT(HorizontalDistance(world.Position(agent), goal), ArrivalTolerance);
}

TEST_F(NavWorldAgent, WarpWhileWalkingJumpsAndWalksOnToTheSameGoal) {
    const glm::vec3 goal{10, 0, 0};
    const NavAgentId agent = world.AddAgent({-10, 0, 0});
    ASSERT_TRUE(world.SetDestination(agent, goal));
    Simulate(world, 0.5f);

    ASSERT_TRUE(world.Warp(agent, {0, 0, -15})) << world.LastError();
    EXPECT_LT(HorizontalDistance(world.Position(agent), {0, 0, -15}), 1e-3f);
    // An enabled agent loses its speed in a warp but keeps its destination. It must plan a new
    // path from the new place without being told.
    EXPECT_EQ(world.Velocity(agent), glm::vec3(0));
    EXPECT_TRUE(world.HasDestination(agent));
    Simulate(world, 10.0f, {}, [&] { return world.HasArrived(agent); });
    EXPECT_LT(HorizontalDistance(world.Position(agent), goal), ArrivalTolerance);

    const glm::vec3 before = world.Position(agent);
    // The point is 80 beyond the floor's edge. A refused warp has to leave the agent placed where
    // it was, and the comparison is exact because no frame runs in between.
    EXPECT_FALSE(world.Warp(agent, {100, 0, 0}));
    EXPECT_TRUE(Contains(world.LastError(), "warp position (100, 0, 0)")) << world.LastError();
    EXPECT_EQ(world.Position(agent), before);
    EXPECT_TRUE(world.IsPlaced(agent));
}

TEST_F(NavWorldAgent, PointsOffTheWalkableFloorAreSnappedOrRefused) {
    // Placed inside the table: stands beside it instead.
    const NavAgentId agent = world.AddAgent(table.center);
    ASSERT_TRUE(world.IsPlaced(agent)) << world.LastError();
    // The table's centre is 1 from its sides, so the agent has to be moved out past an edge and
    // then kept clear of it.
    EXPECT_GT(FootprintDistance(world.Position(agent), table), 0.25f);
    world.RemoveAgent(agent);  // it stands where the diner is going

    // A destination on the table top ends beside the table.
    const NavAgentId diner = world.AddAgent({0, 0, 0});
    // The centre is at height 0.4, so adding 0.4 aims at the table top at 0.8. The goal is
    // replaced by a floor point that can be reached, which is why the path counts as complete and
    // not partial.
    ASSERT_TRUE(world.SetDestination(diner, table.center + glm::vec3(0, 0.4f, 0)));
    Simulate(world, 10.0f, {}, [&] { return world.HasArrived(diner); });
    EXPECT_TRUE(world.HasArrived(diner));
    EXPECT_EQ(world.PathState(diner), NavAgentPathState::Complete);
    EXPECT_GT(FootprintDistance(world.Position(diner), table), 0.25f);
    EXPECT_NEAR(world.Position(diner).y, 0.0f, 0.01f);

    // Too far from any floor: refused, the old destination stays.
    EXPECT_FALSE(world.SetDestination(diner, {0, 0, 60}));
    EXPECT_TRUE(Contains(world.LastError(), "destination (0, 0, 60)")) << world.LastError();
    EXPECT_TRUE(world.HasArrived(diner));

    // Adding an agent where there is no floor still returns a valid id. The caller learns of the
    // failure from IsPlaced or the error text, not from the id.
    const NavAgentId lost = world.AddAgent({0, 0, 80});
    EXPECT_TRUE(world.IsValid(lost));
    EXPECT_FALSE(world.IsPlaced(lost));
    EXPECT_TRUE(Contains(world.LastError(), "position (0, 0, 80)")) << world.LastError();
}

TEST_F(NavWorldAgent, DestinationWithinStoppingDistanceCountsAsArrivedAtOnce) {
    const NavAgentId agent = world.AddAgent({3, 0, 3});
    ASSERT_TRUE(world.SetDestination(agent, {3.05f, 0, 3}));
    // The goal is only 0.05 away, so arrival holds before any update has run, and the agent must
    // not shuffle towards it afterwards.
    EXPECT_TRUE(world.HasArrived(agent));
    Simulate(world, 0.5f);
    EXPECT_LT(HorizontalDistance(world.Position(agent), {3, 0, 3}), 1e-3f);

    ASSERT_TRUE(world.SetDestination(agent, {6, 0, 3}));
    EXPECT_FALSE(world.HasArrived(agent)) << "a new destination clears the arrival";
    // The destination is withdrawn before a single frame runs, so the agent should stay about
    // where it is. Without a destination the remaining distance reads as 0.
    ASSERT_TRUE(world.ClearDestination(agent));
    Simulate(world, 0.5f);
    EXPECT_LT(HorizontalDistance(world.Position(agent), {3, 0, 3}), 0.2f);
    EXPECT_EQ(world.RemainingDistance(agent), 0.0f);
}

TEST(NavWorldReach, UnreachableGoalEndsAtTheClosestReachablePoint) {
    NavBuildInput input;
    input.floorBoxes.push_back({"dining", {-6, -0.05f, 0}, {10, 0.1f, 10}});  // x -11..-1
    input.floorBoxes.push_back({"island", {6, -0.05f, 0}, {10, 0.1f, 10}});   // x 1..11
    NavWorld world;
    ASSERT_TRUE(world.Build(input)) << world.LastError();
    const NavAgentId agent = world.AddAgent({-8, 0, 0});
    ASSERT_TRUE(world.SetDestination(agent, {6, 0, 0}));
    Simulate(world, 10.0f, {}, [&] { return world.HasArrived(agent); });
    EXPECT_TRUE(world.HasArrived(agent));
    // Arrival alone does not mean that the goal was reached. The path state tells that the agent
    // stopped at the end of a partial path.
    EXPECT_EQ(world.PathState(agent), NavAgentPathState::Partial);
    // The floor ends at x = -1 and the agent keeps its own margin from the edge, which puts it
    // near -1.4.
    EXPECT_NEAR(world.Position(agent).x, -1.0f - 0.4f, 0.3f) << "stands at the near edge of the gap";
    // Standing at the end of a partial path must not flip back into walking.
    Simulate(world, 3.0f);
    EXPECT_TRUE(world.HasArrived(agent));
    EXPECT_LT(Speed(world.Velocity(agent)), 1e-3f);
}

TEST(NavWorldAgents, StaleIdsReachNothing) {
    NavWorld world;
    ASSERT_TRUE(world.Build(navtest::OpenLevel()));
    const NavAgentId first = world.AddAgent({0, 0, 0});
    ASSERT_TRUE(world.RemoveAgent(first));
    EXPECT_FALSE(world.IsValid(first));
    EXPECT_FALSE(world.RemoveAgent(first));
    EXPECT_TRUE(Contains(world.LastError(), "does not exist")) << world.LastError();

    const NavAgentId second = world.AddAgent({1, 0, 1});
    // Two ids can share an index and still differ, which lets the world refuse the old id once its
    // slot has a new owner.
    EXPECT_EQ(second.index1, first.index1) << "the slot is reused";
    EXPECT_NE(second, first);
    // If the stale id were matched by index alone, these two calls would stop and redirect the
    // second agent, which the checks after them would reveal.
    EXPECT_FALSE(world.SetStopped(first, true));
    EXPECT_FALSE(world.SetDestination(first, {5, 0, 5}));
    EXPECT_FALSE(world.IsStopped(second));
    EXPECT_FALSE(world.HasDestination(second));
    EXPECT_EQ(world.AgentCount(), 1);
    EXPECT_FALSE(world.IsValid(NavAgentId{}));

    // Each row breaks a single value and leaves the others usable, so the error has to name that
    // one. The second radius is positive but lies above the world's limit of 1.
    const struct {
        const char* what;
        NavAgentSettings settings;
        const char* fragment;
    } bad[] = {
        {"radius 0", {0, 2, 3, 40, 0.15f}, "radius is 0"},
        {"radius past the world's largest", {2, 2, 3, 40, 0.15f}, "maxAgentRadius 1"},
        {"negative speed", {0.3f, 2, -1, 40, 0.15f}, "speed is -1"},
        {"no stopping distance", {0.3f, 2, 3, 40, 0}, "stoppingDistance is 0"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(world.AddAgent({0, 0, 0}, c.settings).IsNull());
        EXPECT_TRUE(Contains(world.LastError(), c.fragment)) << world.LastError();
    }
    // A refused agent returns a null id and must not count as one, so the total is unchanged after
    // four refusals.
    EXPECT_EQ(world.AgentCount(), 1);
}

TEST(NavWorldAgents, ThreeHundredAgentsFitAndDisabledOnesFreeTheirSlot) {
    engine::NavWorldSettings settings;
    settings.maxAgents = 300;
    NavWorld world(settings);
    ASSERT_TRUE(world.Build(navtest::OpenLevel()));
    std::vector<NavAgentId> agents;
    for (int i = 0; i < 300; ++i) {
        // Twenty columns 1.5 apart and fifteen rows 2 apart give 300 places, from x = -15 to 13.5
        // and z = -15 to 13. All lie on the floor and apart from each other.
        agents.push_back(world.AddAgent({-15.0f + static_cast<float>(i % 20) * 1.5f, 0,
                                         -15.0f + static_cast<float>(i / 20) * 2.0f}));
        ASSERT_TRUE(world.IsPlaced(agents.back())) << i << ": " << world.LastError();
    }
    // Agent 301 exists but finds no place in the crowd. It stays enabled and unplaced until
    // another agent gives up its slot and it is enabled again.
    const NavAgentId extra = world.AddAgent({18, 0, 18});
    EXPECT_TRUE(world.IsValid(extra));
    EXPECT_FALSE(world.IsPlaced(extra));
    EXPECT_TRUE(Contains(world.LastError(), "the crowd is full (300")) << world.LastError();

    ASSERT_TRUE(world.SetEnabled(agents[7], false));
    ASSERT_TRUE(world.SetEnabled(extra, true)) << world.LastError();
    EXPECT_TRUE(world.IsPlaced(extra));
    // Enabling fails because the extra agent took the slot. The request itself is remembered, so
    // the agent counts as enabled without being placed.
    EXPECT_FALSE(world.SetEnabled(agents[7], true)) << "full again";
    EXPECT_TRUE(world.IsEnabled(agents[7]));
    EXPECT_FALSE(world.IsPlaced(agents[7]));

    // Everyone walks to the mirrored spot; all of them get there.
    for (const NavAgentId agent : agents) {
        // The agent that lost its slot would refuse a destination, so it is passed over here and
        // in the arrival check.
        if (!world.IsPlaced(agent)) continue;
        const glm::vec3 at = world.Position(agent);
        // Only x changes sign, so the agents of each row have to pass one another along the same
        // z.
        ASSERT_TRUE(world.SetDestination(agent, {-at.x, 0, at.z}));
    }
    Simulate(world, 30.0f, {}, [&] {
        for (const NavAgentId agent : agents)
            if (world.IsPlaced(agent) && !world.HasArrived(agent)) return false;
        return true;
    });
    int arrived = 0;
    for (const NavAgentId agent : agents) arrived += world.HasArrived(agent) ? 1 : 0;
    // All 300 except the unplaced one. The extra agent is not in this list and stays in its
    // corner.
    EXPECT_EQ(arrived, 299);
}

TEST(NavWorldAgents, AgentsWaitForTheMeshAndSurviveARebuild) {
    NavWorld world;
    // Agents may be added before there is a mesh. They are enabled but not placed, refuse
    // destinations, and are placed by the first successful build.
    const NavAgentId waiter = world.AddAgent({2, 0, 2});
    const NavAgentId cook = world.AddAgent({-4, 0, -4});
    EXPECT_TRUE(world.IsEnabled(waiter));
    EXPECT_FALSE(world.IsPlaced(waiter));
    EXPECT_FALSE(world.SetDestination(waiter, {5, 0, 5}));
    // An update without a mesh must do no harm to the waiting agents.
    world.Update(navtest::FrameSeconds);

    NavBuildInput input = navtest::OpenLevel();
    ASSERT_TRUE(world.Build(input)) << world.LastError();
    EXPECT_TRUE(world.IsPlaced(waiter));
    ASSERT_TRUE(world.SetDestination(cook, {-4, 0, 8}));
    Simulate(world, 1.0f);

    // A counter appears where the waiter stands; the cook keeps walking to its goal.
    const NavObstacleBox counter{"counter", {2, 0.5f, 2}, {3, 1, 1}, 0};
    // The counter covers x 0.5 to 3.5 and z 1.5 to 2.5, with the waiter at (2, 2) in its middle.
    // The rebuild has to keep the waiter's id and move it to free floor.
    input.obstacleBoxes.push_back(counter);
    ASSERT_TRUE(world.Build(input)) << world.LastError();
    EXPECT_TRUE(world.IsValid(waiter) && world.IsPlaced(waiter) && world.IsPlaced(cook));
    EXPECT_GT(FootprintDistance(world.Position(waiter), counter), 0.25f);
    // The cook gets no new destination after the rebuild, so its goal has to carry over to the new
    // mesh.
    EXPECT_TRUE(world.HasDestination(cook));
    Simulate(world, 10.0f, {}, [&] { return world.HasArrived(cook); });
    EXPECT_LT(HorizontalDistance(world.Position(cook), {-4, 0, 8}), ArrivalTolerance);

    // A failed build changes nothing.
    EXPECT_FALSE(world.Build(NavBuildInput{}));
    EXPECT_TRUE(Contains(world.LastError(), "no walkable floor")) << world.LastError();
    EXPECT_TRUE(world.IsPlaced(cook));
    EXPECT_TRUE(world.Mesh()->IsOnMesh(world.Position(cook)));
}

TEST(NavWorldAgents, SameInputsGiveTheSameWalk) {
    // Builds a fresh world on each call, so the two runs have no state in common.
    const auto run = [] {
        NavBuildInput input = navtest::OpenLevel();
        input.obstacleCylinders.push_back({"pillar", {0, 1, 0.3f}, 1, 2});
        NavWorld world;
        EXPECT_TRUE(world.Build(input));
        std::vector<NavAgentId> agents;
        for (int i = 0; i < 20; ++i) {
            const float z = static_cast<float>(i % 10) - 4.5f;
            const float side = i < 10 ? -1.0f : 1.0f;
            agents.push_back(world.AddAgent({6 * side, 0, z}));
            // Start and goal are mirrored through the origin, so all twenty direct lines cross
            // there, inside the pillar. The agents must avoid it and each other, which makes any
            // difference between runs likely to show.
            world.SetDestination(agents.back(), {-6 * side, 0, -z});
        }
        Simulate(world, 3.0f);
        std::vector<glm::vec3> positions;
        for (const NavAgentId agent : agents) positions.push_back(world.Position(agent));
        return positions;
    };
    // The positions are compared exactly. Any dependence on real time, memory addresses or
    // uninitialised values could break the match.
    EXPECT_EQ(run(), run());
}

}  // namespace

namespace {

// A queue: agents that have arrived stand exactly where they stopped, however close
// another walks past them, and walk again as soon as they are sent on.
TEST(NavWorldAgents, ArrivedAgentsStandStillWhileOthersWalkPastAndWalkOnWhenSent) {
    NavWorld world;
    ASSERT_TRUE(world.Build(navtest::OpenLevel()));
    std::vector<NavAgentId> queue;
    for (int i = 0; i < 4; ++i) {
        // The four stand 1 apart, from x = -6 to -3, and each walks straight ahead to z = 2, so
        // they end up in a row.
        queue.push_back(world.AddAgent({-6.0f + 1.0f * static_cast<float>(i), 0, 0}));
        ASSERT_TRUE(world.SetDestination(queue.back(), {-6.0f + 1.0f * static_cast<float>(i), 0, 2}));
    }
    Simulate(world, 10.0f, {}, [&] {
        for (NavAgentId a : queue)
            if (!world.HasArrived(a)) return false;
        return true;
    });
    std::vector<glm::vec3> stands;
    for (NavAgentId a : queue) {
        ASSERT_TRUE(world.HasArrived(a));
        stands.push_back(world.Position(a));
    }
    // The walker's line is only 0.5 from the centres of the standing agents, close enough to push
    // them if they took part in avoidance as movers.
    const NavAgentId walker = world.AddAgent({-8, 0, 2.5f});
    ASSERT_TRUE(world.SetDestination(walker, {2, 0, 2.5f}));
    // The checks run before each update and so see the result of the previous frame. There is no
    // stop condition, so all 8 seconds are simulated. A failed ASSERT leaves only this callback,
    // and the simulation goes on.
    Simulate(world, 8.0f, [&] {
        for (std::size_t i = 0; i < queue.size(); ++i) {
            ASSERT_EQ(world.Position(queue[i]), stands[i]) << "agent " << i << " moved while standing";
            ASSERT_EQ(Speed(world.Velocity(queue[i])), 0.0f);
            ASSERT_TRUE(world.HasArrived(queue[i]));
        }
    });
    EXPECT_TRUE(world.HasArrived(walker)) << "walked past the queue";

    // Only the first agent is sent on. It has to start walking again from standing, although it
    // held still against the walker.
    ASSERT_TRUE(world.SetDestination(queue[0], {-6, 0, -4}));
    Simulate(world, 6.0f, {}, [&] { return world.HasArrived(queue[0]); });
    EXPECT_TRUE(world.HasArrived(queue[0]));
    EXPECT_LT(HorizontalDistance(world.Position(queue[0]), {-6, 0, -4}), ArrivalTolerance);
}

}  // namespace
