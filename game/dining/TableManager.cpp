/*
 * Keeps which tables of a level are open in the preference store and pushes that state to the
 * desks. Awake seeds the keys, then Start runs CheckCurUnlock, which counts the open tables and
 * hands each desk its price, its index and that count. Opening a table writes its key and repeats
 * the same pass, so the desks follow the store.
 */
#include "game/dining/TableManager.h"

#include <cstdio>

#include "game/core/GameServices.h"
#include "game/core/SaveKeys.h"
#include "game/dining/LinkDesk.h"
#include "game/core/Level.h"
#include "game/core/Problems.h"

namespace game {

std::string TableManager::DeskKey(int level, int index) {
    return keys::TableOpen(level, index);
}

void TableManager::Awake() {
    Level& seam = Level::Of(*this);
    seam.Register(*this);
    // A chef station bought during play may be the first: the tables check again.
    seam.Listen(LevelEventKind::PadPaid, *this, [this](const LevelEvent& paid) {
        if (paid.pad == PadKind::Station) CheckCurUnlock(false);
    });
    engine::PreferenceStore& prefs = Prefs(*this);
    if (!prefs.HasKey(keys::kLevel)) prefs.SetInt(keys::kLevel, 1);
    int level = prefs.GetInt(keys::kLevel);
    for (int i = 0; i < static_cast<int>(本关全部餐桌.size()); ++i) {
        std::string key = DeskKey(level, i);
        // A key is written just when it is missing, so tables opened earlier stay open on the next
        // load. With 默认餐桌数 = 1, table 0 gets 1 and the others get 0.
        if (!prefs.HasKey(key)) prefs.SetInt(key, i <= 默认餐桌数 - 1 ? 1 : 0);
    }
}

void TableManager::Start() { CheckCurUnlock(true); }

bool TableManager::IsOpen(int index) const {
    engine::PreferenceStore& prefs = Prefs(*this);
    return prefs.GetInt(DeskKey(prefs.GetInt(keys::kLevel), index)) == 1;
}

void TableManager::CheckCurUnlock(bool init) {
    if (!HasUnlockedChefStation()) return;
    int curHave = 获取当前关卡内全部开放餐桌();
    for (int i = 0; i < static_cast<int>(本关全部餐桌.size()); ++i) {
        LinkDesk* desk = 本关全部餐桌[i].Get();
        if (!desk) continue;
        int price = 0;
        if (i < static_cast<int>(解锁花费.size()))
            price = 解锁花费[i];
        else
            ReportProblem(GetScene().Name() + ": TableManager '" + GetObject().Name() + "': 解锁花费 has no price for table " +
                          std::to_string(i));
        desk->初始化解锁相关(price, i, curHave, *this, init);
    }
}

void TableManager::解锁一个餐桌(int idx, bool init) {
    engine::PreferenceStore& prefs = Prefs(*this);
    prefs.SetInt(DeskKey(prefs.GetInt(keys::kLevel), idx), 1);
    CheckCurUnlock(init);
}

LinkDesk* TableManager::获取最好的餐桌() {
    LinkDesk* best = nullptr;
    // Starting at 0 rules out full tables: a desk must offer at least one place to win. Free
    // places of 2, 3 and 3 pick index 1.
    int bestFree = 0;
    for (int i = 0; i < static_cast<int>(本关全部餐桌.size()); ++i) {
        LinkDesk* desk = 本关全部餐桌[i].Get();
        if (!desk || !IsOpen(i)) continue;
        int free = desk->GetEmptySet();
        if (free > bestFree) {
            best = desk;
            bestFree = free;
        }
    }
    return best;
}

int TableManager::获取当前关卡内全部开放餐桌() {
    // Goes by the stored keys alone, so an index with an empty desk slot still counts if its key
    // holds 1.
    int open = 0;
    for (int i = 0; i < static_cast<int>(本关全部餐桌.size()); ++i)
        if (IsOpen(i)) ++open;
    return open;
}

bool TableManager::HasUnlockedChefStation() const {
    return Level::Of(*this).ChefStationsOpen();
}

}  // namespace game
