/*
 * Holds a triangle list that is replaced as a whole or not at all. SetMesh runs Validate on its
 * own copies first, so a rejected mesh leaves the stored one and its revision untouched. Shape()
 * then hands out the revision in place of the triangles.
 */
#include "engine/physics/MeshCollider.h"

#include <cmath>
#include <cstdio>

#include "engine/scene/GameObject.h"

namespace engine {

std::string MeshCollider::Validate(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices) {
    if (indices.empty()) return "the mesh has no triangles";
    if (indices.size() % 3 != 0)
        return "the index count " + std::to_string(indices.size()) + " is not a multiple of 3";
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (!std::isfinite(vertices[i].x) || !std::isfinite(vertices[i].y) || !std::isfinite(vertices[i].z))
            return "vertex " + std::to_string(i) + " is not a finite point";
    // Indices count from zero, so with 4 vertices 3 is the last usable one and 4 is refused.
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (indices[i] >= vertices.size())
            return "index " + std::to_string(i) + " is " + std::to_string(indices[i]) + " but there are only " +
                   std::to_string(vertices.size()) + " vertices";
    return {};
}

bool MeshCollider::SetMesh(std::vector<glm::vec3> newVertices, std::vector<std::uint32_t> newIndices,
                           std::string* error) {
    std::string problem = Validate(newVertices, newIndices);
    if (!problem.empty()) {
        std::string message = "MeshCollider on '" + GetObject().Name() + "': " + problem + "; the previous mesh is kept";
        std::fprintf(stderr, "sushiya: physics: %s\n", message.c_str());
        if (error) *error = message;
        return false;
    }
    vertices = std::move(newVertices);
    indices = std::move(newIndices);
    // Shapes compare by this number, not by triangles: without the step from 1 to 2, a first new
    // mesh would equal the old.
    ++revision;
    if (error) error->clear();
    return true;
}

ColliderShape MeshCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Mesh;
    s.meshRevision = revision;
    return s;
}

}  // namespace engine
