/*
 * Puts Loading and GameManager into the global component registry under string names. For
 * GameManager it also lists member pointers, so its fields and methods can be reached by name.
 */
#include "game/core/LevelFlowRegistration.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/core/GameManager.h"
#include "game/core/Loading.h"

namespace game {

void RegisterLevelFlowComponents() {
    // The flag lives as long as the process, so a second call returns before it touches the
    // registry and neither type is added twice.
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = engine::ComponentRegistry::Global();
    // Loading declares no fields or methods of its own to expose, so the name alone is enough.
    r.Add<Loading>("Loading");
    // Before the components that read its tuning values on creation, or ask the level for it.
    r.Add<GameManager>("GameManager")
        .Order(-90)
        .Field("钱背着", &GameManager::钱背着)
        .Field("加速火效果", &GameManager::加速火效果)
        .Field("小人拿取间隔", &GameManager::小人拿取间隔)
        .Field("从箱子拿取间隔", &GameManager::从箱子拿取间隔)
        .Field("切菜速度", &GameManager::切菜速度)
        .Field("制作寿司速度", &GameManager::制作寿司速度)
        .Field("传送带速度", &GameManager::传送带速度)
        .Field("一个钱的价值", &GameManager::一个钱的价值)
        .Field("付款数量倍率", &GameManager::付款数量倍率)
        .Field("最多徒手搬运", &GameManager::最多徒手搬运)
        .Field("AllUI", &GameManager::AllUI)
        .Field("logo", &GameManager::logo)
        .Field("升级特效", &GameManager::升级特效)
        .Field("fill", &GameManager::fill)
        .Method("刷新数据", &GameManager::刷新数据)
        .Method("SetBeltSpeed", &GameManager::SetBeltSpeed)
        .Method("显示玩家升级特效", &GameManager::显示玩家升级特效)
        .Method("生成电梯下来", &GameManager::生成电梯下来)
        .Method("DisDT", &GameManager::DisDT)
        .Method("GetAllChaunSong", &GameManager::GetAllChaunSong);
}

}  // namespace game
