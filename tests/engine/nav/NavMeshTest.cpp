/*
 * Builds meshes from small levels and checks that bad input yields an error and no mesh, and that
 * point and path queries on good meshes agree with the level's geometry. The rejection test calls
 * the build directly, while the query tests go through a helper that reports a failed build and
 * hands back the mesh. Clearances are measured against the obstacle footprints rather than the
 * mesh, so the mesh is judged by the input it came from.
 */
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "NavTestLevels.h"
#include "engine/nav/NavMesh.h"

namespace {

using engine::NavBuildInput;
using engine::NavFloorMesh;
using engine::NavMesh;
using engine::NavObstacleBox;
using engine::NavObstacleCylinder;
using engine::NavPathStatus;
using navtest::Floor;
using navtest::FootprintDistance;
using navtest::HorizontalDistance;

// Uses EXPECT because the ASSERT macros return void and cannot stand in a function that returns a
// value. After a failed build the caller receives a null pointer, so it must assert the mesh
// before using it.
std::unique_ptr<NavMesh> BuildOrFail(const NavBuildInput& input) {
    engine::NavMeshBuildResult result = NavMesh::Build(input);
    EXPECT_TRUE(result.mesh) << result.error;
    EXPECT_TRUE(result.error.empty());
    return std::move(result.mesh);
}

/// A square of floor as a triangle list; `clockwise` flips it to face down.
NavFloorMesh Square(const char* name, float half, bool clockwise = false) {
    NavFloorMesh mesh;
    mesh.name = name;
    mesh.vertices = {{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}};
    // For 0, 1, 2 the cross product of the edges (0, 0, 2h) and (2h, 0, 2h) has y = 4h², with h
    // for half, so the face points up. Swapping two corners of each triangle reverses that.
    mesh.indices = clockwise ? std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2} : std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
    return mesh;
}

TEST(NavMeshBuild, BadInputIsRejectedWithAMessageNamingIt) {
    struct Case {
        const char* what;
        NavBuildInput input;
        // Every fragment must occur somewhere in the message. The rest of the wording may change
        // without breaking the test.
        std::vector<std::string> fragments;
    };
    std::vector<Case> cases;
    cases.push_back({"no floor at all", {}, {"no walkable floor"}});
    {
        NavBuildInput input;
        input.floorBoxes.push_back({"kitchen", {0, 0, 0}, {10, 0, 10}});
        cases.push_back({"flat floor box", input, {"floor box 'kitchen' (#0)", "(10, 0, 10)"}});
    }
    {
        NavBuildInput input;
        input.floorBoxes.push_back(Floor(10, 10));
        NavFloorMesh ramp = Square("ramp", 2);
        // The square has 4 vertices, so valid indices run from 0 to 3. Position 4 lies in the
        // second triangle, so checking the first one alone would not find it.
        ramp.indices[4] = 7;
        input.floorMeshes.push_back(ramp);
        cases.push_back({"index past the vertices", input, {"floor mesh 'ramp' (#0)", "index 7", "4 vertices"}});
    }
    {
        NavBuildInput input;
        NavFloorMesh mesh = Square("stage", 2);
        mesh.indices.pop_back();
        input.floorMeshes.push_back(mesh);
        cases.push_back({"index count not a multiple of three", input, {"floor mesh 'stage' (#0)", "whole number of triangles"}});
    }
    {
        NavBuildInput input;
        input.floorMeshes.push_back(Square("ceiling", 5, true));
        cases.push_back({"floor facing down", input, {"floor mesh 'ceiling' (#0)", "none of its 2 triangles is walkable"}});
    }
    {
        NavBuildInput input;
        NavFloorMesh wall = Square("wall", 5);
        // At 60 degrees the normal still points upwards, with y = cos 60 = 0.5, so this surface
        // fails on steepness and not on facing down like the ceiling above.
        wall.transform = glm::rotate(glm::mat4(1.0f), glm::radians(60.0f), glm::vec3(1, 0, 0));
        input.floorMeshes.push_back(wall);
        cases.push_back({"floor steeper than the slope limit", input, {"floor mesh 'wall' (#0)", "45 degrees"}});
    }
    {
        NavBuildInput input = navtest::OpenLevel();
        // The slab reaches 20.5 from the centre and the floor only 20, so no strip remains along
        // the edges.
        input.obstacleBoxes.push_back({"slab", {0, 0.5f, 0}, {41, 1, 41}, 0});
        cases.push_back({"obstacle covering the floor", input, {"no walkable area is left"}});
    }
    {
        NavBuildInput input;
        // An agent needs its radius free on both sides. With the 0.35 that the message has to
        // quote, this takes 0.7, more than the 0.5 wide strip offers.
        input.floorBoxes.push_back(Floor(0.5f, 20));
        cases.push_back({"corridor narrower than an agent", input, {"no walkable area is left", "0.35"}});
    }
    {
        NavBuildInput input = navtest::OpenLevel();
        // A valid box goes first so that the bad one sits at position 1, which shows that the
        // number in the message is the place in the list.
        input.obstacleBoxes.push_back({"table", {1, 0.4f, 1}, {1, 0.8f, 1}, 0});
        input.obstacleBoxes.push_back({"shelf", {2, std::nanf(""), 1}, {1, 2, 1}, 0});
        cases.push_back({"obstacle with a NaN", input, {"obstacle box 'shelf' (#1)", "non-finite"}});
    }
    {
        NavBuildInput input = navtest::OpenLevel();
        input.obstacleCylinders.push_back({"pillar", {0, 1, 0}, 0.0f, 2});
        cases.push_back({"cylinder without radius", input, {"obstacle cylinder 'pillar' (#0)", "radius 0"}});
    }
    {
        NavBuildInput input = navtest::OpenLevel();
        input.settings.cellSize = 0;
        cases.push_back({"zero cell size", input, {"cellSize is 0"}});
    }
    {
        NavBuildInput input;
        // A side of 1000 fits into 4096 cells only if a cell measures at least 1000 / 4096, about
        // 0.244.
        input.floorBoxes.push_back(Floor(1000, 1000));
        cases.push_back({"level too large for the cell size", input, {"maxCellsPerSide 4096", "larger cellSize"}});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::NavMeshBuildResult result = NavMesh::Build(c.input);
        EXPECT_FALSE(result.mesh);
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(result.error.find(fragment), std::string::npos) << "message: " << result.error;
    }
}

/// A restaurant floor with a table, a counter turned 45 degrees, a pillar, a sign hung
/// above head height and a shelf jutting out at chest height.
struct DiningRoom {
    // The obstacles are kept as members because the tests measure distances to the same boxes and
    // pillar that the mesh was built from.
    NavObstacleBox table{"table", {5, 0.4f, 5}, {2, 0.8f, 1.2f}, 0};
    NavObstacleBox counter{"counter", {-6, 0.5f, -6}, {6, 1, 1}, glm::radians(45.0f)};
    NavObstacleCylinder pillar{"pillar", {8, 1.5f, -8}, 0.6f, 3};
    // The underside is at 2.4 - 0.2 = 2.2, which leaves room to walk beneath. The shelf's is at
    // 1.4 - 0.2 = 1.2, which does not.
    NavObstacleBox sign{"sign", {-10, 2.4f, 10}, {2, 0.4f, 2}, 0};
    NavObstacleBox shelf{"shelf", {10, 1.4f, 10}, {2, 0.4f, 2}, 0};
    std::unique_ptr<NavMesh> mesh;

    DiningRoom() {
        NavBuildInput input = navtest::OpenLevel();
        input.obstacleBoxes = {table, counter, sign, shelf};
        input.obstacleCylinders = {pillar};
        mesh = BuildOrFail(input);
    }
};

TEST(NavMeshQuery, OnMeshAnswersForFloorObstaclesAndFarPoints) {
    DiningRoom room;
    ASSERT_TRUE(room.mesh);
    struct Case {
        const char* what;
        glm::vec3 point;
        bool onMesh;
    };
    // The points beside obstacles are chosen around the agent radius. The table ends at x = 6, so
    // 6.6 leaves 0.6 free, while 6.15 leaves 0.15 and stays too close even with the 0.1 tolerance
    // used below. For the turned counter, (1.77, -1.77) is 2.5 along its length, inside the half
    // length of 3, whereas (2, 2) is 2.83 straight out from its side.
    const Case cases[] = {
        {"open floor", {0, 0, 0}, true},
        {"a little above the floor", {0, 0.3f, 0}, true},
        {"well above the floor", {0, 1.5f, 0}, false},
        {"under the table", {5, 0, 5}, false},
        {"on the table top", {5, 0.8f, 5}, false},
        {"beside the table, clear of it", {6.6f, 0, 5}, true},
        {"beside the table, closer than an agent radius", {6.15f, 0, 5}, false},
        {"inside the turned counter, towards its end", {-6 + 1.77f, 0, -6 - 1.77f}, false},
        {"inside the counter's bounding box but off its diagonal", {-4, 0, -4}, true},
        {"inside the pillar", {8, 0, -8}, false},
        {"beside the pillar", {9.2f, 0, -8}, true},
        {"under a sign hung above head height", {-10, 0, 10}, true},
        {"under a shelf at chest height", {10, 0, 10}, false},
        {"strip along the floor edge", {19.8f, 0, 0}, false},
        {"just past the floor edge", {20.5f, 0, 0}, false},
        {"far away", {100, 0, 100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(room.mesh->IsOnMesh(c.point, 0.1f, 0.5f), c.onMesh);
    }
}

TEST(NavMeshQuery, NearestPointLeavesObstaclesAndKeepsFloorHeight) {
    DiningRoom room;
    ASSERT_TRUE(room.mesh);
    const float radius = room.mesh->Settings().agentRadius;

    // A point already on open floor must come back with its own x and z, not moved to some nearby
    // vertex or cell centre.
    const auto onFloor = room.mesh->FindNearestPoint({1.3f, 0, -2.7f}, 1);
    ASSERT_TRUE(onFloor);
    EXPECT_NEAR(onFloor->x, 1.3f, 1e-4f);
    EXPECT_NEAR(onFloor->z, -2.7f, 1e-4f);
    EXPECT_NEAR(onFloor->y, 0.0f, 0.01f) << "walkers would float above the floor";

    struct Case {
        const char* what;
        glm::vec3 point;
        std::function<float(glm::vec3)> footprintDistance;
    };
    const Case cases[] = {
        {"table top", {5, 0.8f, 5}, [&](glm::vec3 p) { return FootprintDistance(p, room.table); }},
        {"under the table", {5, 0, 5.2f}, [&](glm::vec3 p) { return FootprintDistance(p, room.table); }},
        {"inside the counter", {-5, 0.2f, -7}, [&](glm::vec3 p) { return FootprintDistance(p, room.counter); }},
        {"inside the pillar", {8.1f, 0, -8}, [&](glm::vec3 p) { return FootprintDistance(p, room.pillar); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto nearest = room.mesh->FindNearestPoint(c.point, 3);
        ASSERT_TRUE(nearest);
        EXPECT_NEAR(nearest->y, 0.0f, 0.01f) << "the nearest point is on the floor, never on top";
        // The mesh outline is built from cells and can cut slightly into the ideal margin, hence
        // the allowance of 0.1.
        EXPECT_GT(c.footprintDistance(*nearest), radius - 0.1f);
        // Feeding the result back with tiny tolerances shows that it lies on the mesh itself and
        // not merely near it.
        EXPECT_TRUE(room.mesh->IsOnMesh(*nearest, 0.01f, 0.01f));
    }

    EXPECT_FALSE(room.mesh->FindNearestPoint({100, 0, 100}, 2));
    EXPECT_FALSE(room.mesh->FindNearestPoint({0, 3, 0}, 2)) << "3 up is out of a 2 search";
}

TEST(NavMeshQuery, FloorMeshesFollowTheirTransformAndRampsConnectLevels) {
    NavBuildInput input;
    input.floorBoxes.push_back({"ground", {0, -0.05f, 0}, {20, 0.1f, 10}});  // x -10..10
    input.floorBoxes.push_back({"gallery", {19, 1.45f, 0}, {6, 0.1f, 10}});   // x 16..22, top 1.5
    NavFloorMesh ramp;  // x 10..16 rising 0 -> 1.5, 14 degrees
    ramp.name = "ramp";
    ramp.vertices = {{0, 0, -1.5f}, {0, 0, 1.5f}, {6, 1.5f, 1.5f}, {6, 1.5f, -1.5f}};
    ramp.indices = {0, 1, 2, 0, 2, 3};
    ramp.transform = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));

    // Built before the ramp is added to the same input, so the two meshes differ in nothing but
    // the ramp.
    const auto withoutRamp = BuildOrFail(input);
    input.floorMeshes.push_back(ramp);
    const auto withRamp = BuildOrFail(input);
    ASSERT_TRUE(withoutRamp && withRamp);

    // The vertices run from x 0 to 6 and the transform adds 10, so the middle is at 13 and half of
    // the 1.5 rise. If the transform were ignored, this point would be off the mesh.
    EXPECT_TRUE(withRamp->IsOnMesh({13, 0.75f, 0}, 0.1f, 0.2f)) << "half way up the ramp";
    const auto gallery = withRamp->FindNearestPoint({19, 1.5f, 0}, 0.5f);
    ASSERT_TRUE(gallery);
    EXPECT_NEAR(gallery->y, 1.5f, withRamp->Settings().cellHeight + 0.01f);

    const glm::vec3 from{-5, 0, 0};
    const glm::vec3 to{19, 1.5f, 0};
    const engine::NavPath up = withRamp->FindPath(from, to);
    EXPECT_EQ(up.status, NavPathStatus::Complete);
    // The route is 15 on the ground, hypot(6, 1.5) = 6.18 on the ramp and 3 on the gallery, about
    // 24.2 in all.
    EXPECT_NEAR(up.length, 24.0f, 0.5f);
    const engine::NavPath blocked = withoutRamp->FindPath(from, to);
    EXPECT_EQ(blocked.status, NavPathStatus::Partial) << "the gallery is an island without the ramp";
    ASSERT_FALSE(blocked.corners.empty());
    EXPECT_LT(blocked.corners.back().x, 10.0f);
}

TEST(NavMeshQuery, PathsGoAroundWallsAndReportWhatCannotBeReached) {
    NavBuildInput input = navtest::OpenLevel();
    const NavObstacleBox wall{"wall", {0, 0.75f, 0}, {0.5f, 1.5f, 20}, 0};
    input.obstacleBoxes.push_back(wall);
    const auto mesh = BuildOrFail(input);
    ASSERT_TRUE(mesh);

    const engine::NavPath around = mesh->FindPath({-10, 0, 0}, {10, 0, 0});
    ASSERT_EQ(around.status, NavPathStatus::Complete);
    EXPECT_TRUE(around.Reaches());
    EXPECT_GE(around.corners.size(), 3u);
    // The wall ends at z = 10 and z = -10, so the shortest way round its tip is two legs of
    // hypot(10, 10) = 14.14, or 28.28. Keeping an agent radius away makes the real path a little
    // longer, while a limit of 1.5 extra rules out a wide detour.
    const float viaWallEnd = 2.0f * std::hypot(10.0f, 10.0f);
    EXPECT_GT(around.length, viaWallEnd);
    EXPECT_LT(around.length, viaWallEnd + 1.5f);
    for (std::size_t i = 0; i + 1 < around.corners.size(); ++i) {
        // Sample every segment: no part of the path may cross the wall.
        for (int step = 0; step <= 20; ++step) {
            const glm::vec3 point = around.corners[i] + (around.corners[i + 1] - around.corners[i]) * (static_cast<float>(step) / 20.0f);
            EXPECT_GT(FootprintDistance(point, wall), 0.2f);
        }
    }

    NavBuildInput sealed = navtest::OpenLevel();
    // At 41 long the partition overhangs the 40 deep floor at both ends and leaves no way round.
    sealed.obstacleBoxes.push_back({"partition", {0, 1, 0}, {0.5f, 2, 41}, 0});
    const auto sealedMesh = BuildOrFail(sealed);
    ASSERT_TRUE(sealedMesh);
    struct Case {
        const char* what;
        glm::vec3 from;
        glm::vec3 to;
        NavPathStatus status;
    };
    // The last end point lies inside the partition, which spans x -0.25 to 0.25. At -0.2 it is
    // nearest to the side the path starts from, so it snaps there and the path counts as complete.
    const Case cases[] = {
        {"across a full partition", {-10, 0, 0}, {10, 0, 0}, NavPathStatus::Partial},
        {"same side", {-10, 0, 5}, {-10, 0, -5}, NavPathStatus::Complete},
        {"start off the level", {-30, 0, 0}, {-10, 0, 0}, NavPathStatus::StartOffMesh},
        {"end off the level", {-10, 0, 0}, {-10, 0, 30}, NavPathStatus::EndOffMesh},
        {"end inside the partition, snapped beside it", {-10, 0, 0}, {-0.2f, 0, 0}, NavPathStatus::Complete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const engine::NavPath path = sealedMesh->FindPath(c.from, c.to);
        EXPECT_EQ(path.status, c.status);
        if (c.status == NavPathStatus::Partial) {
            ASSERT_FALSE(path.corners.empty());
            EXPECT_LT(path.corners.back().x, -0.25f) << "a partial path stays on the near side";
        }
    }
}

}  // namespace
