/*
 * Switches a product between quality levels and looks up the price of the current one. Load takes
 * a 1-based level and stores it 0-based, and GetValue uses that index in the price list. Variants
 * and prices are separate lists that may differ in length, so each method checks its own.
 */
#include "game/core/FoodValue.h"
#include "game/core/Problems.h"

#include <cstdio>

namespace game {

void FoodValue::Load(std::int32_t c) {
    // Checked before anything changes, so a bad call leaves the product as it was.
    if (c < 1 || static_cast<std::size_t>(c) > count.size()) {
        ReportProblem("FoodValue.Load on '" + GetObject().Name() + "': quality level " + std::to_string(c) +
                      " is outside 1.." + std::to_string(count.size()) + " (its variants)");
        return;
    }
    // Load(3) stores 2, hides the variants, then shows count[2].
    level = c - 1;
    for (const auto& variant : count)
        if (variant) variant->SetActive(false);
    if (const auto& shown = count[static_cast<std::size_t>(level)])
        shown->SetActive(true);
    else
        ReportProblem("FoodValue.Load on '" + GetObject().Name() + "': variant " + std::to_string(level) + " is missing");
}

std::int32_t FoodValue::GetValue() const {
    if (level < 0 || static_cast<std::size_t>(level) >= 各个级别价格.size()) {
        ReportProblem("FoodValue.GetValue on '" + GetObject().Name() + "': level " + std::to_string(level) +
                      " has no price (" + std::to_string(各个级别价格.size()) + " prices)");
        return 0;
    }
    return 各个级别价格[static_cast<std::size_t>(level)];
}

}  // namespace game
