#pragma once
// One visible slat running round a belt loop: two straight runs joined by two
// half turns about the pivot's right axis.

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace game {

class ExtrudedConveyor : public engine::Component {
public:
    float conveyorLength = 1.0f;
    float conveyorRadius = 0.125f;
    /// Position along the loop, a fraction in [0, 1).
    float progress = 0.0f;
    /// World units per second along the loop.
    float speed = 0.0f;
    float perimiter = 0.0f;
    float cutoff1 = 0.0f, cutoff2 = 0.0f, cutoff3 = 0.0f;
    glm::vec3 backPos{0.0f}, frontPos{0.0f};
    /// Recompute the geometry every frame (follows a moving parent).
    bool dynamicMode = true;

    void UpdateTransform();
    void PositionHandler();

    void Start() override;
    void Update() override;
};

}  // namespace game
