#pragma once
// A UI picture. Content describes sprites as data (a colour, a shape and an
// optional label) so the game needs no image files; the front-end draws them.

#include <glm/vec4.hpp>
#include <string>

namespace engine {

struct Sprite {
    std::string path;                 ///< resource path, "FoodIcons/三文鱼"
    glm::vec4 color{1, 1, 1, 1};      ///< fill colour
    glm::vec4 accent{0, 0, 0, 1};     ///< outline / label colour
    std::string shape = "roundrect";  ///< "circle", "roundrect", "ring", "arrow", "star", "face"
    std::string label;                ///< short text drawn on top ("$", "鱼", ":)")
};

}  // namespace engine
