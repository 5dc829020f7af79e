#pragma once
// Chunky label outline: a solid outline around every glyph plus a thicker
// outlined copy shifted down, so the text looks raised off the screen.
//
// Each entry of `shadowPosList` is one outlined copy, offset in fiftieths of
// the font size; every copy gets four outline copies at (±dx, ±dy) of the
// effect distance around it. With the default list an n-vertex text becomes
// 10 × n vertices, drawn in this order:
//
//   (dx, dy) (dx, -dy) (-dx, dy) (-dx, -dy)          outline around the glyphs
//   (0, d)  (dx, d+dy) (dx, d-dy) (-dx, d+dy) (-dx, d-dy)   the downward copy, d = -0.12 × font size
//   the glyphs themselves, on top
//
// Colour, distance and the alpha switch are the shadow effect's. A rebuild
// borrows one pre-sized scratch list from the list pool, so once warmed up it
// allocates nothing.

#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/Object.h"
#include "engine/ui/UIShadow.h"
#include "engine/ui/UIText.h"

namespace Kiv::UI {

class OutLineKiv : public engine::UIShadow {
public:
    /// Depth of the downward copy, in fiftieths of the font size.
    static constexpr float DOWNWIDTH = 6.0f;

    /// The text this effect outlines, once looked up (see text()).
    engine::Ref<engine::UIText> m_Text;
    /// Offsets of the outlined copies, in fiftieths of the font size; later entries draw over earlier ones.
    std::vector<glm::vec2> shadowPosList{{0.0f, 0.0f}, {0.0f, -DOWNWIDTH}};

    /// The text on this object (cached in m_Text), or null when there is none.
    engine::UIText* text();

    /// Replaces the text's glyph quads by the outlined copies and the glyphs on top.
    void ModifyMesh(std::vector<engine::UIVertex>& vertices) override;

private:
    /// Copies of the glyph block [start, end) at four outline offsets around (x, y); returns the new block start.
    std::size_t Outline(std::vector<engine::UIVertex>& list, std::size_t start, float x, float y) const;
};

}  // namespace Kiv::UI
