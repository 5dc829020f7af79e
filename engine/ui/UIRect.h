#pragma once
// Placement of a UI object inside its parent's rectangle, as a phone UI is
// laid out: anchors (fractions of the parent's rect), a pivot (fraction of
// this rect), a size delta and an anchored position, all in canvas units.
//
// The object's Transform stays the one truth at run time: a UI object's local
// position is its pivot relative to the parent's pivot, in canvas units, and
// the root canvas's transform maps canvas units to screen pixels (origin
// bottom-left). So code that tweens a UI object's scale or local height, or
// puts it at a projected point with `GetTransform().SetPosition(screenPoint)`,
// just works. The anchored position is derived from the local position and
// the parent's rect; the designer's "anchoredPosition" is applied on Awake,
// and when the screen (and with it the canvas) changes size every UI object
// keeps its anchored position, so corner-anchored widgets stay in corners.
//
// An object under a canvas without a UIRect behaves as one with the defaults
// (centre anchors and pivot, 100 × 100). A root canvas's own UIRect is ignored:
// its rect is the canvas. Changing anchors, pivot or size at run time keeps
// the local position (call SetAnchoredPosition to re-anchor).

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"

namespace engine {

/// An axis-aligned rectangle: lower-left corner and size.
struct UIRectangle {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    glm::vec2 Max() const { return min + size; }
    glm::vec2 Center() const { return min + size * 0.5f; }
    /// Inclusive of the edges; false for a rect of zero or negative size.
    bool Contains(const glm::vec2& p) const {
        return size.x > 0 && size.y > 0 && p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x &&
               p.y <= min.y + size.y;
    }
    friend bool operator==(const UIRectangle&, const UIRectangle&) = default;
};

/// The designer's anchored position, applied once on Awake when it was given.
struct InitialAnchoredPosition {
    glm::vec2 value{0.0f};
    bool given = false;
};

class UIRect : public Component {
public:
    /// Lower-left and upper-right anchors as fractions of the parent's rect (equal: a point).
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    /// The point of this rect that sits at the position, as a fraction of its size.
    glm::vec2 pivot{0.5f, 0.5f};
    /// Size minus the anchors' span of the parent's size, in canvas units (the size when anchors meet).
    glm::vec2 sizeDelta{100.0f, 100.0f};
    /// Content field "anchoredPosition"; read AnchoredPosition() at run time.
    InitialAnchoredPosition initialAnchoredPosition;

    /// Applies the designer's anchored position, if the content gave one.
    void Awake() override;

    /// Size in canvas units.
    glm::vec2 Size() const;
    /// This rect in its own local space (origin at the pivot), canvas units.
    UIRectangle LocalRect() const;
    /// Pivot relative to the anchors' reference point in the parent, canvas units.
    glm::vec2 AnchoredPosition() const;
    void SetAnchoredPosition(const glm::vec2& position);
    /// The pivot in screen pixels (origin bottom-left).
    glm::vec2 ScreenPosition() const;
    /// Moves the object so that its pivot lands on a screen point (pixels, origin bottom-left).
    void SetScreenPosition(const glm::vec2& pixels);

    // --- the same for any object, with or without a UIRect ----------------------
    /// Size in canvas units of the object as a UI element (a root canvas: the canvas size).
    static glm::vec2 SizeOf(const GameObject& object);
    static UIRectangle LocalRectOf(const GameObject& object);
    static glm::vec2 AnchoredPositionOf(const GameObject& object);
    static void SetAnchoredPositionOf(GameObject& object, const glm::vec2& position);
    /// Corners on the screen in pixels: lower-left, upper-left, upper-right, lower-right.
    static void ScreenCornersOf(const GameObject& object, glm::vec2 (&corners)[4]);
    /// Is the screen point inside the object's rect (scale and rotation about the view axis included)?
    static bool ContainsScreenPoint(const GameObject& object, const glm::vec2& pixels);

    // --- for a given screen size (the UI system re-anchors with old and new sizes) --
    static glm::vec2 SizeOf(const GameObject& object, const glm::vec2& screenPixels);
    static glm::vec2 AnchoredPositionOf(const GameObject& object, const glm::vec2& screenPixels);
    static void SetAnchoredPositionOf(GameObject& object, const glm::vec2& position, const glm::vec2& screenPixels);
};

template <>
struct FieldTraits<InitialAnchoredPosition> {
    static const char* Name() { return "vec2"; }
    static void Parse(const Json& j, InitialAnchoredPosition& out, FieldContext& ctx) {
        FieldTraits<glm::vec2>::Parse(j, out.value, ctx);
        out.given = true;
    }
};

}  // namespace engine
