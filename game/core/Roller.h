#pragma once
// One roller of a roller conveyor: a kinematic body that spins about its own
// x axis so that its surface moves at `tangentSpeed`, carrying what rests on it.

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"

namespace game {

class Roller : public engine::Component {
public:
    /// Degrees per radian.
    static constexpr float kDegreesPerRadian = 57.29578f;

    /// Surface speed, world units per second. Level design.
    float tangentSpeed = 0.0f;
    /// Roller radius, world units. Level design.
    float radius = 0.125f;
    /// The object's rigid body, taken and made kinematic on first activation.
    engine::Ref<engine::Rigidbody> rb;

    void Start() override;
    /// Turns by tangentSpeed ÷ radius radians per second of game time.
    void FixedUpdate() override;
};

}  // namespace game
