#include "game/core/SelfRotate.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/Transform.h"
#include "game/core/GameServices.h"

namespace game {

void SelfRotate::Update() {
    engine::Transform& t = GetTransform();
    // Right-multiplied: the turn is about the object's own axis, not the world's.
    float degrees = speed * DeltaTime(*this);
    t.SetLocalRotation(t.LocalRotation() * glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)));
}

}  // namespace game
