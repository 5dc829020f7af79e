/*
 * Keeps a pad's label above it on screen: LateUpdate projects the pad's position through the main
 * camera each time and moves the label there.
 */
#include "game/progression/UnlockUI.h"

#include "engine/camera/Camera.h"
#include "engine/scene/Scene.h"
#include "game/progression/UnlockManager.h"

namespace game {

void UnlockUI::Init(engine::GameObject* pa, bool low) {
    unlockparent = pa;
    loww = low;
}

bool UnlockUI::ScreenPointOf(const glm::vec3& world, glm::vec3& out) const {
    engine::Camera* camera = engine::Camera::Main(GetScene());
    if (!camera) return false;
    const float lift = loww ? UnlockManager::kLowLabelHeight : UnlockManager::kLabelHeight;
    // The lift is added after projection, so it stays in pixels whatever the pad's distance.
    out = camera->WorldToScreenPoint(world) + glm::vec3(0.0f, lift, 0.0f);
    return true;
}

void UnlockUI::LateUpdate() {
    engine::GameObject* pad = unlockparent.Get();
    if (!pad) return;
    glm::vec3 screen;
    if (ScreenPointOf(pad->GetTransform().Position(), screen)) GetTransform().SetPosition(screen);
}

}  // namespace game
