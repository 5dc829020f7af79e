/*
 * Checks that building a tile through the cache gives the same bytes, bounds and error text as
 * calling the builder directly, and that only the hit and miss counters tell the two apart. The
 * tests make an input, build it through the cache once or more, and compare the outcome with a
 * direct build of the same input. The cache is static state shared by the whole process, so the
 * fixture resets it around every test. Within a test the counters are running totals, so the order
 * of the builds decides the expected numbers.
 */
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "NavTestLevels.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshBuilder.h"
#include "engine/nav/NavMeshCache.h"

namespace {

using engine::NavBuildInput;
using engine::NavMeshCache;
using engine::NavMeshTile;

// Every kind of input at once: a floor box, a ramp mesh up to a platform, a yawed
// box and a pillar, so any field left out of the key shows up as a false hit.
NavBuildInput Level() {
    NavBuildInput input;
    input.floorBoxes.push_back(navtest::Floor(20.0f, 20.0f));
    input.floorBoxes.push_back({"platform", {15.0f, 0.95f, 0.0f}, {6.0f, 0.1f, 6.0f}});
    engine::NavFloorMesh ramp;
    ramp.name = "ramp";
    ramp.vertices = {{0.0f, 0.0f, -1.0f}, {2.0f, 1.0f, -1.0f}, {2.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
    // The winding makes both triangles face up: for the first, (v2 - v0) x (v1 - v0) = (2, 1, 2) x
    // (2, 1, 0) = (-2, 4, 0), whose y is positive.
    ramp.indices = {0, 2, 1, 0, 3, 2};
    // The shift puts the ramp over x 10 to 12, rising from 0 to 1. It meets the floor's edge at x
    // = 10 and the platform's at x = 15 - 3 = 12, where the top is 0.95 + 0.05 = 1. The path in
    // the first test depends on this join.
    ramp.transform = glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 0.0f, 0.0f));
    input.floorMeshes.push_back(ramp);
    input.obstacleBoxes.push_back({"counter", {-3.0f, 0.5f, 2.0f}, {4.0f, 1.0f, 1.0f}, 0.3f});
    input.obstacleBoxes.push_back({"shelf", {4.0f, 0.5f, -5.0f}, {1.0f, 1.0f, 2.0f}, 0.0f});
    input.obstacleCylinders.push_back({"pillar", {2.0f, 1.0f, 4.0f}, 0.5f, 2.0f});
    return input;
}

// Copies the bytes out, so they can still be compared after the tile has been freed. Two pointers
// select the iterator range constructor, and a null pointer with size 0 gives an empty vector.
std::vector<unsigned char> Bytes(const NavMeshTile& tile) {
    return {tile.data, tile.data + tile.dataSize};
}

// The linked tile a mesh holds (Detour writes its links into the tile's bytes, the
// same way for the same bytes).
std::vector<unsigned char> MeshBytes(const engine::NavMesh& mesh) {
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(mesh.DetourMesh())->getTile(0);
    return {tile->data, tile->data + tile->dataSize};
}

class NavMeshCacheTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Two tests change the capacity, so it has to be put back as well. The tests also rely on
    // Clear zeroing the hit and miss counts, as they compare them with exact totals.
    static void Reset() {
        NavMeshCache::SetCapacity(NavMeshCache::DefaultCapacity);
        NavMeshCache::Clear();
    }
    // Builds through the cache and keeps only the outcome.
    static std::pair<std::string, std::vector<unsigned char>> Cached(const NavBuildInput& input) {
        // The caller owns the returned data and must release it with dtFree, after the copy is
        // taken. A failed build goes the same way, since dtFree accepts null.
        NavMeshTile tile;
        std::string error = NavMeshCache::BuildTile(input, tile);
        std::vector<unsigned char> bytes = Bytes(tile);
        dtFree(tile.data);
        return {error, bytes};
    }
};

TEST_F(NavMeshCacheTest, AHitGivesExactlyWhatAFreshBuildGives) {
    const NavBuildInput input = Level();
    NavMeshTile fresh;
    ASSERT_EQ(engine::NavMeshBuilder::BuildTile(input, fresh), "");
    const std::vector<unsigned char> freshBytes = Bytes(fresh);

    NavMeshTile first, second;
    ASSERT_EQ(NavMeshCache::BuildTile(input, first), "");
    ASSERT_EQ(NavMeshCache::BuildTile(input, second), "");
    // The direct build above does not go through the cache, so the counts cover just the two
    // cached calls: the first fills the entry and the second is served from it.
    EXPECT_EQ(NavMeshCache::Stats().misses, 1u);
    EXPECT_EQ(NavMeshCache::Stats().hits, 1u);
    for (const NavMeshTile* tile : {&first, &second}) {
        EXPECT_EQ(Bytes(*tile), freshBytes);
        EXPECT_EQ(tile->polygonCount, fresh.polygonCount);
        EXPECT_EQ(tile->boundsMin, fresh.boundsMin);
        EXPECT_EQ(tile->boundsMax, fresh.boundsMax);
    }
    // Each caller owns its own copy.
    EXPECT_NE(first.data, second.data);
    for (NavMeshTile* tile : {&fresh, &first, &second}) dtFree(tile->data);

    // Whole meshes: one from a hit, one built with the cache off, alive together.
    engine::NavMeshBuildResult hit = engine::NavMesh::Build(input);
    // With capacity 0 the next build cannot be served from the cache. The hit count thus stays at
    // 2, one from the tiles above and one from the mesh built just before this line.
    NavMeshCache::SetCapacity(0);
    engine::NavMeshBuildResult built = engine::NavMesh::Build(input);
    ASSERT_TRUE(hit.mesh && built.mesh) << hit.error << built.error;
    EXPECT_EQ(NavMeshCache::Stats().hits, 2u);
    EXPECT_EQ(MeshBytes(*hit.mesh), MeshBytes(*built.mesh));
    // The route leads from the floor over the ramp to the platform top at height 1, so it needs
    // all three floor pieces to be connected in both meshes.
    const engine::NavPath a = hit.mesh->FindPath({-8.0f, 0.0f, -8.0f}, {15.0f, 1.0f, 0.0f});
    const engine::NavPath b = built.mesh->FindPath({-8.0f, 0.0f, -8.0f}, {15.0f, 1.0f, 0.0f});
    EXPECT_TRUE(a.Reaches());
    EXPECT_EQ(a.corners, b.corners);
}

TEST_F(NavMeshCacheTest, AFailedBuildIsRememberedWithItsMessage) {
    NavBuildInput input = Level();
    input.obstacleCylinders[0].radius = -1.0f;
    NavMeshTile fresh;
    const std::string error = engine::NavMeshBuilder::BuildTile(input, fresh);
    ASSERT_NE(error, "");
    // The first call misses and stores the failure. The second must return the same message with
    // no bytes, and the single hit shows that it was not built again.
    EXPECT_EQ(Cached(input).first, error);
    EXPECT_EQ(Cached(input), std::make_pair(error, std::vector<unsigned char>{}));
    EXPECT_EQ(NavMeshCache::Stats().hits, 1u);
}

TEST_F(NavMeshCacheTest, AChangeInAnyInputMissesTheCache) {
    using Change = std::function<void(NavBuildInput&)>;
    // Each entry alters one aspect of the input, mostly by 0.01, so a key that skips or rounds
    // that field is caught under its own label. The index swap turns the last triangle from 0, 3,
    // 2 to 0, 2, 3, which keeps the same vertices but flips its facing.
    const std::vector<std::pair<const char*, Change>> changes = {
        {"floor box name", [](NavBuildInput& i) { i.floorBoxes[1].name = "platform2"; }},
        {"floor box centre x", [](NavBuildInput& i) { i.floorBoxes[1].center.x += 0.01f; }},
        {"floor box centre y", [](NavBuildInput& i) { i.floorBoxes[1].center.y += 0.01f; }},
        {"floor box centre z", [](NavBuildInput& i) { i.floorBoxes[1].center.z += 0.01f; }},
        {"floor box size", [](NavBuildInput& i) { i.floorBoxes[0].size.z += 0.01f; }},
        {"one floor box more", [](NavBuildInput& i) { i.floorBoxes.push_back(i.floorBoxes[1]); }},
        {"floor boxes swapped", [](NavBuildInput& i) { std::swap(i.floorBoxes[0], i.floorBoxes[1]); }},
        {"floor mesh name", [](NavBuildInput& i) { i.floorMeshes[0].name = "ramp2"; }},
        {"floor mesh vertex", [](NavBuildInput& i) { i.floorMeshes[0].vertices[1].y += 0.01f; }},
        {"floor mesh index", [](NavBuildInput& i) { std::swap(i.floorMeshes[0].indices[4], i.floorMeshes[0].indices[5]); }},
        {"floor mesh transform", [](NavBuildInput& i) { i.floorMeshes[0].transform[3][2] += 0.01f; }},
        {"floor mesh gone", [](NavBuildInput& i) { i.floorMeshes.clear(); }},
        {"box name", [](NavBuildInput& i) { i.obstacleBoxes[0].name = "counter2"; }},
        {"box centre", [](NavBuildInput& i) { i.obstacleBoxes[0].center.y += 0.01f; }},
        {"box size", [](NavBuildInput& i) { i.obstacleBoxes[0].size.x += 0.01f; }},
        {"box yaw", [](NavBuildInput& i) { i.obstacleBoxes[0].yawRadians += 0.01f; }},
        {"boxes swapped", [](NavBuildInput& i) { std::swap(i.obstacleBoxes[0], i.obstacleBoxes[1]); }},
        {"box gone", [](NavBuildInput& i) { i.obstacleBoxes.pop_back(); }},
        {"cylinder name", [](NavBuildInput& i) { i.obstacleCylinders[0].name = "pillar2"; }},
        {"cylinder centre", [](NavBuildInput& i) { i.obstacleCylinders[0].center.z += 0.01f; }},
        {"cylinder radius", [](NavBuildInput& i) { i.obstacleCylinders[0].radius += 0.01f; }},
        {"cylinder height", [](NavBuildInput& i) { i.obstacleCylinders[0].height += 0.01f; }},
        {"cell size", [](NavBuildInput& i) { i.settings.cellSize = 0.11f; }},
        {"cell height", [](NavBuildInput& i) { i.settings.cellHeight = 0.06f; }},
        {"agent radius", [](NavBuildInput& i) { i.settings.agentRadius = 0.3f; }},
        {"agent height", [](NavBuildInput& i) { i.settings.agentHeight = 1.9f; }},
        {"agent climb", [](NavBuildInput& i) { i.settings.agentMaxClimb = 0.3f; }},
        {"agent slope", [](NavBuildInput& i) { i.settings.agentMaxSlopeDegrees = 40.0f; }},
        {"island area", [](NavBuildInput& i) { i.settings.minIslandArea = 0.6f; }},
        {"cells per side", [](NavBuildInput& i) { i.settings.maxCellsPerSide = 4000; }},
        // A name moved from one object to the next is a different input too.
        {"name text moved", [](NavBuildInput& i) {
             // Run together, "counter" + "shelf" and "counters" + "helf" both read "countershelf",
             // so a key that joined names without lengths or separators would treat the two inputs
             // as one.
             i.obstacleBoxes[0].name = "counters";
             i.obstacleBoxes[1].name = "helf";
         }},
    };
    const NavBuildInput base = Level();
    const std::string baseKey = NavMeshCache::Key(base);
    const auto baseOutcome = Cached(base);
    ASSERT_EQ(baseOutcome.first, "");
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        NavBuildInput changed = base;
        change(changed);
        EXPECT_NE(NavMeshCache::Key(changed), baseKey);
        // The base is stored again after each clear, because a false hit can only show while its
        // entry is present. Two misses and no hit then mean that the changed input found nothing
        // it could reuse.
        NavMeshCache::Clear();
        Cached(base);
        const auto outcome = Cached(changed);
        EXPECT_EQ(NavMeshCache::Stats().hits, 0u);
        EXPECT_EQ(NavMeshCache::Stats().misses, 2u);
        // What the changed input got is its own fresh build, not the base's.
        NavMeshTile fresh;
        // Comparing the error as well as the bytes keeps the check valid for a change that makes
        // the build fail.
        EXPECT_EQ(outcome.first, engine::NavMeshBuilder::BuildTile(changed, fresh));
        EXPECT_EQ(outcome.second, Bytes(fresh));
        dtFree(fresh.data);
    }
}

TEST_F(NavMeshCacheTest, KeepsOnlyTheNewestEntriesAndNoneWhenOff) {
    std::vector<NavBuildInput> levels(3, Level());
    levels[1].obstacleBoxes[0].center.x = 1.0f;
    levels[2].obstacleBoxes[0].center.x = 2.0f;
    NavMeshCache::SetCapacity(2);
    for (const NavBuildInput& level : levels) Cached(level);
    // After three builds at capacity 2 the cache holds levels 1 and 2, with 3 misses. Reading 2
    // and then 1 leaves 1 as the most recently used, so bringing back level 0 must push out 2.
    // Dropping by age of insertion would push out 1 instead and fail the last hit check.
    Cached(levels[2]);
    Cached(levels[1]);
    EXPECT_EQ(NavMeshCache::Stats().hits, 2u);
    Cached(levels[0]);  // the oldest was dropped
    EXPECT_EQ(NavMeshCache::Stats().hits, 2u);
    EXPECT_EQ(NavMeshCache::Stats().misses, 4u);
    Cached(levels[1]);  // used last before levels[0] came back: still kept
    EXPECT_EQ(NavMeshCache::Stats().hits, 3u);

    NavMeshCache::SetCapacity(0);
    NavMeshCache::Clear();
    Cached(levels[0]);
    const auto again = Cached(levels[0]);
    EXPECT_EQ(again.first, "");
    EXPECT_FALSE(again.second.empty());
    EXPECT_EQ(NavMeshCache::Stats().hits, 0u);
}

}  // namespace
