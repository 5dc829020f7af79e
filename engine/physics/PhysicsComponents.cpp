/*
 * Describes the physics components to the global registry, pairing a string name for each exposed
 * field with a pointer to the data member behind it. Rigidbody is registered on its own. The
 * collider base comes next and is looked up again, and its entry is handed to each concrete
 * collider through Inherit, so the base has to be registered before the shapes that build on it.
 */
#include "engine/physics/PhysicsComponents.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void RegisterPhysicsComponents() {
    // Set before the first Add, so a later call returns early and no type is added twice.
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry& registry = ComponentRegistry::Global();
    registry.Add<Rigidbody>("Rigidbody")
        .Field("mass", &Rigidbody::mass)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("friction", &Rigidbody::friction)
        .Field("freezePositionX", &Rigidbody::freezePositionX)
        .Field("freezePositionY", &Rigidbody::freezePositionY)
        .Field("freezePositionZ", &Rigidbody::freezePositionZ)
        .Field("freezeRotationX", &Rigidbody::freezeRotationX)
        .Field("freezeRotationY", &Rigidbody::freezeRotationY)
        .Field("freezeRotationZ", &Rigidbody::freezeRotationZ)
        .Field("settleOnLanding", &Rigidbody::settleOnLanding)
        .Field("settleSpeed", &Rigidbody::settleSpeed)
        .Field("keepRidersOnCircle", &Rigidbody::keepRidersOnCircle)
        .Field("carryRidersAtSurfaceSpeed", &Rigidbody::carryRidersAtSurfaceSpeed);

    registry.Add<Collider>("Collider")
        .Field("isTrigger", &Collider::isTrigger)
        .Field("center", &Collider::center)
        .Field("friction", &Collider::friction);
    // The result is dereferenced without a null check, so this lookup must follow the Add above
    // and use the very same string.
    const ComponentType& collider = *registry.Find("Collider");

    // A concrete collider lists only what it adds to the base; isTrigger, center and friction are
    // named once, on Collider.
    registry.Add<BoxCollider>("BoxCollider").Inherit(collider).Field("size", &BoxCollider::size);
    registry.Add<SphereCollider>("SphereCollider").Inherit(collider).Field("radius", &SphereCollider::radius);
    registry.Add<CapsuleCollider>("CapsuleCollider")
        .Inherit(collider)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
    registry.Add<MeshCollider>("MeshCollider")
        .Inherit(collider)
        .Field("vertices", &MeshCollider::vertices)
        .Field("indices", &MeshCollider::indices);
}

}  // namespace engine
