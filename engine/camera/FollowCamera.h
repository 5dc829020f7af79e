#pragma once
// A follow-camera rig on the camera object: every frame, after the late
// updates, the camera moves toward the followed object's position plus a
// body offset, with exponential damping per axis, and turns to a fixed
// 3/4 top-down angle (or looks at a target). A CameraOffset on the same object
// is added last, in camera space.
//
//   {"type": "FollowCamera", "follow": "camFollow", "followOffset": [0, 14, -9],
//    "bindingMode": "LockToTargetWithWorldUp", "fixedAngles": [55, 0, 0], "damping": [0.3, 0.3, 0.3]}
//
// Binding modes say in whose axes the offset, the damping and the fixed angles
// are taken: the world's; the target's; or the target's heading only (its yaw),
// so turning the followed object swings the camera around it while the view
// stays level. Damping is the time in seconds to close 99 % of a gap; it does
// not depend on the frame rate. The first step after the rig is enabled (and
// after Snap) places the camera without damping.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/Object.h"

namespace engine {

class GameObject;

class FollowCamera : public Component {
public:
    enum class BindingMode { WorldSpace, LockToTarget, LockToTargetWithWorldUp };

    /// The object followed; none: the camera keeps its place.
    Ref<GameObject> follow;
    /// Optional: the camera turns to look at this object instead of the fixed angles.
    Ref<GameObject> lookAt;
    /// Camera position relative to the followed object, in the binding space, world units.
    glm::vec3 followOffset{0.0f, 10.0f, -8.0f};
    /// Seconds to close 99 % of a gap along each binding-space axis; 0 = rigid.
    glm::vec3 damping{1.0f, 1.0f, 1.0f};
    BindingMode bindingMode = BindingMode::WorldSpace;
    /// View rotation (Euler degrees) in the binding space when there is no look-at target.
    glm::vec3 fixedAngles{50.0f, 0.0f, 0.0f};
    /// Added to the look-at target's position, world units.
    glm::vec3 lookAtOffset{0.0f};

    /// An enabled rig steps every frame after the late updates; enabling snaps it.
    void OnEnable() override;
    void OnDisable() override;

    /// The next step places the camera at once (teleports, level starts).
    void Snap() { placed = false; }
    /// The rig's own placement, before the offset extension.
    glm::vec3 BodyPosition() const { return body; }
    /// Moves the camera for a frame of `deltaTime` seconds (by the camera system).
    void Step(double deltaTime);

    /// The part of `gap` closed in a step of `deltaTime` seconds when 99 % of
    /// any gap closes in `dampTime` seconds (all of it when dampTime is 0).
    static float Damp(float gap, float dampTime, float deltaTime);

private:
    glm::quat BindingRotation(const GameObject* target) const;

    glm::vec3 body{0.0f};
    bool placed = false;
};

template <>
struct FieldTraits<FollowCamera::BindingMode> {
    static const char* Name() { return "binding mode"; }
    static void Parse(const Json& j, FollowCamera::BindingMode& out, FieldContext& ctx);
};

}  // namespace engine
