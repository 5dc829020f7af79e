#pragma once
// Registers the physics component types (Rigidbody, BoxCollider,
// SphereCollider, CapsuleCollider, MeshCollider and their "Collider" base)
// with the global component registry, under the names and field names that
// content files use. Safe to call more than once.

namespace engine {

void RegisterPhysicsComponents();

}  // namespace engine
