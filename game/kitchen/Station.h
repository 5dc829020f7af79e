#pragma once
// A kitchen work place: a row of input shelves, a cutting board, an output
// shelf and at most one hired worker.
//
// Cooking. Whoever works the station (the player standing at it, its worker,
// or both, their rates adding up) makes it gather the top item of every input
// shelf onto the board, from the last shelf to the first, 0.15 s apart; the
// progress then grows while somebody works until it reaches `allProgress`,
// when the ingredients are replaced by one product. A cutting station
// (`输出产品可以被捡起`) stacks the product on its output shelf; an assembling
// station hands the dish over the output shelf to the conveyor area.
//
// Setup. Stations are not in the scene: their paid pad creates them on every
// level load and calls Init, which rebuilds the shelves, counts, product stage
// and worker from the store (keys below, S = savestr):
//   "haveCraft" + S       1 once a worker is hired
//   S + "need" + i        items on input shelf i
//   S + "out" + k         items on the output shelf while the product is k
//   "currUnlockIdx_" + S  highest unlocked input shelf (= current product)
// Assembling stations sell further shelves on a pad beside the last one and
// poll their chef's upgrade values every 0.1 s; every station shows its
// chef-upgrade zone's arrow while the player is near (polled every 0.05 s).
//
// A cutting station whose output shelf is full cannot work: the product that
// is ready waits on the board until the player takes one off the shelf.

#include <cstdint>
#include <glm/vec3.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/time/Routine.h"
#include "game/core/Items.h"
#include "game/core/UpgradeStat.h"

namespace engine {
class Template;
}  // namespace engine

namespace game {

class Waiting;
class StationLink;
class GameManager;
class PickManager;
class CraftAI;
class UnlockManager;
class UpgradeUI;

class Station : public engine::Component {
public:
    // --- fields, in the game's order ---------------------------------------------
    /// Save-key prefix of this station; setup.
    std::string savestr = "station1";
    /// Chef index: selects this station's chef upgrade values; setup.
    std::int32_t indexx = 0;
    /// Ingredients, one per input shelf, in shelf order; setup.
    std::vector<ItemKind> needItems;
    /// Products, one per unlock stage; setup.
    std::vector<ItemKind> outItems;
    /// Names of needItems, for the view and the state dump; setup.
    std::vector<std::string> typeNeed;
    /// Names of outItems, for the view and the state dump; setup.
    std::vector<std::string> typeOut;
    /// Cook-type name handed over at setup; not used further.
    std::string cookType;
    /// Price of unlocking each input shelf, by shelf index; setup.
    std::vector<std::int32_t> needMoneys;
    /// Capacity of each input shelf, items; assembling stations follow "厨师堆叠高度".
    std::int32_t 输入限制 = 50;
    /// Capacity of the output shelf, items; template.
    std::int32_t 输出限制 = 50;
    /// Items put on the highest unlocked input shelf when the store has no count for it; setup.
    std::int32_t defultCount = 0;
    /// Index of the highest unlocked input shelf and of the current product; setup.
    std::int32_t 当前解锁idx = 0;
    /// Station kind: true for cutting stations (products are picked up); template.
    bool 输出产品可以被捡起 = true;
    /// The worker is working this frame (see SetWorkerWorking).
    bool craftWork = false;
    /// Parent of the input shelves; template.
    engine::Ref<engine::GameObject> 输入架子位置;
    /// Parent of the output shelf; template.
    engine::Ref<engine::GameObject> 输出架子位置;
    /// Where ingredients gather and the product is made; template.
    engine::Ref<engine::GameObject> 案板位置;
    /// Work done on the current product, progress units.
    float curCookProgress = 0.0f;
    /// Work needed for one product, progress units.
    float allProgress = 10.0f;
    /// Ingredients are on the board; progress may grow.
    bool 备菜完成 = false;
    /// The gathering routine is running (input shelves must not be filled meanwhile).
    bool putfood = false;
    /// The player is working the station: the one record of it (the carry stack's
    /// PickManager::InDrop asks it).
    bool inRange = false;
    /// The station has a worker.
    bool haveCooker = false;
    /// Template of the shelf-unlock pad; template.
    const engine::Template* unlockMgr = nullptr;
    /// Template of a shelf; template.
    const engine::Template* 菜架子 = nullptr;
    /// The station's own knife prop, hidden while somebody works; template.
    engine::Ref<engine::GameObject> 刀;
    /// Template of the cutting splash effect; template.
    const engine::Template* 溅射粒子efx = nullptr;
    /// Where the worker stands; template.
    engine::Ref<engine::GameObject> workpos;
    /// The progress-ring instance under the UI root; setup.
    engine::Ref<engine::GameObject> infoUI;
    /// The gathered ingredients on the board (the pile rides on shelf 0's item).
    engine::Ref<engine::GameObject> 当前准备食物;
    /// The progress ring's component.
    engine::Ref<Waiting> waiting;
    /// Input shelves, index 0 first.
    std::vector<engine::Ref<StationLink>> needStations;
    /// Holds the single output shelf.
    std::vector<engine::Ref<StationLink>> outStation;
    /// The game manager; setup.
    engine::Ref<GameManager> gameManager;
    /// The player's carry component, remembered from the last time the player worked here.
    engine::Ref<PickManager> pickManager;
    /// The worker, if any.
    engine::Ref<CraftAI> craftAI;
    /// Worker template; template.
    const engine::Template* craft = nullptr;
    /// The object tagged "Player"; setup.
    engine::Ref<engine::GameObject> player;
    /// The output shelf.
    engine::Ref<StationLink> outStationLink;
    /// The current shelf-unlock pad, if one is offered.
    engine::Ref<UnlockManager> unlockManager;
    /// The worker's work rate at an assembling station, progress units per second
    /// (the chef's "厨师做菜速度", refreshed every 0.1 s).
    float 厨师制作查询速度 = 0.0f;
    /// Portion count of each product, 1-based; refreshed for assembling stations
    /// ("厨师产出数量"), template value for cutting stations.
    std::int32_t 厨师制作品质 = 0;
    /// The station's chef-upgrade zone; its first child is the arrow; template.
    engine::Ref<engine::GameObject> 升级系统obj;
    /// Warning shown while the worker has nothing to do; template.
    engine::Ref<engine::GameObject> 无食材感叹号;
    /// The worker's upgrades are all bought.
    bool maxLevel = false;
    /// The chef-upgrade panel; set by the upgrade zone (may be unset for a while).
    engine::Ref<UpgradeUI> upgradeUI;

    // --- cooking cycle ---------------------------------------------------------------
    /// True while ingredients are on the board, or when every input shelf holds an item
    /// (no input shelves: true); false while a cutting station's output shelf is full.
    bool CanWork() const;
    /// May the player work here: the worker is fully upgraded, or there is no worker.
    bool SelfWork() const { return maxLevel || !haveCooker; }
    /// The player starts (true) or stops (false) working here; may start a gathering.
    void InWorking(bool worknow, PickManager* pm);
    /// The worker is at its post and working (true) or away (false) this frame.
    void SetWorkerWorking(bool working) { craftWork = working; }
    /// The worker starts (true) or stops (false) working; may start a gathering.
    void CraftGoToWork(bool worknow);
    /// A chop (animation event): squashes the food on the board and plays the splash,
    /// muted when `AI` (the worker's chop).
    void ShakeFoodByCutting(bool AI);
    /// putfood.
    bool Putting() const { return putfood; }
    /// haveCooker.
    bool 有厨师() const { return haveCooker; }
    /// The gathering routine (runs 0.15 s per input shelf).
    engine::Routine CookOneFood();
    /// Progress, completion and the warning mark.
    void Update() override;
    /// The station variant of the throw arc (world space, 2.5 high, 0.2 s by its callers);
    /// with `p`, the item becomes p's child at local (0, 0.2, 0) on landing.
    void ThrowAnim(engine::GameObject& food, const glm::vec3& target, float time, engine::GameObject* p);

    // --- setup, unlock and save --------------------------------------------------------
    /// Builds the station from the store: shelves, counts, product stage, worker, timers.
    void Init(std::int32_t index, std::string_view savestr, const std::vector<ItemKind>& needs,
              const std::vector<ItemKind>& outs, std::string_view cooktype, std::int32_t 默认有几个,
              std::int32_t 当前解锁idx, const std::vector<std::int32_t>& needmoys);
    /// init: input shelves 0..curCountIndex and the output shelf; otherwise input shelf
    /// curCountIndex only, and the output shelf switches to product curCountIndex.
    void InitAllNeedAndOut(std::int32_t curCountIndex, bool init);
    /// Hires the worker: walks in from the spawn point, or (init: restoring a hire) starts at its post.
    void SpawnWorker(bool init);
    /// Offers the next input shelf on an unlock pad where it will stand (none after the last).
    void 刷新当前可解锁菜架();
    /// Hires a worker unless the station has one, and stores the hire.
    void 刷新雇用厨师();
    /// Chef values of this station's chef index: shelf capacity, work rate, portions.
    void 刷新厨师数据();
    /// The shelf pad was paid: next shelf, next product, next pad; opens hiring, maybe the stairs.
    void 当解锁菜架时保存();
    /// Whether every chef upgrade of this station's index is bought (no panel yet: false).
    bool 厨师满级();
    /// Pops the chef-upgrade arrow up within 6.5 of the player, shrinks it away otherwise.
    void 更新升级箭头显示隐藏();
    /// Hides the arrow (after its shrink).
    void HIdeUP();

    /// Store keys of this station.
    std::string NeedKey(std::int32_t i) const;
    std::string OutKey(std::int32_t k) const;
    std::string HaveCraftKey() const;
    std::string UnlockIndexKey() const;

    /// Spacing of the input shelves along the rack, local units.
    static constexpr float kShelfSpacing = 1.35f;
    /// Seconds between two items leaving their shelves in a gathering.
    static constexpr double kGatherGap = 0.15;
    /// Flight time of an item in a gathering, seconds.
    static constexpr float kGatherFlight = 0.2f;
    /// Walking speed of every worker, units per second.
    static constexpr float kWorkerSpeed = 3.4f;
    /// Distance within which the chef-upgrade arrow shows, world units.
    static constexpr float kArrowReach = 6.5f;

private:
    bool IsCutting() const { return 输出产品可以被捡起; }
    bool OutputBlocked() const;
    void AddInputShelf(std::int32_t i);
    void InitOutputShelf(std::int32_t k);
    StationLink* MakeShelf(engine::GameObject& parent, const glm::vec3& localPosition);
    void CompleteProduct();
    void ReleasePlayer();
    void ShowKnife(bool show);
    const ItemKind* KindAt(const std::vector<ItemKind>& kinds, std::int32_t index, const char* what) const;
    void Report(const std::string& message) const;
    int StoredInt(const std::string& key) const;
    void StoreInt(const std::string& key, int value);

    // Calls into other subsystems, one place each.
    void FindGameManager();
    engine::Transform* UIRoot() const;
    engine::Transform* WorkerPool() const;
    engine::Transform* WorkerSpawnPoint() const;
    float CuttingSpeed() const;
    float SushiSpeed() const;
    bool FireEffect() const;
    float ChefValue(UpgradeStat stat) const;
    std::int32_t LargestInputCapacity() const;
    std::int32_t BoundUnlockIndex(std::int32_t stored);
    std::int32_t StoredLevel() const;
    void OfferShelfPad(engine::GameObject& pad, const std::string& padSave, std::int64_t price);
    void OpenHiring();
    void OpenStairs();
    bool PanelSaysChefAtTop() const;

    mutable std::set<std::string, std::less<>> reported;
};

}  // namespace game
