/*
 * Fills the process-wide FieldRanges table with a lowest value, a highest value and a reason for
 * numbers that designers set in content. An entry is found by component type name and field name,
 * both plain text, so the spelling has to match the names given at component registration.
 * RegisterGameComponents calls this last, after the types are in the registry.
 */
#include "game/ContentRanges.h"

#include "engine/scene/FieldTraits.h"

namespace game {

void RegisterContentRanges() {
    auto& r = engine::FieldRanges::Global();
    // Money: a level's whole economy is some ten thousands; a billion is a typing mistake,
    // and below nothing a pad would pay the player.
    const engine::FieldRange money{0, 1e9, "money is never negative, and a level's prices are thousands"};
    // Everything carried or stocked is an object in the scene: thousands stall a frame.
    const engine::FieldRange stack{1, 1000, "each item is an object in the scene; hands and shelves hold tens"};
    // The lower end is above zero, so a multiplier can slow something to a twentieth but cannot
    // stop or reverse it.
    const engine::FieldRange rate{0.05, 100, "a multiplier of how fast something goes"};
    // Both customer intervals share this range; zero falls outside it.
    const engine::FieldRange seconds{0.5, 3600, "seconds; shorter floods the restaurant with customers"};

    r.Set("UnlockManager", "needVale", money);
    r.Set("UnlockManager", "解锁菜架花费", money);
    // Starts at 1, since a price split into no installments could not be paid.
    r.Set("UnlockManager", "解锁次数", {1, 1000, "the price is paid in this many installments"});
    r.Set("UnlockManager", "默认食材数量", {0, 1000, "the items a new station's shelves start with, each an object"});
    r.Set("TableManager", "解锁花费", money);
    r.Set("TableManager", "默认餐桌数", {0, 256, "tables open at the start"});
    for (const char* list : {"玩家堆叠cost", "玩家速度cost", "传送带速度cost", "厨师堆叠高度cost", "厨师做菜速度cost",
                             "厨师产出数量cost", "雇用厨师cost", "雇用切菜工cost"})
        r.Set("SaveManager", list, money);
    r.Set("SaveManager", "玩家堆叠", stack);
    r.Set("SaveManager", "厨师堆叠高度", stack);
    r.Set("SaveManager", "玩家速度", {0.1, 50, "units per second"});
    r.Set("SaveManager", "传送带速度", {0.05, 20, "belt speed, units per second"});
    r.Set("SaveManager", "厨师做菜速度", rate);
    r.Set("SaveManager", "厨师产出数量", {1, 100, "portions a chef hands out at once"});
    r.Set("CustomerManager", "时间间隔", seconds);
    r.Set("CustomerManager", "生成顾客间隔", seconds);
    r.Set("CustomerManager", "场内最多顾客上限", {0, 200, "customers in the restaurant at once, each a walking agent"});
    r.Set("CustomerManager", "最多等待时间", {1, 36000, "seconds a customer waits"});
    r.Set("CustomerManager", "顾客生成时距离", {0, 1000, "world units from the door"});
    r.Set("GameManager", "切菜速度", rate);
    r.Set("GameManager", "制作寿司速度", rate);
    r.Set("GameManager", "一个钱的价值", {1, 1e6, "money a coin is worth"});
    r.Set("GameManager", "付款数量倍率", {1, 1000, "coins a customer pays per portion, each an object"});
    r.Set("GameManager", "最多徒手搬运", stack);
    // The field is a vector with one price per quality level, yet it has a single entry here.
    r.Set("FoodValue", "各个级别价格", money);
}

}  // namespace game
