// The navigation mesh is built the classic Recast way, in one tile (a restaurant is
// small): rasterise the floors into voxels, drop spans without head room or past a
// ledge, cut every obstacle's footprint out, erode by the agent radius so a walker's
// centre keeps its distance from walls, then grow regions, trace their outlines and
// turn them into convex polygons with a height detail mesh.
//
// Obstacles are not rasterised: they only mark the floor under them as unwalkable.
// That is what keeps table tops and counter tops from turning into walkable islands.
//
// Voxel heights round up to the next cell, which would float walkers up to one cell
// above the floor. The grid's base is therefore set just under a cell boundary below
// the lowest floor, so that floor comes out at its true height.

#include "engine/nav/NavMeshBuilder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include <glm/vec4.hpp>

namespace engine {
namespace {

/// Flag carried by every polygon; Detour's default query filter skips polygons with none.
constexpr unsigned short WalkablePolygonFlag = 0x01;
// Six is also the most vertices Detour accepts per polygon, so raising this makes
// dtCreateNavMeshData refuse the mesh.
constexpr int MaxVerticesPerPolygon = 6;
/// Detour stores polygon vertices as 16-bit indices.
constexpr int MaxMeshVertices = 0xffff;
/// Recast keeps span heights in 13 bits.
constexpr int MaxSpanHeightCells = (1 << 13) - 2;
/// Compact spans keep their head room in 8 bits.
constexpr int MaxClearanceCells = 255;
/// Footprints of cylinders are cut as this many-sided polygons.
constexpr int CylinderSides = 16;
/// Regions smaller than this are merged into their neighbours, square units.
constexpr float RegionMergeArea = 4.0f;
/// Longest polygon edge along walls, world units (long edges make thin polygons).
constexpr float MaxEdgeLength = 12.0f;
/// How far outlines may stray from the voxel boundary, cells.
constexpr float MaxOutlineError = 1.3f;

/// Collects Recast's own warnings and errors, so a failed step can say why.
class BuildContext final : public rcContext {
public:
    // Passing true switches the context's logging on; without it Recast would not call doLog and
    // Messages would stay empty.
    BuildContext() : rcContext(true) {}
    const std::string& Messages() const { return messages; }

protected:
    // Messages pile up over the whole build, joined with "; ", so the text for a failed step can
    // also hold warnings from earlier steps. Progress lines are left out.
    void doLog(const rcLogCategory category, const char* message, const int length) override {
        if (category == RC_LOG_PROGRESS) return;
        if (!messages.empty()) messages += "; ";
        messages.append(message, static_cast<std::size_t>(std::max(0, length)));
    }

private:
    std::string messages;
};

// This and the deleters below let each Recast object sit in a unique_ptr, so every early return in
// BuildTile frees what was allocated so far through Recast's own free function.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* field) const { rcFreeHeightField(field); }
};
struct CompactHeightfieldDeleter {
    void operator()(rcCompactHeightfield* field) const { rcFreeCompactHeightfield(field); }
};
struct ContourSetDeleter {
    void operator()(rcContourSet* set) const { rcFreeContourSet(set); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* mesh) const { rcFreePolyMesh(mesh); }
};
struct PolyMeshDetailDeleter {
    void operator()(rcPolyMeshDetail* mesh) const { rcFreePolyMeshDetail(mesh); }
};

// Names an input in error texts, for example "floor box 'kitchen' (#2)". The index counts from
// zero within its own list, and an unnamed item is shown by kind and index alone.
std::string Describe(const char* kind, const std::string& name, std::size_t index) {
    std::string text = kind;
    if (!name.empty()) text += " '" + name + "'";
    text += " (#" + std::to_string(index) + ")";
    return text;
}

std::string Format(glm::vec3 value) {
    std::ostringstream out;
    out << '(' << value.x << ", " << value.y << ", " << value.z << ')';
    return out.str();
}

std::string Format(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

bool IsFinite(glm::vec3 value) {
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

bool IsPositive(glm::vec3 value) { return value.x > 0.0f && value.y > 0.0f && value.z > 0.0f; }

// Returns an empty string when all settings are usable, otherwise the first problem found. It has
// to run before anything else in the build, since the later code divides by cellSize and
// cellHeight and converts the results to integers.
std::string CheckSettings(const NavBuildSettings& settings) {
    const auto bad = [](const char* field, float value, const char* rule) {
        return std::string("navigation build settings: ") + field + " is " + Format(value) +
               ", it must be " + rule;
    };
    const auto positive = [](float value) { return std::isfinite(value) && value > 0.0f; };
    const auto nonNegative = [](float value) { return std::isfinite(value) && value >= 0.0f; };
    if (!positive(settings.cellSize)) return bad("cellSize", settings.cellSize, "positive");
    if (!positive(settings.cellHeight)) return bad("cellHeight", settings.cellHeight, "positive");
    if (!nonNegative(settings.agentRadius)) return bad("agentRadius", settings.agentRadius, "zero or more");
    if (!positive(settings.agentHeight)) return bad("agentHeight", settings.agentHeight, "positive");
    if (!nonNegative(settings.agentMaxClimb)) return bad("agentMaxClimb", settings.agentMaxClimb, "zero or more");
    // NaN fails both comparisons and is refused here too, so this field needs no separate finite
    // check.
    if (!(settings.agentMaxSlopeDegrees > 0.0f && settings.agentMaxSlopeDegrees < 90.0f))
        return bad("agentMaxSlopeDegrees", settings.agentMaxSlopeDegrees, "between 0 and 90");
    if (!nonNegative(settings.minIslandArea)) return bad("minIslandArea", settings.minIslandArea, "zero or more");
    if (settings.maxCellsPerSide <= 0)
        return bad("maxCellsPerSide", static_cast<float>(settings.maxCellsPerSide), "positive");
    // Compares the same rounded-up cell count that BuildTile later uses as walkableHeight. An
    // agent 3 units tall with cells 0.01 high needs 300 cells, more than a compact span can
    // record. The division relies on cellHeight having been checked above.
    if (std::ceil(settings.agentHeight / settings.cellHeight) > MaxClearanceCells)
        return "navigation build settings: agentHeight " + Format(settings.agentHeight) + " is more than " +
               std::to_string(MaxClearanceCells) + " cells of cellHeight " + Format(settings.cellHeight) +
               "; use a larger cellHeight";
    return {};
}

/// World-space floor triangles with their Recast area ids.
struct FloorSoup {
    // Three floats per vertex and three indices per triangle, flat as Recast takes them. The areas
    // hold one entry per triangle, so AddTriangle or an equal bulk insert must grow both lists
    // together.
    std::vector<float> vertices;
    std::vector<int> triangles;
    std::vector<unsigned char> areas;

    // Returns the index of the vertex rather than its offset in the float list: with 12 floats
    // stored, the next vertex is number 4.
    int AddVertex(glm::vec3 point) {
        const int index = static_cast<int>(vertices.size() / 3);
        vertices.insert(vertices.end(), {point.x, point.y, point.z});
        return index;
    }
    void AddTriangle(int a, int b, int c, unsigned char area) {
        triangles.insert(triangles.end(), {a, b, c});
        areas.push_back(area);
    }
};

// Appends a box's top face as two triangles sharing the diagonal from a to c, or returns an error
// and leaves the soup as it was.
std::string AddFloorBox(const NavFloorBox& box, std::size_t index, FloorSoup& soup) {
    const std::string where = Describe("floor box", box.name, index);
    if (!IsFinite(box.center) || !IsFinite(box.size))
        return "navigation build: " + where + " has a non-finite centre " + Format(box.center) + " or size " +
               Format(box.size);
    if (!IsPositive(box.size))
        return "navigation build: " + where + " has size " + Format(box.size) + ", every axis must be positive";
    // Only the top face is floor: rasterising the sides would only add ledges.
    const glm::vec3 low = box.center - box.size * 0.5f;
    const glm::vec3 high = box.center + box.size * 0.5f;
    // The height that counts is the top of the box, not its centre: a box centred at y 0 and 0.1
    // thick gives a floor at 0.05.
    const float top = high.y;
    const int a = soup.AddVertex({low.x, top, low.z});
    const int b = soup.AddVertex({low.x, top, high.z});
    const int c = soup.AddVertex({high.x, top, high.z});
    const int d = soup.AddVertex({high.x, top, low.z});
    // The face is level by construction, so it is marked walkable directly and skips the slope
    // test that floor meshes go through. The corners run counter-clockwise seen from above.
    soup.AddTriangle(a, b, c, RC_WALKABLE_AREA);
    soup.AddTriangle(a, c, d, RC_WALKABLE_AREA);
    return {};
}

// Checks a mesh, moves it to world space and appends it to the soup. An error can leave its
// vertices behind without triangles, which is harmless only because BuildTile drops the whole soup
// on any error.
std::string AddFloorMesh(rcContext& context, const NavFloorMesh& mesh, std::size_t index, float slopeDegrees,
                         FloorSoup& soup) {
    const std::string where = Describe("floor mesh", mesh.name, index);
    if (mesh.indices.empty()) return "navigation build: " + where + " has no triangles";
    if (mesh.indices.size() % 3 != 0)
        return "navigation build: " + where + " has " + std::to_string(mesh.indices.size()) +
               " indices, which is not a whole number of triangles";
    for (std::size_t i = 0; i < mesh.indices.size(); ++i) {
        // All indices are checked before any is used, because Recast reads the vertex list through
        // them without a range check.
        if (mesh.indices[i] >= mesh.vertices.size())
            return "navigation build: " + where + ": index " + std::to_string(mesh.indices[i]) + " at position " +
                   std::to_string(i) + " is out of range (" + std::to_string(mesh.vertices.size()) + " vertices)";
    }
    // The mesh's own indices start at zero, so they are shifted by the vertices already in the
    // soup. After one floor box, which adds four, index 0 of the mesh becomes 4.
    const int first = static_cast<int>(soup.vertices.size() / 3);
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        // The transform is taken to be affine: w has to be finite, but x, y and z are not divided
        // by it.
        const glm::vec4 world = mesh.transform * glm::vec4(mesh.vertices[i], 1.0f);
        const glm::vec3 point(world);
        if (!IsFinite(point) || !std::isfinite(world.w))
            return "navigation build: " + where + ": vertex " + std::to_string(i) + " " + Format(mesh.vertices[i]) +
                   " is not finite in world space";
        soup.AddVertex(point);
    }
    const std::size_t triangleCount = mesh.indices.size() / 3;
    std::vector<int> triangles(mesh.indices.size());
    for (std::size_t i = 0; i < mesh.indices.size(); ++i) triangles[i] = first + static_cast<int>(mesh.indices[i]);
    // Recast only sets the area of triangles that pass the slope test and leaves the others
    // untouched, so they must start as unwalkable.
    std::vector<unsigned char> areas(triangleCount, RC_NULL_AREA);
    // The test uses world-space normals, so rotation and scale in the transform count. A mirroring
    // transform reverses the winding and makes an upward triangle face down.
    rcMarkWalkableTriangles(&context, slopeDegrees, soup.vertices.data(), static_cast<int>(soup.vertices.size() / 3),
                            triangles.data(), static_cast<int>(triangleCount), areas.data());
    if (std::none_of(areas.begin(), areas.end(), [](unsigned char area) { return area != RC_NULL_AREA; }))
        return "navigation build: " + where + ": none of its " + std::to_string(triangleCount) +
               " triangles is walkable (they must face up, counter-clockwise seen from above, and be no steeper "
               "than " + Format(slopeDegrees) + " degrees)";
    // Triangles that are too steep go in as well, with the null area. They are still rasterised,
    // so they can take head room from a floor beneath them.
    soup.triangles.insert(soup.triangles.end(), triangles.begin(), triangles.end());
    soup.areas.insert(soup.areas.end(), areas.begin(), areas.end());
    return {};
}

// Checks all obstacles before any floor is processed, so bad values are reported by name and do
// not reach the polygon maths in MarkObstacles.
std::string CheckObstacles(const NavBuildInput& input) {
    for (std::size_t i = 0; i < input.obstacleBoxes.size(); ++i) {
        const NavObstacleBox& box = input.obstacleBoxes[i];
        const std::string where = Describe("obstacle box", box.name, i);
        if (!IsFinite(box.center) || !IsFinite(box.size) || !std::isfinite(box.yawRadians))
            return "navigation build: " + where + " has a non-finite centre " + Format(box.center) + ", size " +
                   Format(box.size) + " or yaw " + Format(box.yawRadians);
        if (!IsPositive(box.size))
            return "navigation build: " + where + " has size " + Format(box.size) + ", every axis must be positive";
    }
    for (std::size_t i = 0; i < input.obstacleCylinders.size(); ++i) {
        const NavObstacleCylinder& cylinder = input.obstacleCylinders[i];
        const std::string where = Describe("obstacle cylinder", cylinder.name, i);
        if (!IsFinite(cylinder.center) || !std::isfinite(cylinder.radius) || !std::isfinite(cylinder.height))
            return "navigation build: " + where + " has a non-finite centre " + Format(cylinder.center) +
                   ", radius " + Format(cylinder.radius) + " or height " + Format(cylinder.height);
        if (cylinder.radius <= 0.0f || cylinder.height <= 0.0f)
            return "navigation build: " + where + " has radius " + Format(cylinder.radius) + " and height " +
                   Format(cylinder.height) + ", both must be positive";
    }
    return {};
}

/// Cuts every obstacle out of the walkable spans it stands in. A floor span is blocked
/// when a standing agent (agentHeight tall) would overlap the obstacle, or when the floor
/// lies within a step above the obstacle's top (the agent could step onto it).
void MarkObstacles(rcContext& context, const NavBuildInput& input, rcCompactHeightfield& field) {
    const NavBuildSettings& settings = input.settings;
    for (const NavObstacleBox& box : input.obstacleBoxes) {
        const float cosine = std::cos(box.yawRadians);
        const float sine = std::sin(box.yawRadians);
        const float halfX = box.size.x * 0.5f;
        const float halfZ = box.size.z * 0.5f;
        // Corners go round the rectangle in order, as the outline must be a convex polygon. At a
        // yaw of 90 degrees a box 4 wide in x and 1 deep in z covers 1 in x and 4 in z.
        const float corners[4][2] = {{-halfX, -halfZ}, {halfX, -halfZ}, {halfX, halfZ}, {-halfX, halfZ}};
        float polygon[4 * 3];
        for (int i = 0; i < 4; ++i) {
            // Right-handed rotation about +y (as glm::rotate about (0, 1, 0)).
            polygon[i * 3 + 0] = box.center.x + corners[i][0] * cosine + corners[i][1] * sine;
            polygon[i * 3 + 1] = box.center.y;
            polygon[i * 3 + 2] = box.center.z - corners[i][0] * sine + corners[i][1] * cosine;
        }
        // The blocked range applies to floor heights. A box from y 0 to 1, with an agent 2 tall
        // and a climb of 0.4, blocks floors from -2 to 1.4. Raise that box so its underside is at
        // 2.5 and the range starts at 0.5, so a floor at 0 stays walkable under it.
        const float bottom = box.center.y - box.size.y * 0.5f - settings.agentHeight;
        const float top = box.center.y + box.size.y * 0.5f + settings.agentMaxClimb;
        // The footprint comes from x and z of the polygon; the height range comes from bottom and
        // top alone, not from the y values stored in it.
        rcMarkConvexPolyArea(&context, polygon, 4, bottom, top, RC_NULL_AREA, field);
    }
    for (const NavObstacleCylinder& cylinder : input.obstacleCylinders) {
        // Circumscribed polygon, so the cut is never smaller than the cylinder.
        const float radius = cylinder.radius / std::cos(3.14159265358979f / CylinderSides);
        float polygon[CylinderSides * 3];
        for (int i = 0; i < CylinderSides; ++i) {
            // Corners lie at multiples of 22.5 degrees. With the radius divided by cos(11.25
            // degrees), a cylinder of radius 0.5 gets corners at about 0.51, and the middle of
            // each side touches the true circle.
            const float angle = 2.0f * 3.14159265358979f * static_cast<float>(i) / CylinderSides;
            polygon[i * 3 + 0] = cylinder.center.x + radius * std::cos(angle);
            polygon[i * 3 + 1] = cylinder.center.y;
            polygon[i * 3 + 2] = cylinder.center.z + radius * std::sin(angle);
        }
        // Same height rule as for boxes, with the cylinder's centre at half its height.
        const float bottom = cylinder.center.y - cylinder.height * 0.5f - settings.agentHeight;
        const float top = cylinder.center.y + cylinder.height * 0.5f + settings.agentMaxClimb;
        rcMarkConvexPolyArea(&context, polygon, CylinderSides, bottom, top, RC_NULL_AREA, field);
    }
}

// Gives for example "navigation build: building regions failed", followed in brackets by whatever
// Recast has logged so far.
std::string StepFailed(const char* step, const BuildContext& context) {
    std::string text = std::string("navigation build: ") + step + " failed";
    if (!context.Messages().empty()) text += " (" + context.Messages() + ")";
    return text;
}

}  // namespace

// Runs the whole build and returns an empty string on success, otherwise the reason. The checks
// come first, then the grid, its filters, the regions and the polygons, each step reading the
// result of the one before. The tile is filled only at the very end, so after an error it holds
// its default values.
std::string NavMeshBuilder::BuildTile(const NavBuildInput& input, NavMeshTile& tile) {
    tile = NavMeshTile{};
    const NavBuildSettings& settings = input.settings;
    if (std::string error = CheckSettings(settings); !error.empty()) return error;
    if (input.floorBoxes.empty() && input.floorMeshes.empty())
        return "navigation build: no walkable floor was given (no floor boxes and no floor meshes)";
    if (std::string error = CheckObstacles(input); !error.empty()) return error;

    // One context serves all steps, including the slope test of the floor meshes, so its collected
    // messages cover the complete build.
    BuildContext context;
    FloorSoup soup;
    for (std::size_t i = 0; i < input.floorBoxes.size(); ++i) {
        if (std::string error = AddFloorBox(input.floorBoxes[i], i, soup); !error.empty()) return error;
    }
    for (std::size_t i = 0; i < input.floorMeshes.size(); ++i) {
        if (std::string error = AddFloorMesh(context, input.floorMeshes[i], i, settings.agentMaxSlopeDegrees, soup);
            !error.empty())
            return error;
    }

    const int vertexCount = static_cast<int>(soup.vertices.size() / 3);
    // Counted from the areas, which hold exactly one entry per triangle.
    const int triangleCount = static_cast<int>(soup.areas.size());
    float boundsMin[3];
    float boundsMax[3];
    // Needs at least one vertex. That holds here: an empty floor list was refused above, a box
    // adds four vertices, and a mesh without valid triangles has already returned an error.
    rcCalcBounds(soup.vertices.data(), vertexCount, boundsMin, boundsMax);
    // Just under a cell boundary below the lowest floor: that floor's voxels then top out
    // at its true height instead of up to a cell above it.
    boundsMin[1] -= settings.cellHeight * 0.99f;
    // Leaves an agent's height plus one cell above the highest floor. It also gives a perfectly
    // flat level a grid with some height.
    boundsMax[1] += settings.agentHeight + settings.cellHeight;

    rcConfig config;
    // Fields not set below stay zero, among them the border and tile sizes, which a single-tile
    // build does not use.
    std::memset(&config, 0, sizeof(config));
    config.cs = settings.cellSize;
    config.ch = settings.cellHeight;
    config.walkableSlopeAngle = settings.agentMaxSlopeDegrees;
    // Each rounding goes to the cautious side: head room and radius up, climb down. With cells
    // 0.15 high and 0.1 wide, a height of 2 becomes 14 cells (2.1), a climb of 0.4 becomes 2 cells
    // (0.3) and a radius of 0.35 becomes 4 cells (0.4).
    config.walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / settings.cellHeight));
    config.walkableClimb = static_cast<int>(std::floor(settings.agentMaxClimb / settings.cellHeight));
    config.walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / settings.cellSize));
    // Recast wants this length in cells: 12 units with cells of 0.25 are 48.
    config.maxEdgeLen = static_cast<int>(MaxEdgeLength / settings.cellSize);
    config.maxSimplificationError = MaxOutlineError;
    // Areas are in square units and Recast counts cells, hence the division by the squared cell
    // size. With cells of 0.25, the merge area of 4 becomes 64 cells. Isolated regions below the
    // minimum are dropped, while small connected ones are merged where possible.
    config.minRegionArea = static_cast<int>(settings.minIslandArea / (settings.cellSize * settings.cellSize));
    config.mergeRegionArea = static_cast<int>(RegionMergeArea / (settings.cellSize * settings.cellSize));
    config.maxVertsPerPoly = MaxVerticesPerPolygon;
    // Unlike the fields above, the two detail values are in world units. Heights are sampled every
    // six cells, and the detail surface may differ from the voxels by about one cell height.
    config.detailSampleDist = settings.cellSize * 6.0f;
    config.detailSampleMaxError = settings.cellHeight;
    rcVcopy(config.bmin, boundsMin);
    rcVcopy(config.bmax, boundsMax);

    // The sizes are compared as floats before rcCalcGridSize turns them into integers, so a huge
    // floor gives an error text instead of an overflowing cell count or an enormous allocation.
    const float extentX = (boundsMax[0] - boundsMin[0]) / settings.cellSize;
    const float extentZ = (boundsMax[2] - boundsMin[2]) / settings.cellSize;
    const float extentY = (boundsMax[1] - boundsMin[1]) / settings.cellHeight;
    // The 0.5 matches the rounding in rcCalcGridSize. With a limit of 2000, an extent of 1999.5
    // cells still passes and rounds to exactly 2000.
    if (extentX + 0.5f > static_cast<float>(settings.maxCellsPerSide) ||
        extentZ + 0.5f > static_cast<float>(settings.maxCellsPerSide))
        return "navigation build: the floors span " + Format(boundsMax[0] - boundsMin[0]) + " x " +
               Format(boundsMax[2] - boundsMin[2]) + " units, more than maxCellsPerSide " +
               std::to_string(settings.maxCellsPerSide) + " cells of " + Format(settings.cellSize) +
               "; use a larger cellSize";
    // The extent includes the padding added above, so the usable difference in floor heights is
    // smaller than the limit by the agent's height and about two cells.
    if (extentY > static_cast<float>(MaxSpanHeightCells))
        return "navigation build: the floors span " + Format(boundsMax[1] - boundsMin[1]) +
               " units in height, more than " + std::to_string(MaxSpanHeightCells) + " cells of " +
               Format(settings.cellHeight) + "; use a larger cellHeight";
    rcCalcGridSize(config.bmin, config.bmax, config.cs, &config.width, &config.height);
    // A side shorter than half a cell rounds to zero: a floor 0.1 wide with cells of 0.25 gives
    // 0.4 cells, which becomes 0.
    if (config.width <= 0 || config.height <= 0)
        return "navigation build: the floors have no area (they span " + Format(boundsMax[0] - boundsMin[0]) +
               " x " + Format(boundsMax[2] - boundsMin[2]) + " units)";

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> heightfield(rcAllocHeightfield());
    if (!heightfield ||
        !rcCreateHeightfield(&context, *heightfield, config.width, config.height, config.bmin, config.bmax,
                             config.cs, config.ch))
        return StepFailed("allocating the voxel grid", context);
    // The climb is the merge threshold: where spans join and their tops differ by no more than
    // that, the walkable area wins over the unwalkable one.
    if (!rcRasterizeTriangles(&context, soup.vertices.data(), vertexCount, soup.triangles.data(), soup.areas.data(),
                              triangleCount, *heightfield, config.walkableClimb))
        return StepFailed("rasterising the floors", context);
    // The order matters. This filter can make spans walkable, namely low ones that can be stepped
    // onto from a walkable neighbour below, so it runs before the two that take away ledges and
    // spots without head room.
    rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *heightfield);
    rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *heightfield);
    rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *heightfield);

    std::unique_ptr<rcCompactHeightfield, CompactHeightfieldDeleter> compact(rcAllocCompactHeightfield());
    if (!compact ||
        !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *heightfield, *compact))
        return StepFailed("compacting the voxel grid", context);
    // The compact form holds all that is needed from here on, so the larger voxel grid is freed
    // before the next allocations.
    heightfield.reset();

    // Has to come before the erosion. Obstacles are cut at their true footprint, and the erosion
    // then widens the cut by the agent radius just as it does along the floor's edges. Marked
    // afterwards, they would let a walker's centre touch them.
    MarkObstacles(context, input, *compact);
    if (!rcErodeWalkableArea(&context, config.walkableRadius, *compact))
        return StepFailed("eroding by the agent radius", context);
    // The regions grow outwards from the places farthest from any border, so rcBuildRegions needs
    // this field first.
    if (!rcBuildDistanceField(&context, *compact)) return StepFailed("building the distance field", context);
    // The border size is 0 because there is only one tile and no neighbour to line up with.
    if (!rcBuildRegions(&context, *compact, 0, config.minRegionArea, config.mergeRegionArea))
        return StepFailed("building regions", context);

    // Outlines are the simplified borders of the regions, split along walls where an edge exceeds
    // the length limit.
    std::unique_ptr<rcContourSet, ContourSetDeleter> contours(rcAllocContourSet());
    if (!contours ||
        !rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours))
        return StepFailed("tracing region outlines", context);
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polygons(rcAllocPolyMesh());
    if (!polygons || !rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polygons))
        return StepFailed("building polygons", context);
    // Recast does not treat an empty mesh as a failure, so it is caught here, with the likely
    // causes in the text.
    if (polygons->npolys == 0)
        return "navigation build: no walkable area is left: the " +
               std::to_string(input.floorBoxes.size() + input.floorMeshes.size()) +
               " floors are covered by obstacles, lack head room of " + Format(settings.agentHeight) +
               ", or are narrower than twice the agent radius " + Format(settings.agentRadius);
    // Detour refuses this many vertices as well, but without a reason. Checking first allows an
    // error that says what to change.
    if (polygons->nverts >= MaxMeshVertices)
        return "navigation build: the mesh has " + std::to_string(polygons->nverts) + " vertices, more than " +
               std::to_string(MaxMeshVertices) + "; use a larger cellSize";
    // Reads heights from the compact grid again, which is why that grid has to stay alive until
    // this point.
    std::unique_ptr<rcPolyMeshDetail, PolyMeshDetailDeleter> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&context, *polygons, *compact, config.detailSampleDist,
                                          config.detailSampleMaxError, *detail))
        return StepFailed("building the height detail mesh", context);

    // Recast leaves the flags to its caller. Without this loop they would be zero, and the default
    // filter in NavMesh::Impl would reject every polygon.
    for (int i = 0; i < polygons->npolys; ++i) polygons->flags[i] = WalkablePolygonFlag;

    dtNavMeshCreateParams params;
    // The zeroed rest stands for no off-mesh links and a tile at grid position 0, 0.
    std::memset(&params, 0, sizeof(params));
    params.verts = polygons->verts;
    params.vertCount = polygons->nverts;
    params.polys = polygons->polys;
    params.polyAreas = polygons->areas;
    params.polyFlags = polygons->flags;
    params.polyCount = polygons->npolys;
    params.nvp = polygons->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // These three are in world units, unlike the cell counts of the same names in config. They
    // therefore keep the exact settings and not the rounded values.
    params.walkableHeight = settings.agentHeight;
    params.walkableRadius = settings.agentRadius;
    params.walkableClimb = settings.agentMaxClimb;
    // The vertices are stored as cell counts from this corner, so the bounds and the cell sizes
    // must be those of the polygon mesh itself.
    rcVcopy(params.bmin, polygons->bmin);
    rcVcopy(params.bmax, polygons->bmax);
    params.cs = config.cs;
    params.ch = config.ch;
    // The tree speeds up box searches such as the one in NavMesh's Nearest, which would otherwise
    // scan the tile's polygons one by one.
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    // Detour copies everything into one new block, so the Recast objects may be freed when this
    // function returns.
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return "navigation build: packing " + std::to_string(polygons->npolys) + " polygons into a Detour tile failed";

    // Ownership passes to the caller, who must release the bytes with dtFree or give them to a
    // dtNavMesh with DT_TILE_FREE_DATA, as NavMesh::Build does.
    tile.data = data;
    tile.dataSize = dataSize;
    tile.polygonCount = polygons->npolys;
    // These are the bounds of the grid, not a tight fit around the polygons: they include the
    // edges lost to erosion, and in y the padding below and above the floors.
    tile.boundsMin = {polygons->bmin[0], polygons->bmin[1], polygons->bmin[2]};
    tile.boundsMax = {polygons->bmax[0], polygons->bmax[1], polygons->bmax[2]};
    return {};
}

}  // namespace engine
