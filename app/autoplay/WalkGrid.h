#pragma once
// Where the player's body fits, on a square grid over the part of a level the
// built-in player walks, read from the physics world's solids. The navigation
// mesh is built for the customers from counters, belts and walls; the boxes
// and stations that show up as a level grows stand on it unmarked, and a walk
// planned through them ends pressed against a crate. Walks are planned here
// instead: A* over the eight neighbours of a cell, then cut down to the
// corners a straight walk needs.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {
class Collider;
class PhysicsWorld;
}  // namespace engine

namespace app {

class WalkGrid {
public:
    /// Side of a cell, world units.
    static constexpr float kCell = 0.25f;

    /// Marks the cells of the rectangle from `low` to `high` (world x and z) where a body
    /// of `radius` standing on the floor would touch a static or kinematic solid. Dynamic
    /// bodies (the player, items, dishes, bills, piles) are pushed aside and do not count.
    void Build(engine::PhysicsWorld& physics, glm::vec2 low, glm::vec2 high, float radius);
    /// Built at least once.
    bool Built() const { return width > 0; }
    /// The grid spans the rectangle from `low` to `high`.
    bool Covers(glm::vec2 low, glm::vec2 high) const;
    /// A walk from `from` to `to` into `corners`: the points to head for in turn, `to`
    /// last. Cells near a point of `avoid` (within `avoidRadius`) are taken only where
    /// there is no way round. False, and `corners` empty, when no free cells join the two.
    bool FindPath(const glm::vec3& from, const glm::vec3& to, const std::vector<glm::vec3>& avoid, float avoidRadius,
                  std::vector<glm::vec3>& corners);

private:
    int Index(int x, int z) const { return z * width + x; }
    bool Inside(int x, int z) const { return x >= 0 && z >= 0 && x < width && z < height; }
    bool Free(int x, int z) const { return Inside(x, z) && !blocked[static_cast<std::size_t>(Index(x, z))]; }
    void CellOf(const glm::vec3& p, int& x, int& z) const;
    glm::vec3 Centre(int cell) const;
    /// The free cell nearest to (x, z) within `reach` cells, or -1.
    int NearestFree(int x, int z, int reach) const;
    /// Every cell a straight walk from a to b crosses is free.
    bool Clear(const glm::vec3& a, const glm::vec3& b) const;

    glm::vec2 origin{0.0f};
    int width = 0;
    int height = 0;
    std::vector<char> blocked;
    std::vector<engine::Collider*> hits;
    // Search state, kept between searches so a walk plan does not allocate.
    std::vector<float> cost;
    std::vector<float> penalty;
    std::vector<int> parent;
    std::vector<std::uint32_t> visit;
    std::uint32_t search = 0;
    std::vector<std::pair<float, int>> open;
    std::vector<int> cells;
};

}  // namespace app
