#pragma once
// The root of a screen-space UI: a canvas drawn over the 3D view. UI objects
// are ordinary scene objects below the canvas object, drawn in hierarchy order
// (parents before children, siblings in order), canvases by sorting order.
//
// The canvas lays out in canvas units: with ScaleWithScreenSize a 1080 × 1920
// reference resolution keeps a phone layout on every screen, the canvas being
// scaled by 2^lerp(log2(w / refW), log2(h / refH), matchWidthOrHeight). The UI
// system places the canvas object's transform (centre of the screen, uniform
// scale) so that world positions below it are screen pixels; keep canvas
// objects at the scene root. A Canvas below another canvas is an ordinary
// UI object (its layout settings are ignored), except that with
// `overrideSorting` its subtree is drawn and hit-tested as a layer of its own at
// its `sortingOrder`: a HUD marked so stays above the world-anchored labels
// that game code adds to the same root canvas at run time.

#include <glm/vec2.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"

namespace engine {

class GameObject;

class Canvas : public Component {
public:
    enum class ScaleMode {
        ConstantPixelSize,    ///< one canvas unit = `scaleFactor` pixels
        ScaleWithScreenSize,  ///< scaled from `referenceResolution`
    };

    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    /// Layout resolution in canvas units (portrait phone).
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    /// 0 = scale by the width ratio, 1 = by the height ratio, between: blended in log space.
    float matchWidthOrHeight = 0.0f;
    /// Pixels per canvas unit with ConstantPixelSize.
    float scaleFactor = 1.0f;
    /// Higher draws later (on top); equal orders draw in the order the canvases were enabled.
    int sortingOrder = 0;
    /// Below another canvas: draw this subtree at this canvas's own sortingOrder.
    bool overrideSorting = false;

    /// Places a root canvas for the current screen.
    void Awake() override;
    /// Enabled canvases are drawn and hit-tested; disabled ones are not.
    void OnEnable() override;
    void OnDisable() override;

    /// Pixels per canvas unit on a screen of this size.
    float ScaleFactorFor(const glm::vec2& screenPixels) const;
    /// Canvas size in canvas units on a screen of this size.
    glm::vec2 SizeFor(const glm::vec2& screenPixels) const;
    /// The same for the scene's current screen size.
    float ScaleFactor() const;
    glm::vec2 Size() const;

    /// No canvas above it: it lays out and draws its tree.
    bool IsRootCanvas() const;
    /// Draws as a layer of its own: a root canvas, or a nested one with overrideSorting.
    bool IsLayer() const { return IsRootCanvas() || overrideSorting; }
    /// The root canvas of the UI tree an object belongs to (itself included), or null.
    static Canvas* RootCanvasOf(const GameObject& object);
    /// Puts the canvas object's transform where screen pixels come out (by the UI system).
    void PlaceForScreen(const glm::vec2& screenPixels);
};

template <>
struct FieldTraits<Canvas::ScaleMode> {
    static const char* Name() { return "canvas scale mode"; }
    static void Parse(const Json& j, Canvas::ScaleMode& out, FieldContext& ctx);
};

}  // namespace engine
