#pragma once
// The shadow effect for UI texts: a copy of every glyph, moved by the effect
// distance and drawn in the effect colour under the text. Outline effects
// derive from it and reuse its colour, distance, alpha switch and ApplyShadow.

#include <cstddef>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/ui/UIMeshEffect.h"

namespace engine {

class UIShadow : public UIMeshEffect {
public:
    /// Colour of the copies, RGBA 0..1.
    glm::vec4 effectColor{0.0f, 0.0f, 0.0f, 0.5f};
    /// Offset of the copy in canvas units (x right, y up).
    glm::vec2 effectDistance{1.0f, -1.0f};
    /// Multiply each copy's alpha by the alpha of the vertex it copies.
    bool useGraphicAlpha = true;

    /// One shadow copy of the whole list at `effectDistance`.
    void ModifyMesh(std::vector<UIVertex>& vertices) override;

protected:
    /// For every vertex k in [start, end): appends an unchanged copy of it to the
    /// end of the list, then turns vertex k into the shadow: moved by (x, y) and
    /// coloured `color` (alpha × the vertex's alpha ÷ 255 when `useGraphicAlpha`).
    /// Grows the capacity to size + (end − start) first, if needed, and nothing else.
    /// Afterwards [start, end) holds the shadow and the originals follow at the end.
    void ApplyShadow(std::vector<UIVertex>& vertices, const glm::vec4& color, std::size_t start, std::size_t end,
                     float x, float y) const;
};

}  // namespace engine
