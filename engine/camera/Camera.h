#pragma once
// The view into the 3D scene: a perspective (or orthographic) camera placed by
// its object's transform, looking along its forward (+Z) with +X to the right
// of the screen and +Y up. The main camera is the first enabled camera on an
// active object tagged "MainCamera"; world-anchored UI (progress rings, need
// icons, face emotes, pad labels) projects points through it every frame.
//
//   engine::Camera* cam = engine::Camera::Main(GetScene());
//   glm::vec3 s = cam->WorldToScreenPoint(target + glm::vec3(0, 4.2f, 0));
//   ring.GetTransform().SetPosition(s);   // UI world positions are screen pixels
//
// Screen points are pixels with the origin at the lower-left corner; their z
// is the depth in world units along the camera's forward (negative: behind the
// camera, where x and y mean nothing). The screen size is the UI system's.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/scene/Component.h"

namespace engine {

/// A half-line: origin and unit direction, world units.
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
public:
    /// Vertical field of view, degrees (perspective).
    float fieldOfView = 60.0f;
    /// A portrait aspect (width ÷ height, e.g. 0.5625) whose framing every screen keeps:
    /// fieldOfView is then the vertical view on a screen of that aspect; any portrait
    /// screen sees the same width of the world, and a landscape screen sees top to
    /// bottom what that portrait sees across, so things keep their size on the short
    /// side of any window. 0: fieldOfView is the vertical view on every screen.
    float referenceAspect = 0.0f;
    /// Pixels on a window's short side below which the view narrows instead of the world
    /// shrinking: things keep the size they have at this short side, so a small window
    /// shows less of the world around the middle but a figure still worth following
    /// (at most kMostNarrowing times closer). 0: off.
    float referenceShortSide = 0.0f;
    /// The most a small window's view narrows, as a factor of the size of things.
    static constexpr float kMostNarrowing = 2.0f;
    /// Clip planes, world units along the forward.
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    /// Half the view's height in world units (orthographic).
    float orthographicSize = 5.0f;
    /// What the front-end clears to, RGBA 0..1.
    glm::vec4 backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};

    /// Enabled cameras can be the main camera.
    void OnEnable() override;
    void OnDisable() override;

    /// The main camera of a scene, or null.
    static Camera* Main(Scene& scene);

    /// Screen size in pixels (the scene's UI system) and its aspect, width ÷ height.
    glm::vec2 PixelSize() const;
    float Aspect() const;
    /// The vertical field of view on the current screen, degrees (see referenceAspect).
    float VerticalFieldOfView() const;
    /// The same for a screen of this size, pixels.
    float VerticalFieldOfViewFor(glm::vec2 screen) const;

    /// World point to screen pixels (x, y) and depth (z).
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    /// Screen pixels (x, y) at depth z to a world point.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    /// The ray from the near plane through a screen point.
    Ray ScreenPointToRay(const glm::vec2& pixels) const;

    /// For drawing: world to eye space (OpenGL convention, the eye looks down −Z;
    /// this mirrors Z, so front faces wind the other way), and eye to clip space.
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix() const;
};

}  // namespace engine
