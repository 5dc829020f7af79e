#include "game/util/OutLineKiv.h"

#include <glm/geometric.hpp>

#include "engine/scene/GameObject.h"
#include "game/util/ListPool.h"

namespace Kiv::UI {

engine::UIText* OutLineKiv::text() {
    if (engine::UIText* cached = m_Text.Get()) return cached;
    engine::UIText* found = GetObject().GetComponent<engine::UIText>();
    m_Text = found;
    return found;
}

void OutLineKiv::ModifyMesh(std::vector<engine::UIVertex>& vertices) {
    if (!IsActiveAndEnabled()) return;
    // Offsets scale with the font size, so without a text there is nothing to outline.
    engine::UIText* label = text();
    if (!label) return;

    std::vector<engine::UIVertex>& list = ListPool<engine::UIVertex>::Get();
    list.assign(vertices.begin(), vertices.end());
    const std::size_t n = list.size();
    // Room for every copy the default offsets make, so no copy step grows the list.
    const std::size_t needed = n * shadowPosList.size() * 5;
    if (list.capacity() < needed) list.reserve(needed);

    const float size = static_cast<float>(label->fontSize);
    std::size_t start = 0;  // first vertex of the untouched glyph block
    for (const glm::vec2& p : shadowPosList) {
        const float x = p.x * size * 0.02f;
        const float y = p.y * size * 0.02f;
        if (glm::dot(p, p) >= 1e-10f) {
            const std::size_t end = list.size();
            ApplyShadow(list, effectColor, start, end, x, y);
            start = end;
        }
        start = Outline(list, start, x, y);
    }

    vertices.assign(list.begin(), list.end());
    ListPool<engine::UIVertex>::Release(list);
}

std::size_t OutLineKiv::Outline(std::vector<engine::UIVertex>& list, std::size_t start, float x, float y) const {
    const float dx = effectDistance.x;
    const float dy = effectDistance.y;
    const glm::vec2 around[4] = {{x + dx, y + dy}, {x + dx, y - dy}, {x - dx, y + dy}, {x - dx, y - dy}};
    for (const glm::vec2& offset : around) {
        const std::size_t end = list.size();
        ApplyShadow(list, effectColor, start, end, offset.x, offset.y);
        start = end;
    }
    return start;
}

}  // namespace Kiv::UI
