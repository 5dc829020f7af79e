#include "game/dining/RadialConveyor.h"

#include <cstdio>
#include <glm/gtc/quaternion.hpp>

#include "game/dining/BeltParts.h"
#include "game/core/GameServices.h"

namespace game {

void RadialConveyor::RefreshReferences() {
    // Half the arc length: the curve's turning rate comes out independent of its angle.
    distance = radius * 3.1415927f * angle / 360.0f;
    engine::GameObject& belt = GetObject();
    rb = belt.GetComponent<engine::Rigidbody>();
    if (rb) {
        rb->isKinematic = true;
        rb->useGravity = false;
        // Friction alone gives no pull toward the centre: keep riders on their circle.
        rb->keepRidersOnCircle = true;
    }
    col = belt::EnsureCollider(belt);
    mr = belt::FindRenderer(belt);
    if (!mr) std::fprintf(stderr, "Radial Conveyor needs to be attached to the belt Object\n");
}

void RadialConveyor::ChangeSpeed(float _speed) {
    speed = _speed;
    if (mr) belt::WriteSpeed(*mr, instancedMaterial, speed);
}

void RadialConveyor::Start() {
    RefreshReferences();
    ChangeSpeed(speed);
}

void RadialConveyor::FixedUpdate() {
    if (!rb || distance == 0.0f || glm::dot(angleAxis, angleAxis) == 0.0f) return;
    float a = angle * speed * DeltaTime(*this) / distance;
    glm::vec3 axis = glm::normalize(angleAxis);
    glm::quat rotation = rb->Rotation();
    rb->SetRotation(rotation * glm::angleAxis(glm::radians(a), axis));
    rb->MoveRotation(rb->Rotation() * glm::angleAxis(glm::radians(-a), axis));
}

}  // namespace game
