/*
 * Builds a shadow by recolouring and moving the vertices in place and appending the originals. The
 * originals thus come later in the list, so they are drawn over the shadow.
 */
#include "engine/ui/UIShadow.h"

#include "engine/ui/UIText.h"

namespace engine {

void UIShadow::ModifyMesh(std::vector<UIVertex>& vertices) {
    if (!IsActiveAndEnabled()) return;
    ApplyShadow(vertices, effectColor, 0, vertices.size(), effectDistance.x, effectDistance.y);
}

void UIShadow::ApplyShadow(std::vector<UIVertex>& vertices, const glm::vec4& color, std::size_t start,
                           std::size_t end, float x, float y) const {
    const std::size_t needed = vertices.size() + (end - start);
    if (vertices.capacity() < needed) vertices.reserve(needed);
    const glm::u8vec4 shade = ToVertexColor(color);
    // end was fixed by the caller, so the vertices appended here are not shadowed in turn.
    for (std::size_t k = start; k < end; ++k) {
        UIVertex v = vertices[k];
        vertices.push_back(v);
        v.position.x += x;
        v.position.y += y;
        v.color = shade;
        // The product is computed as int and cannot overflow: 128 × 128 / 255 gives 64.
        if (useGraphicAlpha) v.color.a = static_cast<std::uint8_t>((shade.a * vertices[k].color.a) / 255);
        vertices[k] = v;
    }
}

}  // namespace engine
