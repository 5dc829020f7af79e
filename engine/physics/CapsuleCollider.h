#pragma once
// A capsule collider: a cylinder with two half-sphere caps, along local Y by
// default. The radius scales with the larger of the two other axes' scale.

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
public:
    /// Radius in local units (> 0).
    float radius = 0.5f;
    /// Full height in local units, caps included; below 2 × radius it is a sphere.
    float height = 2.0f;
    /// The local axis the capsule runs along: 0 = X, 1 = Y, 2 = Z.
    int direction = 1;

    ColliderShape Shape() const override;
};

}  // namespace engine
