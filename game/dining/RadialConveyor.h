#pragma once
// A curved belt segment: turns its plates about `angleAxis` (the body's local
// frame) by putting its kinematic body back by one step's turn and turning it
// forward again, so the body ends every step where it began.

#include <glm/vec3.hpp>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class RadialConveyor : public engine::Component {
public:
    bool instancedMaterial = false;
    /// Turning axis in the body's local frame.
    glm::vec3 angleAxis{0.0f, 1.0f, 0.0f};
    /// Radius of the curve.
    float radius = 2.0f;
    /// Recomputed on first activation from radius and angle.
    float distance = 1.0f;
    /// Angle of the curve in degrees.
    float angle = 80.0f;
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::Collider> col;
    engine::Ref<engine::GameObject> mr;
    float speed = 0.5f;

    void RefreshReferences();
    void ChangeSpeed(float _speed);

    void Start() override;
    void FixedUpdate() override;
};

}  // namespace game
