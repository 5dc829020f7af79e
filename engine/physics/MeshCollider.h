#pragma once
// A triangle-mesh collider, for shapes no primitive fits (a curved belt
// segment). The triangles are usually given at run time by game code through
// SetMesh; content files may list them as "vertices" and "indices".
//
// A mesh is hollow: it collides with convex shapes touching its triangles,
// never with another mesh, and a shape wholly inside it does not touch it.
// It may be static or part of a kinematic body, where it must be the body's
// only solid collider; on a dynamic body it is left out with an error.

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider : public Collider {
public:
    /// Replaces the triangles: vertices in the object's local frame (local units),
    /// three indices into `vertices` per triangle. On bad input returns false,
    /// keeps the previous mesh and says what is wrong in `error` (and on stderr).
    bool SetMesh(std::vector<glm::vec3> vertices, std::vector<std::uint32_t> indices, std::string* error = nullptr);
    const std::vector<glm::vec3>& Vertices() const { return vertices; }
    const std::vector<std::uint32_t>& Indices() const { return indices; }
    std::size_t TriangleCount() const { return indices.size() / 3; }

    /// Checks a triangle list; returns "" when it is usable, else what is wrong.
    static std::string Validate(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices);

    ColliderShape Shape() const override;

private:
    friend void RegisterPhysicsComponents();
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
    std::uint64_t revision = 1;
};

}  // namespace engine
