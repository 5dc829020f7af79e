/*
 * Moves the camera in one pass per step: the target gives a binding rotation, the body eases
 * toward its offset place, the view rotation is chosen, and the extension's offset goes on last.
 * The body is kept apart from the transform, so that offset never feeds back into the next step's
 * damping. The placed flag decides between jumping and easing.
 */
#include "engine/camera/FollowCamera.h"

#include <array>
#include <cmath>

#include "engine/camera/CameraOffset.h"
#include "engine/camera/CameraSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/EnumField.h"

namespace engine {

void FollowCamera::OnEnable() {
    placed = false;
    GetScene().System<CameraSystem>().AddRig(*this);
}

void FollowCamera::OnDisable() { GetScene().System<CameraSystem>().RemoveRig(*this); }

float FollowCamera::Damp(float gap, float dampTime, float deltaTime) {
    constexpr float kLogResidual = -4.60517019f;  // ln(0.01): 1 % of the gap is left after dampTime
    // Written as a negated test so that NaN and negative times also close the whole gap. It comes
    // before the time check, so a rigid axis follows even in a step of zero seconds.
    if (!(dampTime > 1e-4f)) return gap;
    if (!(deltaTime > 0.0f)) return 0.0f;
    // Exponential decay makes split steps add up: for a gap of 10 and a dampTime of 1, half a
    // second closes 9 and the next half closes 0.9 of the remaining 1, the same 9.9 as one full
    // second.
    return gap * (1.0f - std::exp(kLogResidual * deltaTime / dampTime));
}

glm::quat FollowCamera::BindingRotation(const GameObject* target) const {
    const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
    if (!target) return identity;
    switch (bindingMode) {
        case BindingMode::WorldSpace: return identity;
        case BindingMode::LockToTarget: return target->GetTransform().Rotation();
        case BindingMode::LockToTargetWithWorldUp: {
            glm::vec3 f = target->GetTransform().Forward();
            if (f.x * f.x + f.z * f.z < 1e-10f) return identity;  // looking straight up or down: no heading
            // Yaw from +Z toward +X: a forward of (1, 0, 0) gives 90 degrees.
            return glm::angleAxis(std::atan2(f.x, f.z), glm::vec3(0.0f, 1.0f, 0.0f));
        }
    }
    return identity;
}

void FollowCamera::Step(double deltaTime) {
    Transform& self = GetTransform();
    const GameObject* target = follow.Get();
    const glm::quat binding = BindingRotation(target);
    const float dt = static_cast<float>(deltaTime);

    if (target) {
        glm::vec3 desired = target->GetTransform().Position() + binding * followOffset;
        if (!placed) {
            body = desired;
        } else {
            // The gap is turned into binding axes for damping, then back to world. With a heading
            // of 90 degrees, a world gap along +X is eased by damping.z.
            glm::vec3 gap = glm::inverse(binding) * (desired - body);
            glm::vec3 closed{Damp(gap.x, damping.x, dt), Damp(gap.y, damping.y, dt), Damp(gap.z, damping.z, dt)};
            body += binding * closed;
        }
        placed = true;
    } else if (!placed) {
        // With nothing to follow, the first step adopts the object's current position; later steps
        // keep the body where it is.
        body = self.Position();
        placed = true;
    }

    glm::quat rotation = binding * Transform::FromEuler(fixedAngles);
    if (const GameObject* look = lookAt.Get()) {
        glm::vec3 direction = look->GetTransform().Position() + lookAtOffset - body;
        // Aimed from the body, before the extension's offset, and not damped. A target almost on
        // top of the body gives no usable direction, so the fixed angles stay.
        if (glm::dot(direction, direction) > 1e-10f) rotation = Transform::LookRotation(direction);
    }

    glm::vec3 position = body;
    if (const CameraOffset* extension = GetObject().GetComponent<CameraOffset>(); extension && extension->Enabled())
        position += rotation * extension->offset;
    self.SetPosition(position);
    self.SetRotation(rotation);
}

void FieldTraits<FollowCamera::BindingMode>::Parse(const Json& j, FollowCamera::BindingMode& out,
                                                   FieldContext& ctx) {
    static constexpr std::array<std::pair<std::string_view, FollowCamera::BindingMode>, 3> names{{
        {"WorldSpace", FollowCamera::BindingMode::WorldSpace},
        {"LockToTarget", FollowCamera::BindingMode::LockToTarget},
        {"LockToTargetWithWorldUp", FollowCamera::BindingMode::LockToTargetWithWorldUp},
    }};
    ParseEnumField(j, out, ctx, names);
}

}  // namespace engine
