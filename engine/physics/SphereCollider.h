#pragma once
// A sphere collider. Under a non-uniform scale the sphere stays round and takes
// the largest scale factor.

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    /// Radius in local units (> 0).
    float radius = 0.5f;

    ColliderShape Shape() const override;
};

}  // namespace engine
