/*
 * Places scene objects in a tree by deriving world matrix, rotation and scale from local values on
 * demand. Setters change local values and mark the subtree dirty; the next read of a world matrix,
 * rotation or scale runs UpdateWorld, which first brings the parents up to date. World setters
 * convert through the parent into local values, so the local ones stay the single source of truth.
 * The static helpers convert between quaternions, Euler angles and look directions.
 */
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/scene/GameObject.h"

namespace engine {

// A request for the current parent or one that would form a cycle returns silently, without
// OnParentChanged.
void Transform::SetParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent) return;
    // Refuse cycles: a transform cannot hang below itself.
    for (Transform* p = newParent; p; p = p->parent)
        if (p == this) return;
    // Read the world placement while the old parent is still attached. Rotation() also clears this
    // transform's dirty flag, so the MarkDirty below reaches the children and raises
    // ChangeCount().
    glm::vec3 worldPos = Position();
    glm::quat worldRot = Rotation();
    glm::vec3 keptScale = LossyScale();
    if (parent) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent = newParent;
    if (parent) parent->children.push_back(this);
    MarkDirty();
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        glm::vec3 parentScale = parent ? parent->LossyScale() : glm::vec3(1.0f);
        // World scale 2 under a parent scale of 4 gives local 0.5; a zero parent axis takes the
        // world value as it is. No MarkDirty is needed, since only the parent's cache was read
        // since the last one.
        for (int i = 0; i < 3; ++i)
            localScale[i] = parentScale[i] != 0.0f ? keptScale[i] / parentScale[i] : keptScale[i];
    }
    owner->OnParentChanged();
}

Transform* Transform::Find(std::string_view name) const {
    for (Transform* c : children)
        if (c->owner->Name() == name) return c;
    return nullptr;
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* p = this; p; p = p->parent)
        if (p == &ancestor) return true;
    return false;
}

glm::vec3 Transform::LocalEulerAngles() const { return ToEuler(localRotation); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    localRotation = FromEuler(degrees);
    MarkDirty();
}

void Transform::UpdateWorld() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition) * glm::toMat4(localRotation) *
                  glm::scale(glm::mat4(1.0f), localScale);
    // Asking the parent cleans it first, which keeps the rule that nothing clean sits below a
    // dirty transform.
    worldMatrix = parent ? parent->LocalToWorld() * m : m;
    worldRotation = parent ? glm::normalize(parent->Rotation() * localRotation) : localRotation;
    worldScale = parent ? parent->LossyScale() * localScale : localScale;
    inverseKnown = false;
    dirty = false;
}

const glm::mat4& Transform::WorldToLocal() const {
    if (dirty) UpdateWorld();
    if (!inverseKnown) {
        inverseWorld = glm::inverse(worldMatrix);
        inverseKnown = true;
    }
    return inverseWorld;
}

glm::mat4 Transform::LocalToWorld() const {
    if (dirty) UpdateWorld();
    return worldMatrix;
}

glm::vec3 Transform::Position() const {
    // Needs only the parent's matrix, so this transform's own cache stays as it was.
    return parent ? glm::vec3(parent->LocalToWorld() * glm::vec4(localPosition, 1.0f)) : localPosition;
}

glm::quat Transform::Rotation() const {
    if (dirty) UpdateWorld();
    return worldRotation;
}

glm::vec3 Transform::LossyScale() const {
    if (dirty) UpdateWorld();
    return worldScale;
}

void Transform::SetPosition(const glm::vec3& p) {
    localPosition = parent ? glm::vec3(parent->WorldToLocal() * glm::vec4(p, 1.0f)) : p;
    MarkDirty();
}

void Transform::SetRotation(const glm::quat& q) {
    localRotation = parent ? glm::normalize(glm::inverse(parent->Rotation()) * q) : glm::normalize(q);
    MarkDirty();
}

glm::vec3 Transform::EulerAngles() const { return ToEuler(Rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(FromEuler(degrees)); }

glm::vec3 Transform::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::Up() const { return Rotation() * glm::vec3(0, 1, 0); }

void Transform::LookAt(const glm::vec3& worldPoint) {
    glm::vec3 dir = worldPoint - Position();
    // Closer than about 1e-6 units there is no usable direction to normalize, so the rotation is
    // kept.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(LookRotation(dir));
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(LocalToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(WorldToLocal() * glm::vec4(world, 1.0f));
}

glm::quat Transform::FromEuler(const glm::vec3& degrees) {
    glm::vec3 r = glm::radians(degrees);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

glm::vec3 Transform::ToEuler(const glm::quat& rotation) {
    // Inverse of FromEuler: R = Ry * Rx * Rz. Angles come back in [0, 360).
    glm::mat3 m = glm::toMat3(glm::normalize(rotation));
    // m[col][row]; element (row 1, col 2) = -sin(x)
    float sx = -m[2][1];
    // Rounding can push the sine just past 1, where asin returns NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    // Pitch lies within -90 to 90 before wrapping, so (120, 0, 0) comes back as the equal rotation
    // (60, 180, 180).
    float x = std::asin(sx);
    float y, z;
    // Beyond about 89.7 degrees of pitch, cos(x) nears zero and both atan2 calls would work on
    // noise. There (90, 50, 20) comes back as about (90, 30, 0).
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    auto wrap = [](float deg) {
        float w = std::fmod(deg, 360.0f);
        if (w < 0) w += 360.0f;
        // A tiny negative angle such as -0.00001 would otherwise read as almost 360 instead of 0.
        if (w >= 359.9999f) w = 0.0f;
        return w;
    };
    return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

glm::quat Transform::LookRotation(const glm::vec3& direction, const glm::vec3& up) {
    glm::vec3 f = glm::normalize(direction);
    glm::vec3 u = up;
    // With forward within about 0.8 degrees of the up axis, their cross product is nearly zero.
    // Looking straight up therefore uses +Z as up; +X serves when forward itself runs along Z.
    if (std::abs(glm::dot(f, glm::normalize(u))) > 0.9999f) u = std::abs(f.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    glm::vec3 r = glm::normalize(glm::cross(u, f));
    glm::vec3 trueUp = glm::cross(f, r);
    glm::mat3 m(r, trueUp, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

}  // namespace engine
