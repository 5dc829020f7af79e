#pragma once
// A straight belt segment. Each physics step its kinematic body is put back
// by one step's displacement and moved forward by it: the physics engine
// sees a moving surface and drags resting plates along by friction, while the
// belt itself never travels. The texture scroll follows "_Speed".

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class LinearConveyor : public engine::Component {
public:
    /// Divisor of the displacement per step.
    float distance = 1.0f;
    /// Write the speed into a private copy of the belt material.
    bool instancedMaterial = false;
    engine::Ref<engine::Rigidbody> rb;
    engine::Ref<engine::Collider> col;
    /// The object whose renderer carries "_Speed".
    engine::Ref<engine::GameObject> mr;
    /// Belt speed; the game manager assigns it directly.
    float speed = 0.5f;

    void RefreshReferences();
    void ChangeSpeed(float _speed);

    void Start() override;
    void FixedUpdate() override;
};

}  // namespace game
