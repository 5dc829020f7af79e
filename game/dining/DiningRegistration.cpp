/*
 * Registers the dining components with the global registry, giving the names under which level
 * data can set their fields and scheduled calls can find their methods. The strings are the link
 * between data and code, so renaming a member in C++ changes nothing for a level as long as its
 * string stays. The work is done once, on the first call.
 */
#include "game/dining/DiningRegistration.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UIImage.h"
#include "game/core/Level.h"
#include "game/dining/CustomerAI.h"
#include "game/dining/CustomerManager.h"
#include "game/dining/LinkDesk.h"
#include "game/dining/MoreCheck.h"
#include "game/dining/RandomFace.h"
#include "game/dining/TableManager.h"

namespace game {

void RegisterDiningComponents() {
    // Later calls return here, so no type is added twice.
    static bool done = false;
    if (done) return;
    done = true;
    auto& registry = engine::ComponentRegistry::Global();

    registry.Add<LinkDesk>("LinkDesk")
        .Field("freeTable", &LinkDesk::freeTable)
        .Field("小桌板", &LinkDesk::小桌板)
        .Field("freeSign", &LinkDesk::freeSign)
        .Field("niceEfx", &LinkDesk::niceEfx)
        .Field("地毯", &LinkDesk::地毯)
        .Field("桌面点位", &LinkDesk::桌面点位)
        .Field("面向位置", &LinkDesk::面向位置)
        .Field("unlockManager", &LinkDesk::unlockManager)
        .Field("顾客站位", &LinkDesk::顾客站位)
        .Method("SetCleanOk", &LinkDesk::SetCleanOk)
        .Method("CheckIfFree", &LinkDesk::CheckIfFree)
        .Method("MoneyAllCollected", &LinkDesk::MoneyAllCollected);

    // Its first check needs the chef stations that paid pads rebuild on their
    // first activation, so it starts after them.
    registry.Add<TableManager>("TableManager")
        .Field("默认餐桌数", &TableManager::默认餐桌数)
        .Field("本关全部餐桌", &TableManager::本关全部餐桌)
        .Field("解锁花费", &TableManager::解锁花费)
        .Order(100);

    // The lists of tables and facing positions are left out because they fill up while the game
    // runs. The refresh method has to be registered, since Awake starts its timer by this name. A
    // spawn interval set here holds only until that timer first finds an open table.
    registry.Add<CustomerManager>("CustomerManager")
        .Field("开启顾客", &CustomerManager::开启顾客)
        .Field("场内最多顾客上限", &CustomerManager::场内最多顾客上限)
        .Field("顾客生成时距离", &CustomerManager::顾客生成时距离)
        .Field("生成顾客间隔", &CustomerManager::生成顾客间隔)
        .Field("最多等待时间", &CustomerManager::最多等待时间)
        .Field("时间间隔", &CustomerManager::时间间隔)
        .Method("刷新顾客来时间间隔", &CustomerManager::刷新顾客来时间间隔)
        .Method("SetCanSpawn", &CustomerManager::SetCanSpawn)
        .Method("SpawnOnePeople", &CustomerManager::SpawnOnePeople);

    registry.Add<MoreCheck>("MoreCheck").Field("customerManager", &MoreCheck::customerManager);

    // Only the two templates come from data; speed, patience and table arrive through Init. Both
    // may be left null: without cashPrefab no bills appear, without facePrefab there is no emote.
    // Init schedules SetOk by this name.
    registry.Add<CustomerAI>("CustomerAI")
        .Field("cashPrefab", &CustomerAI::cashPrefab)
        .Field("facePrefab", &CustomerAI::facePrefab)
        .Method("SetOk", &CustomerAI::SetOk)
        .Method("Errorback", &CustomerAI::Errorback);

    registry.Add<RandomFace>("RandomFace")
        .Field("faceImg", &RandomFace::faceImg)
        .Field("happysp", &RandomFace::happysp)
        .Field("wantsp", &RandomFace::wantsp)
        .Field("sadsp", &RandomFace::sadsp)
        .Field("engrysp", &RandomFace::engrysp)
        .Field("child", &RandomFace::child)
        .Method("Hide", &RandomFace::Hide);
}

}  // namespace game
