#pragma once
// Base of the UI elements that draw something (images, texts): a colour and
// whether the element catches clicks. Its rect is the object's UIRect (or the
// default 100 × 100 one); the UI system draws graphics in hierarchy order and
// gives a click to the topmost graphic under it that is a raycast target.

#include <glm/vec4.hpp>

#include "engine/scene/Component.h"
#include "engine/ui/UIRect.h"

namespace engine {

class Canvas;

class UIGraphic : public Component {
public:
    /// Tint, linear RGBA 0..1 (multiplies a sprite's colour; a text's default colour).
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    /// Catches clicks (and blocks them from what lies below, the joystick included).
    bool raycastTarget = true;

    /// The rect this graphic fills, in local canvas units around the pivot.
    UIRectangle Rect() const { return UIRect::LocalRectOf(GetObject()); }
    /// The root canvas it is drawn on, or null when it is not under one.
    Canvas* GetCanvas() const;
    /// Is the screen point (pixels, origin bottom-left) inside the rect?
    bool ContainsScreenPoint(const glm::vec2& pixels) const { return UIRect::ContainsScreenPoint(GetObject(), pixels); }
};

}  // namespace engine
