#pragma once
// A carryable item object (on every "Food/" template whose name is an
// ItemType member). Its `type` names the item the player's stack matches by,
// so the template at "Food/" + name must carry the same name here.

#include "engine/scene/Component.h"
#include "game/core/Items.h"

namespace game {

class Item : public engine::Component {
public:
    using Type = ItemType;

    /// Set when a station takes this item off the top of an input shelf; nothing reads it.
    bool used = false;
    /// Bulky item: the player's carry stack spaces it by the larger gap. Template data.
    bool 大间隔 = false;
    /// The item's kind; its member name is the item name. Template data ("itemType" in
    /// scene files, where "type" names the component).
    Type type = Type::三文鱼;
};

}  // namespace game
