/*
 * Tells the component registry how content can create and fill the core components. Each type gets
 * a text name, and its fields and methods are tied to C++ members under text names of their own.
 * Those strings are part of the content format: changing one breaks the files that use it, while a
 * C++ member can be renamed freely as long as its string stays.
 */
#include "game/core/CoreRegistration.h"

#include "engine/camera/CameraOffset.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UIImage.h"
#include "game/core/Food.h"
#include "game/core/FoodValue.h"
#include "game/core/Item.h"
#include "game/core/SaveManager.h"
#include "game/core/ThingsLink.h"
#include "game/core/Level.h"
#include "game/core/Waiting.h"

namespace game {

// The SaveManager and FoodValue field names given here are used again as plain text in
// RegisterContentRanges, so a rename has to be made in both places.
void RegisterCoreComponents() {
    static bool done = false;
    // A second call must not add the same types again.
    if (done) return;
    done = true;
    auto& registry = engine::ComponentRegistry::Global();

    registry.Add<Waiting>("Waiting")
        .Field("target", &Waiting::target)
        .Field("fires", &Waiting::fires)
        .Field("fillImg", &Waiting::fillImg)
        .Method("Pause", &Waiting::Pause)
        .Method("GoOn", &Waiting::GoOn);


    // Created before the upgrade panels, which take it from the level on creation.
    registry.Add<SaveManager>("SaveManager")
        .Field("玩家堆叠", &SaveManager::玩家堆叠)
        .Field("玩家堆叠cost", &SaveManager::玩家堆叠cost)
        .Field("玩家速度", &SaveManager::玩家速度)
        .Field("玩家速度cost", &SaveManager::玩家速度cost)
        .Field("传送带速度", &SaveManager::传送带速度)
        .Field("传送带速度cost", &SaveManager::传送带速度cost)
        .Field("厨师堆叠高度", &SaveManager::厨师堆叠高度)
        .Field("厨师堆叠高度cost", &SaveManager::厨师堆叠高度cost)
        .Field("厨师做菜速度", &SaveManager::厨师做菜速度)
        .Field("厨师做菜速度cost", &SaveManager::厨师做菜速度cost)
        .Field("厨师产出数量", &SaveManager::厨师产出数量)
        .Field("厨师产出数量cost", &SaveManager::厨师产出数量cost)
        .Field("雇用厨师cost", &SaveManager::雇用厨师cost)
        .Field("雇用切菜工cost", &SaveManager::雇用切菜工cost)
        .Field("foodBoxes", &SaveManager::foodBoxes)
        .Field("st", &SaveManager::st)
        .Field("cashbase1", &SaveManager::cashbase1)
        .Field("cashbase2", &SaveManager::cashbase2)
        .Field("cashbase3", &SaveManager::cashbase3)
        .Method("GetAllStuff", &SaveManager::GetAllStuff)
        .Method("SaveThings", &SaveManager::SaveThings)
        .Method("SetHelperNum", &SaveManager::SetHelperNum)
        .Method("SetHelperSpeed", &SaveManager::SetHelperSpeed)
        .Method("SetHelperCarry", &SaveManager::SetHelperCarry)
        .Method("HR_点击雇佣", &SaveManager::HR_点击雇佣)
        .Method("HR_点击升级速度", &SaveManager::HR_点击升级速度)
        .Method("HR_点击升级搬运", &SaveManager::HR_点击升级搬运)
        .Method("UpdateMoneyText", &SaveManager::UpdateMoneyText)
        .Order(-100);

    // Only references and data are bound, with no methods, so content can fill this type but has
    // nothing to call on it by name.
    registry.Add<ThingsLink>("ThingsLink")
        .Field("offsets", &ThingsLink::offsets)
        .Field("camFollow", &ThingsLink::camFollow)
        .Field("pickManager", &ThingsLink::pickManager)
        .Field("efxx", &ThingsLink::efxx)
        .Field("玩家升级面板", &ThingsLink::玩家升级面板)
        .Field("厨师升级面板", &ThingsLink::厨师升级面板)
        .Field("雇用面板", &ThingsLink::雇用面板);

    // Scene files keep "type" for the component's own type, so Item::type is "itemType" there.
    registry.Add<Item>("Item")
        .Field("used", &Item::used)
        .Field("大间隔", &Item::大间隔)
        .Field("itemType", &Item::type);

    // With no fields to set, the type name alone marks an object as food.
    registry.Add<Food>("Food");

    // "level" is the 0-based index, while Load takes a 1-based one: 2 in a template selects the
    // third price, as Load(3) would. Setting the field does not switch the visible variant; Load
    // does that.
    registry.Add<FoodValue>("FoodValue")
        .Field("各个级别价格", &FoodValue::各个级别价格)
        .Field("level", &FoodValue::level)
        .Field("count", &FoodValue::count);
}

}  // namespace game
