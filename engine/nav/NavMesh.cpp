/*
 * Turns a packed navigation tile into a Detour mesh plus one search object, and answers
 * nearest-point, on-mesh and path questions with them. Build takes the tile from
 * NavMeshCache::BuildTile, hands its bytes to the mesh, binds the query to that mesh and moves
 * both into a NavMesh. The lookups first snap their points to a polygon through Impl::Nearest,
 * then check the real distance themselves, because Detour's search box is only a coarse limit.
 * FindPath goes on from the two snapped polygons to a polygon corridor and from there to corner
 * points.
 */
#include "engine/nav/NavMesh.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourCommon.h>
#include <DetourNavMeshQuery.h>

#include <chrono>
#include <cmath>

#include <glm/geometric.hpp>

#include "engine/nav/NavMeshCache.h"

namespace engine {
namespace {

/// Search nodes of the shared query; a path over a few thousand polygons fits.
constexpr int QueryNodeCount = 8192;
// A route over more polygons than this is cut at the limit. Its last polygon is then not the
// destination's, so FindPath reports it as Partial.
constexpr int MaxPathPolygons = 4096;
constexpr int MaxPathCorners = 1024;

struct DetourMeshDeleter {
    void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
struct DetourQueryDeleter {
    void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
};

float HorizontalDistance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

// The query keeps a pointer into the mesh, so it is declared after it: members are destroyed in
// reverse order, and the query goes first.
struct NavMesh::Impl {
    NavBuildSettings settings;
    std::unique_ptr<dtNavMesh, DetourMeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, DetourQueryDeleter> query;
    dtQueryFilter filter;
    int polygonCount = 0;
    double buildMilliseconds = 0.0;
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};

    /// Nearest polygon and point within a box of the given half extents; 0 when none.
    dtPolyRef Nearest(glm::vec3 point, glm::vec3 halfExtents, glm::vec3& nearest) const {
        dtPolyRef polygon = 0;
        float found[3] = {point.x, point.y, point.z};
        const float center[3] = {point.x, point.y, point.z};
        const float extents[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
        // A search that succeeds but finds nothing leaves polygon at 0, so callers need to test
        // only for 0. In both cases of 0 the output point must not be relied on.
        if (dtStatusFailed(query->findNearestPoly(center, extents, &filter, &polygon, found))) return 0;
        nearest = {found[0], found[1], found[2]};
        return polygon;
    }
};

NavMesh::NavMesh(std::unique_ptr<Impl> implementation) : impl(std::move(implementation)) {}
NavMesh::~NavMesh() = default;

NavMeshBuildResult NavMesh::Build(const NavBuildInput& input) {
    const auto start = std::chrono::steady_clock::now();
    NavMeshBuildResult result;
    NavMeshTile tile;
    result.error = NavMeshCache::BuildTile(input, tile);
    if (!result.error.empty()) return result;

    auto impl = std::make_unique<Impl>();
    impl->settings = input.settings;
    impl->mesh.reset(dtAllocNavMesh());
    if (!impl->mesh) {
        // Until init succeeds the tile bytes belong to this function, so each failure up to there
        // has to free them by hand.
        dtFree(tile.data);
        result.error = "navigation build: out of memory allocating the Detour mesh";
        return result;
    }
    // DT_TILE_FREE_DATA makes the mesh the owner of the bytes once init succeeds. From then on a
    // failing return must not free them, because destroying impl already does.
    if (dtStatusFailed(impl->mesh->init(tile.data, tile.dataSize, DT_TILE_FREE_DATA))) {
        dtFree(tile.data);
        result.error = "navigation build: Detour rejected the tile of " + std::to_string(tile.polygonCount) +
                       " polygons (too many polygons for 32-bit polygon references?)";
        return result;
    }
    impl->query.reset(dtAllocNavMeshQuery());
    if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh.get(), QueryNodeCount))) {
        result.error = "navigation build: could not set up the Detour query";
        return result;
    }
    impl->polygonCount = tile.polygonCount;
    impl->boundsMin = tile.boundsMin;
    impl->boundsMax = tile.boundsMax;
    impl->buildMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    result.mesh.reset(new NavMesh(std::move(impl)));
    return result;
}

std::optional<glm::vec3> NavMesh::FindNearestPoint(glm::vec3 point, float maxDistance) const {
    // Written as a negated comparison so that NaN is turned away along with negative distances.
    if (!(maxDistance >= 0.0f)) return std::nullopt;
    glm::vec3 nearest;
    if (impl->Nearest(point, glm::vec3(maxDistance), nearest) == 0) return std::nullopt;
    // The search box reaches further at its corners than along its axes: with maxDistance 1 a
    // corner is about 1.73 away. This check cuts the box down to a sphere.
    if (glm::distance(nearest, point) > maxDistance) return std::nullopt;
    return nearest;
}

bool NavMesh::IsOnMesh(glm::vec3 point, float horizontalTolerance, float verticalTolerance) const {
    if (!(horizontalTolerance >= 0.0f) || !(verticalTolerance >= 0.0f)) return false;
    glm::vec3 nearest;
    // The box is one cell larger than the tolerances, so it keeps some volume even when both are
    // zero. The exact tolerances are applied to the point that was found.
    const glm::vec3 extents(horizontalTolerance + impl->settings.cellSize, verticalTolerance + impl->settings.cellHeight,
                            horizontalTolerance + impl->settings.cellSize);
    if (impl->Nearest(point, extents, nearest) == 0) return false;
    return HorizontalDistance(nearest, point) <= horizontalTolerance &&
           std::abs(nearest.y - point.y) <= verticalTolerance;
}

NavPath NavMesh::FindPath(glm::vec3 from, glm::vec3 to, float snapDistance) const {
    NavPath path;
    const glm::vec3 extents(snapDistance, impl->settings.agentHeight, snapDistance);
    glm::vec3 start;
    glm::vec3 end;
    const dtPolyRef startPolygon = impl->Nearest(from, extents, start);
    // The box limits x and z separately. With snapDistance 0.5, a point 0.45 off on both axes fits
    // the box but is 0.64 away, and is refused here.
    if (startPolygon == 0 || HorizontalDistance(start, from) > snapDistance) {
        path.status = NavPathStatus::StartOffMesh;
        return path;
    }
    const dtPolyRef endPolygon = impl->Nearest(to, extents, end);
    if (endPolygon == 0 || HorizontalDistance(end, to) > snapDistance) {
        path.status = NavPathStatus::EndOffMesh;
        return path;
    }

    std::vector<dtPolyRef> polygons(MaxPathPolygons);
    int polygonCount = 0;
    const float startPoint[3] = {start.x, start.y, start.z};
    float endPoint[3] = {end.x, end.y, end.z};
    // The returned status is not read; the polygon count and the last polygon tell the outcome.
    // For an unreachable goal Detour still returns the corridor to the polygon it found closest to
    // it.
    impl->query->findPath(startPolygon, endPolygon, startPoint, endPoint, &impl->filter, polygons.data(),
                          &polygonCount, MaxPathPolygons);
    if (polygonCount == 0) {
        path.status = NavPathStatus::StartOffMesh;
        return path;
    }
    path.status = polygons[polygonCount - 1] == endPolygon ? NavPathStatus::Complete : NavPathStatus::Partial;
    if (path.status == NavPathStatus::Partial) {
        // End on the reachable polygon nearest to the destination.
        float closest[3];
        impl->query->closestPointOnPoly(polygons[polygonCount - 1], endPoint, closest, nullptr);
        dtVcopy(endPoint, closest);
    }

    std::vector<float> corners(MaxPathCorners * 3);
    int cornerCount = 0;
    impl->query->findStraightPath(startPoint, endPoint, polygons.data(), polygonCount, corners.data(), nullptr,
                                  nullptr, &cornerCount, MaxPathCorners);
    path.corners.reserve(static_cast<std::size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i) {
        path.corners.emplace_back(corners[i * 3 + 0], corners[i * 3 + 1], corners[i * 3 + 2]);
        // Corners (0,0,0), (3,0,4) and (3,0,6) give 5 + 2 = 7. A single corner leaves the length
        // at 0.
        if (i > 0) path.length += glm::distance(path.corners[i - 1], path.corners[i]);
    }
    return path;
}

const NavBuildSettings& NavMesh::Settings() const { return impl->settings; }
int NavMesh::PolygonCount() const { return impl->polygonCount; }
double NavMesh::BuildMilliseconds() const { return impl->buildMilliseconds; }
glm::vec3 NavMesh::BoundsMin() const { return impl->boundsMin; }
glm::vec3 NavMesh::BoundsMax() const { return impl->boundsMax; }
dtNavMesh* NavMesh::DetourMesh() const { return impl->mesh.get(); }
dtNavMeshQuery* NavMesh::DetourQuery() const { return impl->query.get(); }

}  // namespace engine
