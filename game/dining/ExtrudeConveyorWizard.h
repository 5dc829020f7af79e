#pragma once
// Builds a ring of slats, each on its own pivot running round the loop.

#include "engine/scene/Component.h"
#include "engine/scene/Template.h"

namespace game {

class ExtrudeConveyorWizard : public engine::Component {
public:
    const engine::Template* flapPrefab = nullptr;
    int numberOfObjs = 4;
    float length = 0.0f;
    float radius = 0.0f;
    float speed = 0.0f;

    void Generate();
    void Clear();
};

}  // namespace game
