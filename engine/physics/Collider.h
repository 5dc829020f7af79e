#pragma once
// Colliders: the shapes that bodies collide with and that triggers report.
//
// A collider belongs to the nearest Rigidbody on its own object or an
// ancestor; without one it is static. Static colliders may still be moved by
// code: the world picks up the new placement at the next physics step. The
// world scale of the object scales the shape, and `center` (local units) is
// scaled with it. Several colliders of one body form one compound shape.
//
// A trigger collider pushes nothing; the world reports the colliders that
// overlap it (enter, stay, exit) to the components of both objects (see
// PhysicsWorld.h for the rules). Switching a collider off (SetEnabled(false))
// or deactivating its object takes it out of the world until it is on again.
//
// Fields may be changed at any time; the world rebuilds the shape at the next
// physics step (or at the next query). Bad values (a size that is not
// positive, a broken mesh) are reported on stderr with the object's name, and
// the collider stays out of the world until they are fixed.

#include <cstdint>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
struct PhysicsColliderRecord;

/// The shape a collider asks the world to build, in the object's local units.
struct ColliderShape {
    enum class Kind : std::uint8_t { Box, Sphere, Capsule, Mesh };
    Kind kind = Kind::Box;
    /// Box: full extents along local x, y, z.
    glm::vec3 size{1.0f};
    /// Sphere and capsule radius.
    float radius = 0.5f;
    /// Capsule: full height, both caps included.
    float height = 2.0f;
    /// Capsule: the local axis it runs along, 0 = X, 1 = Y, 2 = Z.
    int axis = 1;
    /// Mesh: changes whenever the triangles change.
    std::uint64_t meshRevision = 0;
    friend bool operator==(const ColliderShape&, const ColliderShape&) = default;
};

class Collider : public Component {
public:
    Collider() = default;
    ~Collider() override;

    /// A trigger reports overlaps and pushes nothing.
    bool isTrigger = false;
    /// Centre of the shape in the object's local frame (local units, scaled with the object).
    glm::vec3 center{0.0f};
    /// Friction coefficient; the world multiplies the two touching objects' values.
    float friction = 0.6f;

    /// The shape to build; implemented by the concrete collider types.
    virtual ColliderShape Shape() const = 0;

    /// The body this collider is part of, or null when it is static. Transient:
    /// re-read it rather than keeping it across frames.
    Rigidbody* AttachedRigidbody() const;
    /// True while the collider takes part in the simulation: on, active, with usable
    /// values, and taken up by the world (at the next step or query after a change).
    bool IsInWorld() const;

    /// Joins the world (taken up at the next step or query).
    void OnEnable() override;
    /// Leaves the world; overlapping triggers get their exit.
    void OnDisable() override;
    /// Leaves for good; pending exits go out while the collider still exists.
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world = nullptr;
    PhysicsColliderRecord* record = nullptr;
};

}  // namespace engine
