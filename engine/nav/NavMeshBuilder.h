#pragma once

#include <string>

#include "engine/nav/NavBuildInput.h"

namespace engine {

/// One Detour tile made from build input. `data` is allocated with dtAlloc and owned by
/// the caller until it is handed to a dtNavMesh (which then frees it) or freed with dtFree.
struct NavMeshTile {
    unsigned char* data = nullptr;
    int dataSize = 0;
    int polygonCount = 0;
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
};

/// Engine-internal: checks build input and runs the Recast pipeline (voxelise the floors,
/// cut the obstacles out, erode by the agent radius, make polygons) into one Detour tile.
class NavMeshBuilder {
public:
    /// Fills `tile` and returns an empty string, or returns what failed and where
    /// (tile left empty).
    static std::string BuildTile(const NavBuildInput& input, NavMeshTile& tile);
};

}  // namespace engine
