/*
 * Game code's handle on a simulated body. While the world keeps a record for the component,
 * placement and velocity calls go to its Bullet body; without one they fall back on the Transform
 * and the stored velocity fields. Moves and surface velocities are only noted here, as requests
 * for the next physics step.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

using physics::ToBullet;
using physics::ToGlm;

Rigidbody::~Rigidbody() {
    if (world && record) world->OnBodyDestroyed(*this);
}

void Rigidbody::OnEnable() {
    // The other lifecycle hooks test `world` for null because it is first set here.
    world = &GetScene().System<PhysicsWorld>();
    world->OnBodyChanged(*this);
}

void Rigidbody::OnDisable() {
    if (world) world->OnBodyChanged(*this);
}

void Rigidbody::OnDestroy() {
    if (world) world->OnBodyDestroyed(*this);
}

glm::vec3 Rigidbody::Position() {
    if (!record) return GetTransform().Position();
    world->PullPlacement(*record);
    // ObjectPose takes the centre offset back out: with a centre of (0, 0.5, 0), an unrotated
    // Bullet body at height 2.5 gives 2.0.
    return ToGlm(record->ObjectPose().getOrigin());
}

glm::quat Rigidbody::Rotation() {
    if (!record) return GetTransform().Rotation();
    world->PullPlacement(*record);
    return ToGlm(record->ObjectPose().getRotation());
}

void Rigidbody::SetPosition(const glm::vec3& position) {
    if (record) world->PlaceBody(*record, &position, nullptr);
    else GetTransform().SetPosition(position);
}

void Rigidbody::SetRotation(const glm::quat& rotation) {
    if (record) world->PlaceBody(*record, nullptr, &rotation);
    else GetTransform().SetRotation(rotation);
}

void Rigidbody::MovePosition(const glm::vec3& position) {
    // The flag marks a pending request, since any position, the origin included, is a valid
    // target; a later call replaces an earlier one.
    hasMovePosition = true;
    movePosition = position;
}

void Rigidbody::MoveRotation(const glm::quat& rotation) {
    hasMoveRotation = true;
    moveRotation = rotation;
}

glm::vec3 Rigidbody::Velocity() const { return record ? ToGlm(record->body->getLinearVelocity()) : velocity; }

void Rigidbody::SetVelocity(const glm::vec3& v) {
    velocity = v;
    if (!record) return;
    bool moving = v != glm::vec3(0.0f);
    // Zero leaves a settled body frozen, so clearing velocities does not make it fall.
    if (record->settled && moving) world->Unsettle(*record);
    // Tests the built value, not `isKinematic`, whose changes take effect only at the next step.
    if (record->builtKinematic) return;  // kinematic bodies move by code, not by velocity
    record->body->setLinearVelocity(ToBullet(v));
    // Setting a velocity does not wake a sleeping Bullet body.
    if (moving) record->body->activate(true);
}

glm::vec3 Rigidbody::AngularVelocity() const {
    return record ? ToGlm(record->body->getAngularVelocity()) : angularVelocity;
}

void Rigidbody::SetAngularVelocity(const glm::vec3& v) {
    angularVelocity = v;
    if (!record) return;
    bool moving = v != glm::vec3(0.0f);
    if (record->settled && moving) world->Unsettle(*record);
    if (record->builtKinematic) return;
    record->body->setAngularVelocity(ToBullet(v));
    if (moving) record->body->activate(true);
}

void Rigidbody::SetKinematicSurfaceVelocity(const glm::vec3& linear, const glm::vec3& angular) {
    hasSurfaceVelocity = true;
    surfaceLinear = linear;
    surfaceAngular = angular;
}

bool Rigidbody::IsSettled() const { return record && record->settled; }

void Rigidbody::Unsettle() {
    if (record && record->settled) world->Unsettle(*record);
}

bool Rigidbody::IsSleeping() const { return record && record->body->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::WakeUp() {
    if (record && !record->builtKinematic) record->body->activate(true);
}

}  // namespace engine
