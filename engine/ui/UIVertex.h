#pragma once
// One vertex of a UI text mesh. Texts build triangle lists (six vertices, two
// triangles, per glyph quad) in the text's local canvas units; mesh effects
// rewrite the list; the front-end draws the final list through the text's
// local-to-screen matrix, drawing glyph `glyph` over each quad's bounds.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <glm/vec3.hpp>
#include <glm/gtc/type_precision.hpp>

namespace engine {

struct UIVertex {
    glm::vec3 position{0.0f};          ///< local canvas units, origin at the text's pivot
    glm::u8vec4 color{255, 255, 255, 255};  ///< RGBA 0..255, as a 32-bit vertex colour
    glm::vec2 uv{0.0f};                ///< corner of the glyph cell: (0,0) lower-left .. (1,1) upper-right
    char32_t glyph = 0;                ///< the code point this quad shows
    friend bool operator==(const UIVertex&, const UIVertex&) = default;
};

/// A 0..1 colour as a vertex colour: each channel clamped, times 255, rounded.
inline glm::u8vec4 ToVertexColor(const glm::vec4& color) {
    auto byte = [](float c) {
        c = std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f);
        return static_cast<std::uint8_t>(std::lround(c * 255.0f));
    };
    return {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
}

}  // namespace engine
