#pragma once
// An ingredient box: an endless source of one raw item. It shows a sample of
// its item on top, opens its lid with a little bounce while the chef stands at
// it and closes again when he leaves or steps into another box. The pickup
// rules decide when items come out (PickManager).

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/tween/Sequence.h"
#include "game/core/Items.h"

namespace game {

class PickManager;

class FoodBox : public engine::Component {
public:
    using Type = ItemKind;

    /// The kind of item, from the box list; scene.
    FoodBoxType type = ItemKind::三文鱼;
    /// The lid, turned about its local z axis and squashed; scene.
    engine::Ref<engine::GameObject> gaizi;
    /// The display on top of the box, shrunk away while the lid is open; scene.
    engine::Ref<engine::GameObject> foodobj;
    /// Anchor of the sample item; scene.
    engine::Ref<engine::GameObject> put;
    /// foodobj's local x scale at start: its uniform rest scale.
    float size = 0.0f;
    /// The lid is open.
    bool _open = false;
    /// The running lid-rotation sequence.
    engine::Sequence TweenSequence;
    /// The running lid-squash sequence (closing only).
    engine::Sequence TweenSequence2;
    /// The carry stack that last opened or closed the box.
    engine::Ref<PickManager> pickManager;

    /// First activation: rest scale, the sample item on `put`.
    void Start() override;
    /// Closes the lid once the carry stack has moved on to no box or another box.
    void Update() override;

    /// A new item of this box's kind, unparented, 1 unit above the box's origin.
    engine::GameObject* GetOneFood();
    /// Opens (true) or closes the lid; nothing when it already is so.
    void SetGaizi(bool open, PickManager* pm);

    /// Resource path of this box's items: "Food/" + item name.
    std::string ItemPath() const;
};

}  // namespace game
