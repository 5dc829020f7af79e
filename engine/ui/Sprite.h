#pragma once
// A UI picture. Content describes sprites as data (a colour, a shape and an
// optional label) so the game needs no image files; the front-end draws them.
//
// Sprites belong to the run's Resources and live as long as it does, so a
// `const Sprite*` may be kept in a component field. In scene files a sprite
// field is the sprite's resource path ("FoodIcons/三文鱼") or null.

#include <glm/vec4.hpp>
#include <string>

#include "engine/scene/FieldTraits.h"

namespace engine {

struct Sprite {
    std::string path;                 ///< resource path, "FoodIcons/三文鱼"
    glm::vec4 color{1, 1, 1, 1};      ///< fill colour
    glm::vec4 accent{0, 0, 0, 1};     ///< outline / label colour
    std::string shape = "roundrect";  ///< "circle", "roundrect", "ring", "arrow", "star", "face"
    std::string label;                ///< short text drawn on top ("$", "鱼", ":)")
};

/// Sprite fields: a resource path under content/sprites, or null for none.
template <>
struct FieldTraits<const Sprite*> {
    static const char* Name() { return "sprite path"; }
    static void Parse(const Json& j, const Sprite*& out, FieldContext& ctx);
};

}  // namespace engine
