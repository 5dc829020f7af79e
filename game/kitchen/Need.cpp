/*
 * Keeps a screen-space icon above a world object by projecting a point over the target through the
 * main camera each frame.
 */
#include "game/kitchen/Need.h"

#include "engine/camera/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UIImage.h"

namespace game {

void Need::Init(const engine::Sprite* sp, engine::GameObject* tar) {
    target = tar;
    if (sp)
        if (engine::UIImage* icon = imgicon.Get()) icon->sprite = sp;
}

void Need::Update() {
    engine::GameObject* followed = target.Get();
    if (!followed) return;  // an icon whose target is gone stays where it is
    glm::vec3 screen;
    // Without a main camera the projection fails and screen is left unset, so the icon keeps its
    // last position.
    if (ScreenPoint(followed->GetTransform().Position() + glm::vec3(0.0f, kAboveTarget, 0.0f), screen))
        GetTransform().SetPosition(screen);
}

bool Need::ScreenPoint(const glm::vec3& world, glm::vec3& screen) const {
    engine::Camera* camera = engine::Camera::Main(GetScene());
    if (!camera) return false;
    screen = camera->WorldToScreenPoint(world);
    return true;
}

}  // namespace game
