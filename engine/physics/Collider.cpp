/*
 * Passes a component's enable, disable and destroy events on to the scene's PhysicsWorld. OnEnable
 * looks the world up; until then the other events do nothing. Queries read the record, which is
 * null-checked first.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

Collider::~Collider() {
    // Normally gone at OnDestroy; this covers components destroyed without it.
    if (world && record) world->ForgetCollider(*this);
}

Rigidbody* Collider::AttachedRigidbody() const {
    if (record) return record->body ? record->body->rigidbody : nullptr;
    return GetObject().GetComponentInParent<Rigidbody>();
}

bool Collider::IsInWorld() const {
    if (!record || !record->shape) return false;
    // A record with an object answers by its own flag; otherwise its body must be in the world and
    // list it as shaped.
    if (record->object) return record->inWorld;
    const PhysicsBodyRecord* body = record->body;
    return body && body->inWorld && std::find(body->shaped.begin(), body->shaped.end(), record) != body->shaped.end();
}

void Collider::OnEnable() {
    world = &GetScene().System<PhysicsWorld>();
    world->OnColliderChanged(*this);
}

void Collider::OnDisable() {
    if (world) world->OnColliderLeaving(*this);
}

void Collider::OnDestroy() {
    if (world) world->OnColliderDestroyed(*this);
}

}  // namespace engine
