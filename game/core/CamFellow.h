#pragma once
// Follows another object on the ground plane: takes its x and z, keeps its own
// height, so a marker stays on the floor while its target jumps or falls.

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

namespace game {

class CamFellow : public engine::Component {
public:
    /// The object to follow. Level design; while unset or gone the object stays put.
    engine::Ref<engine::GameObject> fellowed;

    void FixedUpdate() override;
};

}  // namespace game
