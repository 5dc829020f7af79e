#pragma once

// A built navigation mesh and the questions asked of it: the nearest walkable point,
// whether a point is on the mesh, and the path between two points. Made once from a
// NavBuildInput; a level that changes builds a new one. Queries are not thread-safe
// (they share one search buffer) and run on the main loop.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/nav/NavBuildInput.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

enum class NavPathStatus {
    Complete,      ///< the path ends at the destination (snapped onto the mesh)
    Partial,       ///< the destination cannot be reached; the path ends as close to it as the mesh allows
    StartOffMesh,  ///< no mesh near the start point
    EndOffMesh,    ///< no mesh near the destination
};

/// A straight-line path over the mesh.
struct NavPath {
    NavPathStatus status = NavPathStatus::StartOffMesh;
    /// Corner points from the (snapped) start to the end, world units; empty when off mesh.
    std::vector<glm::vec3> corners;
    /// Sum of the segment lengths, world units.
    float length = 0.0f;

    /// True when the destination is reached.
    bool Reaches() const { return status == NavPathStatus::Complete; }
};

class NavMesh;

/// Outcome of NavMesh::Build: a mesh, or what failed and where.
struct NavMeshBuildResult {
    /// Null when the build failed.
    std::unique_ptr<NavMesh> mesh;
    /// Empty on success.
    std::string error;
};

class NavMesh {
public:
    /// Builds a mesh from floors and obstacles. Takes tens of milliseconds for a 40 x 40 level.
    static NavMeshBuildResult Build(const NavBuildInput& input);

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    /// The mesh point nearest to `point` within `maxDistance` (world units, straight line),
    /// or nothing. A point above the floor by less than a step counts as over it.
    std::optional<glm::vec3> FindNearestPoint(glm::vec3 point, float maxDistance) const;

    /// True when a mesh point lies within `horizontalTolerance` across and within
    /// `verticalTolerance` up or down of `point` (world units). Obstacle tops, spots
    /// inside obstacles and strips closer to a wall than the agent radius are off the mesh.
    bool IsOnMesh(glm::vec3 point, float horizontalTolerance = 0.1f, float verticalTolerance = 0.5f) const;

    /// The shortest path from `from` to `to`. Both ends snap to the mesh within
    /// `snapDistance` across and the agent height up or down (world units).
    NavPath FindPath(glm::vec3 from, glm::vec3 to, float snapDistance = 0.5f) const;

    /// The settings the mesh was built with.
    const NavBuildSettings& Settings() const;
    /// Number of convex polygons.
    int PolygonCount() const;
    /// Wall time the build took, milliseconds.
    double BuildMilliseconds() const;
    /// Corners of the box holding every polygon, world units.
    glm::vec3 BoundsMin() const;
    glm::vec3 BoundsMax() const;

    /// Engine-internal: the Detour mesh, for the crowd. Lives as long as this object.
    dtNavMesh* DetourMesh() const;
    /// Engine-internal: the shared Detour query object. Lives as long as this object.
    dtNavMeshQuery* DetourQuery() const;

private:
    struct Impl;
    explicit NavMesh(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace engine
