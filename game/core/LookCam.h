#pragma once
// A billboard: keeps its forward axis pointed at a camera (or any object).

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class LookCam : public engine::Component {
public:
    /// The object to face. Level design; while unset or gone the object keeps its rotation.
    engine::Ref<engine::GameObject> cam;

    void Update() override;
};

}  // namespace game
