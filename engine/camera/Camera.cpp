/*
 * Turns a camera's transform and lens settings into matrices, and converts points between world
 * space and screen pixels. Camera space looks along +z; screen x and y start at the bottom left,
 * and screen z is the depth along the view axis. The perspective conversions and the projection
 * matrix share one field-of-view computation that adapts to the screen, so a picked pixel matches
 * what is drawn there.
 */
#include "engine/camera/Camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/camera/CameraSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UISystem.h"

namespace engine {

namespace {
// Points on the camera plane would divide by zero: keep them just in front (or behind).
float SafeDepth(float z) {
    constexpr float kMin = 1e-6f;
    if (std::abs(z) >= kMin) return z;
    // The sign survives, so a point behind the camera stays behind; exactly 0 counts as in front.
    return z < 0.0f ? -kMin : kMin;
}
}  // namespace

void Camera::OnEnable() { GetScene().System<CameraSystem>().AddCamera(*this); }
void Camera::OnDisable() { GetScene().System<CameraSystem>().RemoveCamera(*this); }

Camera* Camera::Main(Scene& scene) {
    CameraSystem* system = scene.FindSystem<CameraSystem>();
    return system ? system->MainCamera() : nullptr;
}

glm::vec2 Camera::PixelSize() const { return GetScene().System<UISystem>().ScreenSize(); }

float Camera::Aspect() const {
    glm::vec2 size = PixelSize();
    return size.y > 0.0f ? size.x / size.y : 1.0f;
}

float Camera::VerticalFieldOfViewFor(glm::vec2 screen) const {
    const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
    float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    if (referenceAspect > 0.0f && aspect > 0.0f && std::isfinite(aspect)) {
        // The reference screen's horizontal half-view, held on the short side.
        const float across = tanHalf * referenceAspect;
        // The shorter side gets the reference half-view. With fieldOfView 90 and referenceAspect
        // 0.5, across is 0.5: a 1000x2000 screen gets 0.5 / 0.5 = 1, or 90 degrees vertically, and
        // a 2000x1000 screen gets 0.5, about 53 degrees.
        tanHalf = aspect < 1.0f ? across / aspect : across;
    }
    const float shortSide = std::min(screen.x, screen.y);
    // Below the reference size the view narrows in proportion, so objects keep their size in
    // pixels instead of shrinking: 300 pixels against 400 give a factor of 0.75, unless the floor
    // of 1 / kMostNarrowing is higher. Larger screens are left alone.
    if (referenceShortSide > 0.0f && shortSide > 0.0f && shortSide < referenceShortSide)
        tanHalf *= std::max(shortSide / referenceShortSide, 1.0f / kMostNarrowing);
    return glm::degrees(2.0f * std::atan(tanHalf));
}

float Camera::VerticalFieldOfView() const { return VerticalFieldOfViewFor(PixelSize()); }

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const Transform& t = GetTransform();
    glm::vec3 p = glm::inverse(t.Rotation()) * (world - t.Position());
    glm::vec2 size = PixelSize();
    float aspect = Aspect();
    glm::vec2 ndc;
    if (orthographic) {
        ndc = {p.x / (orthographicSize * aspect), p.y / orthographicSize};
    } else {
        float tanHalf = std::tan(glm::radians(VerticalFieldOfView()) * 0.5f);
        float z = SafeDepth(p.z);
        ndc = {p.x / (z * tanHalf * aspect), p.y / (z * tanHalf)};
    }
    // Returns the true depth, not the guarded one. A negative z tells the caller the point is
    // behind the camera, where a perspective x and y come out mirrored.
    return {(ndc.x + 1.0f) * 0.5f * size.x, (ndc.y + 1.0f) * 0.5f * size.y, p.z};
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    const Transform& t = GetTransform();
    glm::vec2 size = PixelSize();
    float aspect = Aspect();
    glm::vec2 ndc{screen.x / size.x * 2.0f - 1.0f, screen.y / size.y * 2.0f - 1.0f};
    glm::vec3 local;
    if (orthographic) {
        local = {ndc.x * orthographicSize * aspect, ndc.y * orthographicSize, screen.z};
    } else {
        float tanHalf = std::tan(glm::radians(VerticalFieldOfView()) * 0.5f);
        // Undoes the perspective divide. On an 800x600 screen with a 90 degree vertical view,
        // pixel (800, 300) at depth 10 has ndc (1, 0) and lands at local x = 13.3, y = 0.
        local = {ndc.x * tanHalf * aspect * screen.z, ndc.y * tanHalf * screen.z, screen.z};
    }
    return t.Position() + t.Rotation() * local;
}

Ray Camera::ScreenPointToRay(const glm::vec2& pixels) const {
    Ray ray;
    ray.origin = ScreenToWorldPoint(glm::vec3(pixels, nearClipPlane));
    if (orthographic) {
        ray.direction = GetTransform().Forward();
    } else {
        glm::vec3 d = ray.origin - GetTransform().Position();
        // With a near plane of 0 the origin falls on the camera itself and gives no direction, so
        // the view axis is used.
        ray.direction = glm::length(d) > 0.0f ? glm::normalize(d) : GetTransform().Forward();
    }
    return ray;
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    glm::mat4 cameraToWorld = glm::translate(glm::mat4(1.0f), t.Position()) * glm::toMat4(t.Rotation());
    // The projections built below expect a view looking along -z, while this camera looks along
    // +z, so z is flipped after the world-to-camera step.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld);
}

glm::mat4 Camera::ProjectionMatrix() const {
    float aspect = Aspect();
    if (orthographic)
        return glm::ortho(-orthographicSize * aspect, orthographicSize * aspect, -orthographicSize, orthographicSize,
                          nearClipPlane, farClipPlane);
    return glm::perspective(glm::radians(VerticalFieldOfView()), aspect, nearClipPlane, farClipPlane);
}

}  // namespace engine
