/*
 * Binds string names to member pointers in the engine's global component registry, so that scene
 * data can fill fields and timers, buttons and animation events can call methods by name.
 * Everything happens in one function that does its work on the first call only. The strings are a
 * contract with scene files and with code that calls by name, so renaming a C++ member is harmless
 * while renaming its string is not.
 */
#include "game/player/PlayerRegistration.h"

#include <glm/vec2.hpp>

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/EventBinding.h"
#include "engine/ui/UIImage.h"
#include "game/core/OptionManager.h"
#include "game/player/Drop.h"
#include "game/player/FoodBox.h"
#include "game/player/Money.h"
#include "game/player/PickManager.h"
#include "game/player/PlayerController.h"

namespace game {

void RegisterPlayerComponents() {
    // Set before the registrations, this flag makes a repeated call return without adding the same
    // names again.
    static bool done = false;
    if (done) return;
    done = true;
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();

    // PlayerController::Awake starts its timers with the strings "SavePlayerPos" and "刷新数据", so
    // these two entries must keep those names. The references Awake fetches for itself are not
    // listed. Move takes an argument and is therefore registered separately below.
    registry.Add<PlayerController>("PlayerController")
        .Field("speed", &PlayerController::speed)
        .Field("efxpos", &PlayerController::efxpos)
        .Field("runEfx", &PlayerController::runEfx)
        .Field("fraze", &PlayerController::fraze)
        .Method("StopMove", &PlayerController::StopMove)
        .Method("Fraze", &PlayerController::Fraze)
        .Method("StopByFraze", &PlayerController::StopByFraze)
        .Method("ShowRunEfx", &PlayerController::ShowRunEfx)
        .Method("SavePlayerPos", &PlayerController::SavePlayerPos)
        .Method("刷新数据", &PlayerController::刷新数据);
    // The joystick reports its deflection through Move.
    engine::ArgumentHandlers<glm::vec2>::Register("Move", &PlayerController::Move);

    // The flags PlayerController shares with this class, hold and move, are run-time state and
    // have no entry here. A new designer field needs its own line before scene data can reach it.
    registry.Add<PickManager>("PickManager")
        .Field("钱背着", &PickManager::钱背着)
        .Field("最多拿", &PickManager::最多拿)
        .Field("gao", &PickManager::gao)
        .Field("fillSpeed", &PickManager::fillSpeed)
        .Field("间隔", &PickManager::间隔)
        .Field("间隔大", &PickManager::间隔大)
        .Field("backpos", &PickManager::backpos)
        .Field("holdpos", &PickManager::holdpos)
        .Field("righthand", &PickManager::righthand)
        .Field("maxShow", &PickManager::maxShow)
        .Field("droppop", &PickManager::droppop)
        .Field("hengxiang", &PickManager::hengxiang)
        .Field("hrPanel", &PickManager::hrPanel)
        .Field("moneyPrefab", &PickManager::moneyPrefab)
        .Field("kniefObj", &PickManager::kniefObj)
        .Field("ganminzhang", &PickManager::ganminzhang)
        .Field("xuni", &PickManager::xuni)
        .Field("optionManager", &PickManager::optionManager)
        .Method("LoadBack", &PickManager::LoadBack)
        .Method("CanPickWait", &PickManager::CanPickWait)
        .Method("UpdateHeight", &PickManager::UpdateHeight)
        .Method("SpawnToBack", &PickManager::SpawnToBack)
        .Method("StopWorkByNoFood", &PickManager::StopWorkByNoFood)
        .Method("AnimHaptic", &PickManager::AnimHaptic);

    registry.Add<FoodBox>("FoodBox")
        // Scene files keep "type" for the component's own type, so FoodBox::type is "boxType" there.
        .Field("boxType", &FoodBox::type)
        .Field("gaizi", &FoodBox::gaizi)
        .Field("foodobj", &FoodBox::foodobj)
        .Field("put", &FoodBox::put);

    registry.Add<Money>("Money")
        .Field("canadd", &Money::canadd)
        .Field("col", &Money::col)
        .Field("rig", &Money::rig)
        .Method("Stop", &Money::Stop);

    // No component in this function sets an order, so they all keep the default 0 and come after
    // the pads, which RegisterProgressionComponents places at -50.
    registry.Add<Drop>("Drop")
        .Field("coll", &Drop::coll)
        .Method("Settag", &Drop::Settag)
        .Method("WaitDes", &Drop::WaitDes);

}

}  // namespace game
