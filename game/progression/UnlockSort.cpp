/*
 * Switches a level's purchase pads on and off from two stored counters and reopens the systems
 * bought earlier. Awake seeds the counters and runs UpdateShow, which brings them into range and
 * then applies the visibility rules; 解锁二号厨师位 advances the chef counter and shares the chef rule
 * through ShowChefSlots. The four system methods all pass through OpenSystem, which restores or
 * records a per-level flag. Hiring questions go to Level with the list of registered stations.
 */
#include "game/progression/UnlockSort.h"

#include "engine/scene/Scene.h"
#include "game/core/GameServices.h"
#include "game/core/SaveKeys.h"
#include "game/core/Level.h"

namespace game {

namespace {
constexpr std::string_view kCutSort = keys::kCuttingPadsPaid;
constexpr std::string_view kMakeSort = keys::kChefPadsOffered;
constexpr std::string_view kHiring = keys::kHiringSystem;
constexpr std::string_view kPlayerUpgrade = keys::kPlayerUpgradeSystem;
constexpr std::string_view kChefUpgrade = keys::kChefUpgradeSystem;
constexpr std::string_view kStairs = keys::kStairsSystem;

std::vector<engine::GameObject*> Live(std::initializer_list<const engine::Ref<engine::GameObject>*> refs) {
    std::vector<engine::GameObject*> out;
    for (const auto* r : refs)
        if (engine::GameObject* o = r->Get()) out.push_back(o);
    return out;
}
}  // namespace

void UnlockSort::Awake() {
    Level::Of(*this).Register(*this);
    // Only the cutting counter is tested, and both are reset together; this must come before
    // UpdateShow, which reads them.
    if (!Prefs(*this).HasKey(kCutSort)) {
        StoreInt(kCutSort, 0);
        StoreInt(kMakeSort, 0);
    }
    UpdateShow();
}

void UnlockSort::Start() {
    开放雇人系统(true);
    开放玩家升级系统(true);
    开放楼梯(true);
    // By then the paid pads have rebuilt their stations and registered their zones.
    Invoke("openChefUpgrade", kChefUpgradeDelay);
}

void UnlockSort::openChefUpgrade() { 开放厨师升级系统(true); }

// --- which pads are offered ----------------------------------------------------------------------

void UnlockSort::UpdateShow() {
    const int cuts = static_cast<int>(切菜位.size());
    for (const auto& pad : 切菜位) SetActive(pad, false);
    // With 4 cutting pads a stored 4 is written back as 3. Without this the range test below would
    // fail and no cutting pad would be shown. The counter is read again afterwards because it may
    // have changed.
    if (StoredInt(kCutSort) >= cuts) StoreInt(kCutSort, cuts - 1);
    const int cutsort = StoredInt(kCutSort);
    // With cutsort 2 and makesort 0, pads 0 and 2 come on while pad 1 waits for makesort 1.
    if (cutsort < cuts)
        for (int i = 0; i <= cutsort; ++i)
            if (i == 0 || i >= 2 || StoredInt(kMakeSort) >= 1) SetActive(切菜位[static_cast<std::size_t>(i)], true);

    for (const auto& pad : 大厨位) SetActive(pad, false);
    const int chefs = static_cast<int>(大厨位.size());
    if (StoredInt(kMakeSort) >= chefs) StoreInt(kMakeSort, chefs - 1);
    const int makesort = StoredInt(kMakeSort);
    if (makesort < chefs) ShowChefSlots(makesort, cutsort);
}

void UnlockSort::解锁二号厨师位() {
    const int chefs = static_cast<int>(大厨位.size());
    const int makesort = StoredInt(kMakeSort);
    if (makesort >= chefs) return;
    // With 3 chef pads, a makesort of 2 is stored as 3 while the shown range still ends at pad 2;
    // a further call returns early until UpdateShow brings the counter back to 2.
    StoreInt(kMakeSort, makesort + 1);
    ShowChefSlots(std::min(makesort + 1, chefs - 1), StoredInt(kCutSort));
}

void UnlockSort::ShowChefSlots(int makesort, int cutsort) {
    const bool noCuttingSlots = 切菜位.empty();
    for (int i = 0; i <= makesort && i < static_cast<int>(大厨位.size()); ++i)
        if (i == 0 || i >= 2 || noCuttingSlots || cutsort >= 1) SetActive(大厨位[static_cast<std::size_t>(i)], true);
}

void UnlockSort::SetActive(const engine::Ref<engine::GameObject>& pad, bool on) {
    if (engine::GameObject* o = pad.Get()) o->SetActive(on);
}

// --- the four systems ----------------------------------------------------------------------------------

void UnlockSort::OpenSystem(std::string_view system, const std::vector<engine::GameObject*>& objects, bool init) {
    const std::string key = LevelKey(system);
    // A restore with any flag other than 1 leaves the objects as they are and writes nothing.
    if (init && StoredInt(key) != 1) return;
    // Pointers are not checked here, so callers must drop empty references first, as Live and
    // 开放厨师升级系统 do.
    for (engine::GameObject* o : objects) o->SetActive(true);
    if (!init) StoreInt(key, 1);
}

void UnlockSort::开放雇人系统(bool init) { OpenSystem(kHiring, Live({&雇人系统}), init); }
void UnlockSort::开放玩家升级系统(bool init) { OpenSystem(kPlayerUpgrade, Live({&玩家升级系统}), init); }
void UnlockSort::开放楼梯(bool init) { OpenSystem(kStairs, Live({&楼梯}), init); }

void UnlockSort::开放厨师升级系统(bool init) {
    std::vector<engine::GameObject*> zones;
    for (const auto& z : 厨师升级系统)
        if (engine::GameObject* o = z.Get()) zones.push_back(o);
    OpenSystem(kChefUpgrade, zones, init);
}

// --- hiring -----------------------------------------------------------------------------------------------

int UnlockSort::已有厨师总数() const { return Level::StationsWithWorker(当前已经解锁的大厨位); }

std::string UnlockSort::获取当前关卡内雇用数据(int type) const {
    (void)type;
    return std::to_string(已有厨师总数()) + "/" + std::to_string(Level::LiveStations(当前已经解锁的大厨位));
}

bool UnlockSort::大厨空位() const { return Level::StationWithoutWorker(当前已经解锁的大厨位); }

void UnlockSort::雇用一个Craft() { Level::HireAtEach(当前已经解锁的大厨位); }

// --- store ----------------------------------------------------------------------------------------------------

int UnlockSort::StoredInt(std::string_view key) const { return Prefs(*this).GetInt(key); }
void UnlockSort::StoreInt(std::string_view key, int value) { Prefs(*this).SetInt(key, value); }
std::string UnlockSort::LevelKey(std::string_view system) const {
    return keys::SystemOpen(system, StoredInt(keys::kLevel));
}

}  // namespace game
