#pragma once
// What the player may buy next on this level. The level lists its cutting
// pads (切菜位) and chef pads (大厨位) in the order they are offered; the
// counters "cutsort" (cutting pads paid) and "makesort" (highest chef pad
// offered) decide which of them are switched on:
//
//   pad                 visible when (c = "cutsort", m = "makesort")
//   cutting slot 0      always, until paid
//   cutting slot 1      c >= 1 and m >= 1
//   cutting slot i >= 2 c >= i
//   chef slot 0         always, until paid
//   chef slot 1         m >= 1 and (c >= 1 or the level has no cutting slots)
//   chef slot i >= 2    m >= i
//
// Paid pads are destroyed but stay in the lists; every pass skips them.
// Paid chef pads register their station here (当前已经解锁的大厨位, whose
// size the table manager reads) and its chef-upgrade zone (厨师升级系统).
//
// Four systems open once and stay open for the level, each remembered under
// its key + Level: the hiring system (first shelf bought), the chef-upgrade
// zones (first hire), the player-upgrade system (first chef upgrade) and the
// stairs (last shelf of the qualifying station). On a load they open again at
// first activation; the chef-upgrade zones 0.2 s later (openChefUpgrade), once
// the paid pads have rebuilt and registered their stations.

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace game {

class Station;

class UnlockSort : public engine::Component {
public:
    /// Cutting-station pads in the order they are offered. Level data.
    std::vector<engine::Ref<engine::GameObject>> 切菜位;
    /// Chef-station pads in the order they are offered. Level data.
    std::vector<engine::Ref<engine::GameObject>> 大厨位;
    /// Unlocked chef (assembling) stations, registered by their pads at run time.
    std::vector<engine::Ref<Station>> 当前已经解锁的大厨位;
    /// The hiring system. Level data.
    engine::Ref<engine::GameObject> 雇人系统;
    /// The player-upgrade system. Level data.
    engine::Ref<engine::GameObject> 玩家升级系统;
    /// The stairs to the next floor. Level data.
    engine::Ref<engine::GameObject> 楼梯;
    /// Chef-upgrade zones of the registered stations, filled at run time.
    std::vector<engine::Ref<engine::GameObject>> 厨师升级系统;

    /// Seconds after first activation at which the chef-upgrade zones open.
    static constexpr double kChefUpgradeDelay = 0.2;

    /// On creation: registers with the level; "cutsort" and "makesort" = 0 when "cutsort" is missing; UpdateShow.
    void Awake() override;
    /// On first activation: the systems opened before (init), openChefUpgrade in 0.2 s.
    void Start() override;

    /// Scheduled call: 开放厨师升级系统(true).
    void openChefUpgrade();
    /// Switches the slot pads on and off by the table above (clamping the counters).
    void UpdateShow();
    /// init: on if "雇人系统" + L holds 1; otherwise on, and store 1.
    void 开放雇人系统(bool init);
    /// As 开放雇人系统, key "玩家升级系统" + L.
    void 开放玩家升级系统(bool init);
    /// As 开放雇人系统 for every object of 厨师升级系统, key "厨师升级系统" + L.
    void 开放厨师升级系统(bool init);
    /// As 开放雇人系统, key "楼梯" + L.
    void 开放楼梯(bool init);
    /// Registered stations that have a worker.
    int 已有厨师总数() const;
    /// "hired/registered", e.g. "1/3"; `type` is not used.
    std::string 获取当前关卡内雇用数据(int type) const;
    /// True when some registered station has no worker.
    bool 大厨空位() const;
    /// Every registered station without a worker hires one.
    void 雇用一个Craft();
    /// Offers the next chef slot: "makesort" + 1 (while below the slot count), then
    /// switches on chef slots 0 .. "makesort" by the table's rule.
    void 解锁二号厨师位();

private:
    int StoredInt(std::string_view key) const;
    void StoreInt(std::string_view key, int value);
    std::string LevelKey(std::string_view system) const;
    void OpenSystem(std::string_view system, const std::vector<engine::GameObject*>& objects, bool init);
    void ShowChefSlots(int makesort, int cutsort);
    static void SetActive(const engine::Ref<engine::GameObject>& pad, bool on);
};

}  // namespace game
