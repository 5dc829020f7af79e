#pragma once
// A carryable item object (on every "Food/" template whose name is on the
// carryable list, ItemType). Its `type` is the kind the player's stack and the
// shelves match by, so the template at "Food/" + name must carry that kind.

#include "engine/scene/Component.h"
#include "game/core/Items.h"

namespace game {

class Item : public engine::Component {
public:
    using Type = ItemKind;

    /// Set when a station takes this item off the top of an input shelf; nothing reads it.
    bool used = false;
    /// Bulky item: the player's carry stack spaces it by the larger gap. Template data.
    bool 大间隔 = false;
    /// The item's kind, from the carryable list. Template data ("itemType" in scene files,
    /// where "type" names the component).
    ItemType type = ItemKind::三文鱼;
};

}  // namespace game
