#pragma once
// The eight upgrade stats. Inside the game they are this enumeration; their
// Chinese names are what the store's step keys and the level's content (the
// upgrade panels' event strings, the value and cost lists) spell, so names
// are only met where the store or content is touched.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

enum class UpgradeStat : std::uint8_t {
    PlayerStack,   ///< 玩家堆叠: items the player carries
    PlayerSpeed,   ///< 玩家速度: the player's walking speed
    BeltSpeed,     ///< 传送带速度: the speed of every belt
    ChefStack,     ///< 厨师堆叠高度: a chef station's shelf capacity (per chef)
    ChefSpeed,     ///< 厨师做菜速度: a chef's work rate (per chef)
    ChefOutput,    ///< 厨师产出数量: portions per dish (per chef)
    HireChef,      ///< 雇用厨师: chefs hired (its cost list is also its value list)
    HireCutter,    ///< 雇用切菜工: cutters hired (likewise)
};

inline constexpr std::array<UpgradeStat, 8> kUpgradeStats{
    UpgradeStat::PlayerStack, UpgradeStat::PlayerSpeed, UpgradeStat::BeltSpeed,  UpgradeStat::ChefStack,
    UpgradeStat::ChefSpeed,   UpgradeStat::ChefOutput,  UpgradeStat::HireChef, UpgradeStat::HireCutter};

/// The stat's name in the store and the content.
constexpr std::string_view StoreName(UpgradeStat stat) {
    switch (stat) {
        case UpgradeStat::PlayerStack: return "玩家堆叠";
        case UpgradeStat::PlayerSpeed: return "玩家速度";
        case UpgradeStat::BeltSpeed: return "传送带速度";
        case UpgradeStat::ChefStack: return "厨师堆叠高度";
        case UpgradeStat::ChefSpeed: return "厨师做菜速度";
        case UpgradeStat::ChefOutput: return "厨师产出数量";
        case UpgradeStat::HireChef: return "雇用厨师";
        case UpgradeStat::HireCutter: return "雇用切菜工";
    }
    return "";
}

/// The stat spelled `name` in the store or the content, or nullopt.
constexpr std::optional<UpgradeStat> UpgradeStatNamed(std::string_view name) {
    for (UpgradeStat stat : kUpgradeStats)
        if (StoreName(stat) == name) return stat;
    return std::nullopt;
}

/// A stat of the player (its purchase plays the player-upgrade effect).
constexpr bool IsPlayerStat(UpgradeStat stat) {
    return stat == UpgradeStat::PlayerStack || stat == UpgradeStat::PlayerSpeed;
}

}  // namespace game
