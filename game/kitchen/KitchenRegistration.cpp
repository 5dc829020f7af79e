/*
 * Makes the kitchen's component types known to the engine's global registry under text names,
 * together with the fields and methods that are reached by name. One function does it all in a
 * single pass, and a static flag turns later calls into no-ops.
 */
#include "game/kitchen/KitchenRegistration.h"

#include "engine/physics/Collider.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UIImage.h"
#include "game/kitchen/CraftAI.h"
#include "game/kitchen/CuttingBoard.h"
#include "game/kitchen/Need.h"
#include "game/kitchen/Station.h"
#include "game/kitchen/StationLink.h"

namespace game {

void RegisterKitchenComponents() {
    static bool done = false;
    if (done) return;
    // Set before the first Add, so a second call returns without adding a type name twice.
    done = true;
    auto& registry = engine::ComponentRegistry::Global();

    registry.Add<Need>("Need")
        .Field("imgicon", &Need::imgicon)
        .Field("target", &Need::target);

    registry.Add<CuttingBoard>("CuttingBoard");


    registry.Add<StationLink>("StationLink")
        .Field("putpos", &StationLink::putpos)
        .Field("leftrightcolls", &StationLink::leftrightcolls)
        .Field("canbepick", &StationLink::canbepick)
        .Field("spriteRenderer", &StationLink::spriteRenderer);

    // Station schedules 刷新厨师数据, 更新升级箭头显示隐藏 and HIdeUP by these strings, so renaming one means
    // changing both places.
    registry.Add<Station>("Station")
        .Field("savestr", &Station::savestr)
        .Field("输入限制", &Station::输入限制)
        .Field("输出限制", &Station::输出限制)
        .Field("输出产品可以被捡起", &Station::输出产品可以被捡起)
        .Field("输入架子位置", &Station::输入架子位置)
        .Field("输出架子位置", &Station::输出架子位置)
        .Field("案板位置", &Station::案板位置)
        .Field("allProgress", &Station::allProgress)
        .Field("unlockMgr", &Station::unlockMgr)
        .Field("菜架子", &Station::菜架子)
        .Field("刀", &Station::刀)
        .Field("溅射粒子efx", &Station::溅射粒子efx)
        .Field("workpos", &Station::workpos)
        .Field("craft", &Station::craft)
        .Field("厨师制作品质", &Station::厨师制作品质)
        .Field("升级系统obj", &Station::升级系统obj)
        .Field("无食材感叹号", &Station::无食材感叹号)
        .Method("刷新当前可解锁菜架", &Station::刷新当前可解锁菜架)
        .Method("刷新雇用厨师", &Station::刷新雇用厨师)
        .Method("刷新厨师数据", &Station::刷新厨师数据)
        .Method("当解锁菜架时保存", &Station::当解锁菜架时保存)
        .Method("更新升级箭头显示隐藏", &Station::更新升级箭头显示隐藏)
        .Method("HIdeUP", &Station::HIdeUP);

    // SetOk is scheduled under this name by CraftAI::Init. A speed filled in through the field is
    // overwritten in Init by the walking speed the station passes.
    registry.Add<CraftAI>("CraftAI")
        .Field("dao", &CraftAI::dao)
        .Field("ganmianhzang", &CraftAI::ganmianhzang)
        .Field("升级特效", &CraftAI::升级特效)
        .Field("speed", &CraftAI::speed)
        .Method("SetOk", &CraftAI::SetOk)
        .Method("AIBehiever", &CraftAI::AIBehiever)
        .Method("GotoWork", &CraftAI::GotoWork)
        .Method("StopWork", &CraftAI::StopWork)
        .Method("AnimHaptic", &CraftAI::AnimHaptic)
        .Method("显示粒子", &CraftAI::显示粒子);
}

}  // namespace game
