#pragma once
// The pile of items the chef sets down when he starts working at a station.
// It becomes collectable (tag "Drop") half a second after it is created, and
// takes itself out of play when the chef walks into it again.

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"

namespace engine {
class Collider;
}

namespace game {

class Drop : public engine::Component {
public:
    /// The pile's collider; template.
    engine::Ref<engine::Collider> coll;

    /// First activation: Settag in 0.5 s.
    void Start() override;
    /// Tag "Drop", layer 0.
    void Settag();
    /// Tag "Untagged", rigid body kinematic, coll off, destroyed 2 s later.
    void WaitDes();

    /// Seconds from creation until the pile can be collected.
    static constexpr double kSettleSeconds = 0.5;

private:
    void SetLayer(int layer);
};

}  // namespace game
