#include "game/core/FoodValue.h"

#include <cstdio>

namespace game {

void FoodValue::Load(std::int32_t c) {
    // Checked before anything changes, so a bad call leaves the product as it was.
    if (c < 1 || static_cast<std::size_t>(c) > count.size()) {
        std::fprintf(stderr, "sushiya: FoodValue.Load on '%s': quality level %d is outside 1..%zu (its variants)\n",
                     GetObject().Name().c_str(), static_cast<int>(c), count.size());
        return;
    }
    level = c - 1;
    for (const auto& variant : count)
        if (variant) variant->SetActive(false);
    if (const auto& shown = count[static_cast<std::size_t>(level)])
        shown->SetActive(true);
    else
        std::fprintf(stderr, "sushiya: FoodValue.Load on '%s': variant %d is missing\n", GetObject().Name().c_str(),
                     static_cast<int>(level));
}

std::int32_t FoodValue::GetValue() const {
    if (level < 0 || static_cast<std::size_t>(level) >= 各个级别价格.size()) {
        std::fprintf(stderr, "sushiya: FoodValue.GetValue on '%s': level %d has no price (%zu prices)\n",
                     GetObject().Name().c_str(), static_cast<int>(level), 各个级别价格.size());
        return 0;
    }
    return 各个级别价格[static_cast<std::size_t>(level)];
}

}  // namespace game
