/*
 * Registers the unlock and upgrade components by name and fixes their relative start order. A
 * lower order runs earlier, so the sequence (-60) precedes the pads (-50), which precede
 * components at the default 0, and the upgrade panel (10) follows them. These numbers only have
 * meaning relative to each other and to orders set elsewhere, so moving one can break a dependency
 * without any compile error. The function does its work on the first call only.
 */
#include "game/progression/ProgressionRegistration.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/core/Level.h"
#include "game/progression/Tip.h"
#include "game/progression/UnlockManager.h"
#include "game/progression/UnlockSort.h"
#include "game/progression/UnlockUI.h"
#include "game/progression/Upgrade.h"
#include "game/progression/UpgradeUI.h"

namespace game {

void RegisterProgressionComponents() {
    // The flag lives for the whole process, so loading another level does not register the names a
    // second time.
    static bool done = false;
    if (done) return;
    done = true;
    auto& registry = engine::ComponentRegistry::Global();

    // It must be registered with the level before any pad starts, and its first-run keys before UpdateShow.
    registry.Add<UnlockSort>("UnlockSort")
        .Field("切菜位", &UnlockSort::切菜位)
        .Field("大厨位", &UnlockSort::大厨位)
        .Field("雇人系统", &UnlockSort::雇人系统)
        .Field("玩家升级系统", &UnlockSort::玩家升级系统)
        .Field("楼梯", &UnlockSort::楼梯)
        .Field("厨师升级系统", &UnlockSort::厨师升级系统)
        .Method("openChefUpgrade", &UnlockSort::openChefUpgrade)
        .Method("UpdateShow", &UnlockSort::UpdateShow)
        .Method("雇用一个Craft", &UnlockSort::雇用一个Craft)
        .Method("解锁二号厨师位", &UnlockSort::解锁二号厨师位)
        .Order(-60);

    // Paid station pads rebuild and register their stations on first activation, which
    // must come before the table manager's first check (it keeps the default order 0).
    registry.Add<UnlockManager>("UnlockManager")
        .Field("厨师升级代码", &UnlockManager::厨师升级代码)
        .Field("切菜位", &UnlockManager::切菜位)
        .Field("餐桌解锁", &UnlockManager::餐桌解锁)
        .Field("菜架解锁", &UnlockManager::菜架解锁)
        .Field("电梯", &UnlockManager::电梯)
        .Field("typeNeeds", &UnlockManager::typeNeeds)
        .Field("typeOuts", &UnlockManager::typeOuts)
        .Field("解锁菜架花费", &UnlockManager::解锁菜架花费)
        .Field("cookType", &UnlockManager::cookType)
        .Field("默认食材数量", &UnlockManager::默认食材数量)
        .Field("savestr", &UnlockManager::savestr)
        .Field("needVale", &UnlockManager::needVale)
        .Field("解锁次数", &UnlockManager::解锁次数)
        .Field("unlockEfx", &UnlockManager::unlockEfx)
        .Field("petroom", &UnlockManager::petroom)
        .Field("unlockuiPrefab", &UnlockManager::unlockuiPrefab)
        .Field("unSpeed", &UnlockManager::unSpeed)
        .Field("station", &UnlockManager::station)
        .Method("UpdateGroundText", &UnlockManager::UpdateGroundText)
        .Method("ShakeCashAnim", &UnlockManager::ShakeCashAnim)
        .Order(-50);

    // UnlockManager creates this label from a template and writes to textMesh, fill and cashObj
    // directly. It checks each for null, so a label with one of them unset loses just that part of
    // the display.
    registry.Add<UnlockUI>("UnlockUI")
        .Field("cashObj", &UnlockUI::cashObj)
        .Field("textMesh", &UnlockUI::textMesh)
        .Field("fill", &UnlockUI::fill)
        .Field("loww", &UnlockUI::loww);

    registry.Add<Upgrade>("Upgrade").Field("类型选择", &Upgrade::类型选择);

    // Takes the level's SaveManager on creation, so it comes after the SaveManager (order -100).
    registry.Add<UpgradeUI>("UpgradeUI")
        .Field("eventStr", &UpgradeUI::eventStr)
        .Field("curHaveText", &UpgradeUI::curHaveText)
        .Field("needMoneyText", &UpgradeUI::needMoneyText)
        .Field("标题", &UpgradeUI::标题)
        .Method("刷新面板", &UpgradeUI::刷新面板)
        .Method("刷新雇用面板", &UpgradeUI::刷新雇用面板)
        .Order(10);
    // The click handlers receive an int from the button, so they go to UIButton's own table
    // instead of the Method list above. Buttons find them by these exact strings.
    engine::UIButton::RegisterIntHandler("OnClick", &UpgradeUI::OnClick);
    engine::UIButton::RegisterIntHandler("OnClickGuren", &UpgradeUI::OnClickGuren);

    // Tip keeps the default order 0, so its Awake registers it with the level after the sequence
    // and the pads have had their turn.
    registry.Add<Tip>("Tip").Field("text", &Tip::text).Field("tipobj", &Tip::tipobj);
}

}  // namespace game
