#include "game/core/Roller.h"

#include <cstdio>

#include <glm/gtc/quaternion.hpp>

#include "engine/scene/GameObject.h"
#include "game/core/GameServices.h"
#include "game/core/Problems.h"

namespace game {

void Roller::Start() {
    rb = GetObject().GetComponent<engine::Rigidbody>();
    if (!rb) {
        ReportProblem("Roller on '" + GetObject().Name() + "' has no Rigidbody to turn; it stays still");
        return;
    }
    rb->isKinematic = true;
}

// Turned in the physics step: a kinematic body reaches a MoveRotation at the
// end of the next step, so asking once a frame would drop every request but
// the last of each step and the roller would turn slower at higher frame rates.
void Roller::FixedUpdate() {
    engine::Rigidbody* body = rb.Get();
    if (!body) return;
    const float degrees = tangentSpeed * kDegreesPerRadian / radius * DeltaTime(*this);
    // Right-multiplied: about the roller's own x axis, however it is mounted.
    body->MoveRotation(body->Rotation() * glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0)));
}

}  // namespace game
