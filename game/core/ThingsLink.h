#pragma once
// Scene references of a level that SaveManager copies on creation: the
// camera rig, the player's carry stack, the money effect and the three
// upgrade panels. Sits on a child of the SaveManager object; no behaviour.

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {
class CameraOffset;
}

namespace game {

class PickManager;

class ThingsLink : public engine::Component {
public:
    /// Follow-camera rig offset extension.
    engine::Ref<engine::CameraOffset> offsets;
    /// Object the camera follows.
    engine::Ref<engine::GameObject> camFollow;
    /// The player's carry stack.
    engine::Ref<PickManager> pickManager;
    /// Money-gain effect.
    engine::Ref<engine::GameObject> efxx;
    engine::Ref<engine::GameObject> 玩家升级面板;
    engine::Ref<engine::GameObject> 厨师升级面板;
    engine::Ref<engine::GameObject> 雇用面板;
};

}  // namespace game
