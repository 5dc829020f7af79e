#pragma once
// A box collider: an axis-aligned box in the object's local frame.

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    /// Full extents along local x, y, z (local units, each > 0).
    glm::vec3 size{1.0f};

    ColliderShape Shape() const override;
};

}  // namespace engine
