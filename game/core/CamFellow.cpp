/*
 * Each fixed step snaps straight to the target, with no smoothing; an empty reference skips the
 * step.
 */
#include "game/core/CamFellow.h"

#include "engine/scene/Transform.h"

namespace game {

void CamFellow::FixedUpdate() {
    engine::GameObject* target = fellowed.Get();
    if (!target) return;
    engine::Transform& t = GetTransform();
    glm::vec3 to = target->GetTransform().Position();
    t.SetPosition({to.x, t.Position().y, to.z});
}

}  // namespace game
