/*
 * Turns its object towards the target's current position on each Update call.
 */
#include "game/core/LookCam.h"

#include "engine/scene/Transform.h"

namespace game {

void LookCam::Update() {
    engine::GameObject* target = cam.Get();
    if (!target) return;
    GetTransform().LookAt(target->GetTransform().Position());
}

}  // namespace game
