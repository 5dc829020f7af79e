#pragma once
// The need icon: a screen-space exclamation mark under the UI root that marks
// an empty input shelf, 2.2 units above it. Its shelf switches it on and off.

#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {
class UIImage;
struct Sprite;
}  // namespace engine

namespace game {

class Need : public engine::Component {
public:
    /// The icon's image; template.
    engine::Ref<engine::UIImage> imgicon;
    /// The object followed.
    engine::Ref<engine::GameObject> target;

    /// Follows `tar`; a given `sp` replaces the icon's sprite (none keeps the template's).
    void Init(const engine::Sprite* sp, engine::GameObject* tar);
    /// Every frame: follow the target.
    void Update() override;

    /// Height above the target's world position at which the icon sits, world units.
    static constexpr float kAboveTarget = 2.2f;

private:
    bool ScreenPoint(const glm::vec3& world, glm::vec3& screen) const;
};

}  // namespace game
