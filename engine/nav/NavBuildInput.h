#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

/// An axis-aligned box whose top face is walkable floor. Units: world units (metres).
struct NavFloorBox {
    /// Shown in error messages; may be empty.
    std::string name;
    /// Centre of the box.
    glm::vec3 center{0.0f};
    /// Full extent along x, y and z; every component must be positive.
    glm::vec3 size{1.0f};
};

/// A triangle list of walkable floor (ramps, stairs, uneven ground). Triangles face up
/// when their corners run counter-clockwise seen from above (right-handed normal up);
/// triangles steeper than the build's slope limit, or facing down, are not walkable.
struct NavFloorMesh {
    /// Shown in error messages; may be empty.
    std::string name;
    /// Vertices in the mesh's own space.
    std::vector<glm::vec3> vertices;
    /// Three vertex indices a triangle.
    std::vector<std::uint32_t> indices;
    /// Mesh space to world space.
    glm::mat4 transform{1.0f};
};

/// A box that nothing walks through or on: its footprint, grown by the agent radius,
/// is cut out of every floor it overlaps in height, whatever its top looks like.
struct NavObstacleBox {
    /// Shown in error messages; may be empty.
    std::string name;
    /// Centre of the box.
    glm::vec3 center{0.0f};
    /// Full extent along the box's own x, y and z; every component must be positive.
    glm::vec3 size{1.0f};
    /// Rotation about the world y axis, radians, counter-clockwise seen from above.
    float yawRadians = 0.0f;
};

/// An upright cylinder that nothing walks through or on (pillars, round tables).
struct NavObstacleCylinder {
    /// Shown in error messages; may be empty.
    std::string name;
    /// Centre of the cylinder (half way up).
    glm::vec3 center{0.0f};
    /// Radius, world units; must be positive.
    float radius = 0.5f;
    /// Full height, world units; must be positive.
    float height = 1.0f;
};

/// Voxel and agent parameters of a navigation mesh build. The defaults suit a
/// restaurant of about 40 x 40 units walked by people.
struct NavBuildSettings {
    /// Horizontal voxel size, world units. Smaller is more exact and slower.
    float cellSize = 0.1f;
    /// Vertical voxel size, world units.
    float cellHeight = 0.05f;
    /// Distance kept from obstacles and floor edges, world units.
    float agentRadius = 0.35f;
    /// Clearance needed above the floor, world units.
    float agentHeight = 2.0f;
    /// Highest step walked up or down, world units.
    float agentMaxClimb = 0.4f;
    /// Steepest walkable slope, degrees.
    float agentMaxSlopeDegrees = 45.0f;
    /// Walkable pieces smaller than this and connected to nothing are dropped, square units.
    float minIslandArea = 0.5f;
    /// Largest grid side accepted, cells; bounds the build's memory and time.
    int maxCellsPerSide = 4096;
};

/// Everything a navigation mesh is built from. Obstacles outside every floor are harmless.
struct NavBuildInput {
    std::vector<NavFloorBox> floorBoxes;
    std::vector<NavFloorMesh> floorMeshes;
    std::vector<NavObstacleBox> obstacleBoxes;
    std::vector<NavObstacleCylinder> obstacleCylinders;
    NavBuildSettings settings;
};

}  // namespace engine
