#pragma once
// The floating label of an unlock pad: the remaining price, a fill bar of the
// paid fraction and a money icon, kept every frame at the pad's screen point
// (the main camera's projection) plus 90 pixels, or 85 for shelf pads.

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {
class UIText;
class UIImage;
}  // namespace engine

namespace game {

class UnlockUI : public engine::Component {
public:
    /// The money icon (shaken on each installment). Template.
    engine::Ref<engine::GameObject> cashObj;
    /// Remaining price text. Template.
    engine::Ref<engine::UIText> textMesh;
    /// Paid fraction, 0..1. Template.
    engine::Ref<engine::UIImage> fill;
    /// The pad followed; set by Init.
    engine::Ref<engine::GameObject> unlockparent;
    /// Lower placement (shelf pads); set by Init.
    bool loww = false;

    /// Follows `pa`, lower when `low`.
    void Init(engine::GameObject* pa, bool low);
    /// Moves to the pad's screen point while it follows one.
    void LateUpdate() override;

    /// Screen point the label takes for a pad at `world`, pixels; false without a main camera.
    bool ScreenPointOf(const glm::vec3& world, glm::vec3& out) const;
};

}  // namespace game
