/*
 * Plans walks over a flat grid of free and blocked cells. Build samples the physics world into
 * blocked and sizes the search arrays; FindPath works from that snapshot, so a solid that moves
 * later counts only after another Build. FindPath snaps both ends to free cells, runs A*, follows
 * parent back from the goal and uses Clear to drop needless points. The search arrays are members
 * that each call overwrites, so one grid cannot run two searches at once.
 */
#include "app/autoplay/WalkGrid.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/geometric.hpp>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace app {

namespace {

// Heights of the two probes: the body's lower and upper half (a standing capsule
// reaches 1.8). Anything lower than the lower probe's underside (the floor, pads,
// carpets) is walked over.
constexpr float kLowProbe = 0.5f;
constexpr float kHighProbe = 1.25f;
// The extra cost of a cell near a point to avoid, in cells walked.
constexpr float kAvoidCost = 40.0f;
constexpr float kDiagonal = 1.41421356f;

bool Solid(const engine::Collider& c) {
    if (c.isTrigger) return false;
    const engine::Rigidbody* body = c.AttachedRigidbody();
    return !body || body->isKinematic;
}

}  // namespace

void WalkGrid::Build(engine::PhysicsWorld& physics, glm::vec2 low, glm::vec2 high, float radius) {
    // The origin is the centre of cell 0, not its corner, and lies on a multiple of kCell. With
    // low.x 0.6 and high.x 2.1 it is 0.5 and the width is ceil(6.4) + 1 = 8, so the centres run
    // from 0.5 to 2.25 and enclose the rectangle.
    origin = {std::floor(low.x / kCell) * kCell, std::floor(low.y / kCell) * kCell};
    width = std::max(1, static_cast<int>(std::ceil((high.x - origin.x) / kCell)) + 1);
    height = std::max(1, static_cast<int>(std::ceil((high.y - origin.y) / kCell)) + 1);
    const auto cellCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    blocked.assign(cellCount, 0);
    for (int z = 0; z < height; ++z)
        for (int x = 0; x < width; ++x) {
            const glm::vec3 c = Centre(Index(x, z));
            bool solid = false;
            // A solid touching either sphere blocks the cell. With a radius of 0.35 the spheres
            // span heights 0.15 to 0.85 and 0.9 to 1.6.
            for (float y : {kLowProbe, kHighProbe}) {
                physics.OverlapSphere({c.x, y, c.z}, radius, hits, false);
                solid = solid || std::any_of(hits.begin(), hits.end(), [](engine::Collider* h) { return h && Solid(*h); });
            }
            blocked[static_cast<std::size_t>(Index(x, z))] = solid ? 1 : 0;
        }
    cost.assign(cellCount, 0.0f);
    penalty.assign(cellCount, 0.0f);
    parent.assign(cellCount, -1);
    visit.assign(cellCount, 0);
    // FindPath raises search before using it, so the zeros in visit never look like cells of the
    // first search.
    search = 0;
}

bool WalkGrid::Covers(glm::vec2 low, glm::vec2 high) const {
    if (!Built()) return false;
    const glm::vec2 far = origin + glm::vec2(static_cast<float>(width - 1), static_cast<float>(height - 1)) * kCell;
    return low.x >= origin.x && low.y >= origin.y && high.x <= far.x && high.y <= far.y;
}

void WalkGrid::CellOf(const glm::vec3& p, int& x, int& z) const {
    // Rounding to nearest fits cells centred on the grid points, reaching 0.125 each way. The
    // result may lie outside the grid, so callers check it through Inside or Free.
    x = static_cast<int>(std::lround((p.x - origin.x) / kCell));
    z = static_cast<int>(std::lround((p.z - origin.y) / kCell));
}

glm::vec3 WalkGrid::Centre(int cell) const {
    const int x = cell % width, z = cell / width;
    return {origin.x + static_cast<float>(x) * kCell, 0.0f, origin.y + static_cast<float>(z) * kCell};
}

int WalkGrid::NearestFree(int x, int z, int reach) const {
    int best = -1;
    // Starting one above reach squared limits the square scan to a circle. A free (x, z) itself
    // wins with distance 0, and ties go to the cell scanned first.
    int bestDistance = reach * reach + 1;
    for (int dz = -reach; dz <= reach; ++dz)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int d = dx * dx + dz * dz;
            if (d < bestDistance && Free(x + dx, z + dz)) best = Index(x + dx, z + dz), bestDistance = d;
        }
    return best;
}

bool WalkGrid::Clear(const glm::vec3& a, const glm::vec3& b) const {
    const float length = glm::length(glm::vec2(b.x - a.x, b.z - a.z));
    // Samples lie at most a quarter cell (0.0625) apart, both ends included. The minimum of one
    // step keeps the division below valid when a and b coincide.
    const int steps = std::max(1, static_cast<int>(std::ceil(length / (kCell * 0.25f))));
    for (int i = 0; i <= steps; ++i) {
        const glm::vec3 p = a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps));
        int x = 0, z = 0;
        CellOf(p, x, z);
        if (!Free(x, z)) return false;
    }
    return true;
}

bool WalkGrid::FindPath(const glm::vec3& from, const glm::vec3& to, const std::vector<glm::vec3>& avoid,
                        float avoidRadius, std::vector<glm::vec3>& corners) {
    corners.clear();
    if (!Built()) return false;
    int sx = 0, sz = 0, gx = 0, gz = 0;
    CellOf(from, sx, sz);
    CellOf(to, gx, gz);
    // A body pressed against a counter, or a spot inside a shelf's reach, sits in a
    // blocked cell: start and end at the nearest free ones.
    const int start = NearestFree(sx, sz, 4);
    const int goal = NearestFree(gx, gz, 8);
    if (start < 0 || goal < 0) return false;

    std::fill(penalty.begin(), penalty.end(), 0.0f);
    const int reach = static_cast<int>(std::ceil(avoidRadius / kCell));
    for (const glm::vec3& p : avoid) {
        int px = 0, pz = 0;
        CellOf(p, px, pz);
        for (int dz = -reach; dz <= reach; ++dz)
            for (int dx = -reach; dx <= reach; ++dx)
                if (Inside(px + dx, pz + dz) && static_cast<float>(dx * dx + dz * dz) * kCell * kCell <= avoidRadius * avoidRadius)
                    penalty[static_cast<std::size_t>(Index(px + dx, pz + dz))] = kAvoidCost;
    }
    // The cells the walk starts and ends in are never avoided: the walk has to use them.
    penalty[static_cast<std::size_t>(start)] = penalty[static_cast<std::size_t>(goal)] = 0.0f;

    // A new stamp outdates the cost and parent of earlier searches without clearing them: they
    // count only where visit equals search.
    ++search;
    const int goalX = goal % width, goalZ = goal / width;
    // Octile distance: 5 cells by 2 gives 3 + 2 * 1.414, about 5.83. Penalties only add to a step,
    // so the estimate stays within the true cost and the search can stop when the goal is popped.
    auto estimate = [&](int cell) {
        const int dx = std::abs(cell % width - goalX), dz = std::abs(cell / width - goalZ);
        return static_cast<float>(std::max(dx, dz) - std::min(dx, dz)) + kDiagonal * static_cast<float>(std::min(dx, dz));
    };
    auto later = [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first > b.first; };
    open.clear();
    cost[static_cast<std::size_t>(start)] = 0.0f;
    parent[static_cast<std::size_t>(start)] = -1;
    visit[static_cast<std::size_t>(start)] = search;
    open.emplace_back(estimate(start), start);
    bool found = false;
    while (!open.empty()) {
        std::pop_heap(open.begin(), open.end(), later);
        const auto [score, cell] = open.back();
        open.pop_back();
        const float here = cost[static_cast<std::size_t>(cell)];
        // A cell is pushed again when its cost drops, and the older entry stays in the heap with a
        // score that is now too high. The margin absorbs float rounding.
        if (score > here + estimate(cell) + 1e-4f) continue;  // a stale entry
        if (cell == goal) {
            found = true;
            break;
        }
        const int x = cell % width, z = cell / width;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dz == 0) || !Free(x + dx, z + dz)) continue;
                // No cutting a blocked corner on a diagonal step.
                if (dx != 0 && dz != 0 && (!Free(x + dx, z) || !Free(x, z + dz))) continue;
                const int next = Index(x + dx, z + dz);
                const auto n = static_cast<std::size_t>(next);
                const float step = (dx != 0 && dz != 0 ? kDiagonal : 1.0f) + penalty[n];
                // The visit test comes first because cost[n] may still belong to an earlier
                // search.
                if (visit[n] == search && cost[n] <= here + step) continue;
                visit[n] = search;
                cost[n] = here + step;
                parent[n] = cell;
                open.emplace_back(cost[n] + estimate(next), next);
                std::push_heap(open.begin(), open.end(), later);
            }
    }
    if (!found) return false;

    cells.clear();
    for (int cell = goal; cell >= 0; cell = parent[static_cast<std::size_t>(cell)]) cells.push_back(cell);
    std::reverse(cells.begin(), cells.end());
    // Keep only the corners: from each kept point, walk straight to the farthest cell
    // of the path that a straight line still reaches through free cells.
    glm::vec3 at = Centre(cells.front());
    std::size_t i = 0;
    while (i + 1 < cells.size()) {
        // The inner loop stops at i + 1 without testing it, so each round advances at least one
        // cell. A path of a single cell skips the outer loop and leaves only the target itself as
        // a corner.
        std::size_t j = cells.size() - 1;
        while (j > i + 1 && !Clear(at, Centre(cells[j]))) --j;
        at = Centre(cells[j]);
        corners.push_back({at.x, from.y, at.z});
        i = j;
    }
    corners.push_back(to);
    return true;
}

}  // namespace app
