/*
 * Finds a belt's body, collider and renderer at start, writes its speed to the material, and then
 * shifts the body back and forth in each physics step.
 */
#include "game/dining/LinearConveyor.h"

#include <cstdio>

#include "game/dining/BeltParts.h"
#include "game/core/GameServices.h"

namespace game {

void LinearConveyor::RefreshReferences() {
    engine::GameObject& belt = GetObject();
    rb = belt.GetComponent<engine::Rigidbody>();
    if (rb) {
        rb->isKinematic = true;
        rb->useGravity = false;
        rb->carryRidersAtSurfaceSpeed = true;
    }
    col = belt::EnsureCollider(belt);
    mr = belt::FindRenderer(belt);
    if (!mr) std::fprintf(stderr, "Linear Conveyor needs to be attached to the belt Object\n");
}

void LinearConveyor::ChangeSpeed(float _speed) {
    speed = _speed;
    if (mr) belt::WriteSpeed(*mr, instancedMaterial, speed);
}

void LinearConveyor::Start() {
    // Has to run first: ChangeSpeed writes through mr, which is set here.
    RefreshReferences();
    ChangeSpeed(speed);
}

void LinearConveyor::FixedUpdate() {
    if (!rb || distance == 0.0f) return;
    // At speed 0.5, distance 1 and a step of 0.02 s, d is 0.01 long.
    glm::vec3 d = GetTransform().Forward() * DeltaTime(*this) * speed / distance;
    // The next line reads Position after this shift, so a body at p goes to p - d and is then
    // moved to p again.
    rb->SetPosition(rb->Position() - d);
    rb->MovePosition(rb->Position() + d);
}

}  // namespace game
