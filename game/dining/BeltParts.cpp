/*
 * Finds the object that draws a belt, sets its "_Speed" and supplies a collider where the belt has
 * none. EnsureCollider uses FindRenderer to learn whether the belt draws itself, which decides the
 * size of the box.
 */
#include "game/dining/BeltParts.h"

#include <glm/vec3.hpp>
#include <vector>

#include "engine/physics/MeshCollider.h"
#include "engine/scene/Materials.h"
#include "engine/scene/Scene.h"

namespace game::belt {

engine::GameObject* FindRenderer(engine::GameObject& belt) {
    if (belt.visual.HasShape()) return &belt;
    std::vector<engine::Transform*> stack(belt.GetTransform().Children().rbegin(),
                                          belt.GetTransform().Children().rend());
    while (!stack.empty()) {
        engine::Transform* t = stack.back();
        stack.pop_back();
        if (t->GetObject().visual.HasShape()) return &t->GetObject();
        // Children are pushed last to first so that the first is popped first. A shape below the
        // first child is therefore found before one on the second child.
        for (auto it = t->Children().rbegin(); it != t->Children().rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

void WriteSpeed(engine::GameObject& renderer, bool instanced, float speed) {
    engine::Visual& v = renderer.visual;
    auto& materials = renderer.GetScene().System<engine::Materials>();
    // Once a private "_Speed" exists, later writes go there even when `instanced` is false.
    if (instanced || v.material.empty() || v.HasFloat("_Speed")) {
        // A private copy: from now on this belt no longer shares the material.
        v.SetFloat("_Speed", speed);
    } else {
        materials.SetFloat(v.material, "_Speed", speed);
    }
}

engine::Collider* EnsureCollider(engine::GameObject& belt) {
    if (auto* c = belt.GetComponent<engine::Collider>()) return c;
    auto& mesh = belt.AddComponent<engine::MeshCollider>();
    engine::GameObject* r = FindRenderer(belt);
    // When a child draws the belt, or nothing does, the box is 1 by 0.1 by 1 around the belt's
    // origin.
    glm::vec3 half = (r == &belt ? belt.visual.size : glm::vec3(1.0f, 0.1f, 1.0f)) * 0.5f;
    glm::vec3 o = r == &belt ? belt.visual.offset : glm::vec3(0.0f);
    std::vector<glm::vec3> v;
    // The three bits of i choose the sides in x, y and z: corner 5 is +x, -y, +z. The triangle
    // indices below rely on this numbering.
    for (int i = 0; i < 8; ++i)
        v.push_back(o + glm::vec3(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z));
    // Twelve triangles of the box around the visual.
    std::vector<std::uint32_t> idx = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                      2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    mesh.SetMesh(std::move(v), std::move(idx));
    return &mesh;
}

}  // namespace game::belt
