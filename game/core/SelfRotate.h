#pragma once
// A spinning prop: turns about its own vertical axis at a steady rate.

#include "engine/scene/Component.h"

namespace game {

class SelfRotate : public engine::Component {
public:
    /// Degrees per second about the object's local y axis; negative turns the other way. Level design.
    float speed = 0.0f;

    void Update() override;
};

}  // namespace game
