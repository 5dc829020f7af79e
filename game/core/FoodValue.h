#pragma once
// Quality level and price list of a product (on every template of a station
// product). A station sets the level of each product it makes; a customer
// reads the price of that level as what it pays.

#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace game {

class FoodValue : public engine::Component {
public:
    /// Price paid for this product at quality level 0, 1, 2 ...; template data.
    std::vector<std::int32_t> 各个级别价格;
    /// Current quality level, 0-based.
    std::int32_t level = 0;
    /// Despite its name not a count: the visual variants, one per level (children of the
    /// product object); template data.
    std::vector<engine::Ref<engine::GameObject>> count;

    /// Shows quality level `c` (1-based): level = c - 1, only variant c - 1 active.
    /// c outside 1..count.size() reports an error and changes nothing.
    void Load(std::int32_t c);
    /// Price of the current level; an error and 0 when the list has no such entry.
    std::int32_t GetValue() const;
};

}  // namespace game
