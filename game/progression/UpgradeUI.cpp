/*
 * Drives a panel of purchasable upgrade rows. Init or InitGuYong fixes the chef index and
 * refreshes; each refresh reads costs and steps from the SaveManager and fills curNeed with one
 * price per row. The button handlers charge from curNeed rather than recomputing, so a refresh
 * must come before a click and must follow each purchase. CanRaise is the shared test of whether a
 * step can still rise, used when drawing rows, when buying and when asking whether a chef is
 * maxed. Purchases also tell the level's UnlockSort to open further systems.
 */
#include "game/progression/UpgradeUI.h"

#include <cmath>
#include <iostream>
#include <limits>

#include "engine/tween/Tween.h"
#include "engine/ui/UIText.h"
#include "game/core/GameServices.h"
#include "game/core/SaveKeys.h"
#include "game/core/MultiHaptic.h"
#include "game/core/SaveManager.h"
#include "game/progression/Tip.h"
#include "game/progression/UnlockSort.h"
#include "game/core/Level.h"
#include "game/core/Problems.h"

namespace game {

namespace {

constexpr std::string_view kChefUpgradeCount = keys::kChefUpgradesBought;

// A cost read from the lists, cut toward zero to whole money.
std::int64_t WholeCost(float cost) {
    // NaN and infinity become -1, which the hire rows read as having no price.
    if (!std::isfinite(cost)) return -1;
    constexpr double kMax = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    const double c = std::trunc(static_cast<double>(cost));
    // int64 max has no exact double and rounds up to 2^63, so equality must saturate too: casting
    // 2^63 would overflow.
    if (c >= kMax) return std::numeric_limits<std::int64_t>::max();
    if (c <= -kMax) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(c);
}

}  // namespace

// A raw cost of 500 becomes 20000 for chef 3, 30000 for chef 4 and 40000 for chef 5.
std::int64_t UpgradeUI::PriceFor(std::int64_t c, int chef) {
    switch (chef) {
        case 1: return c * 10;
        case 2: return c * 20;
        case 3: return c * 40;
        case 4: return c * 40 + 10000;
        case 5: return c * 40 + 20000;
        default: return c;
    }
}

void UpgradeUI::Awake() {
    saveManager = Level::Of(*this).Save();
    engine::PreferenceStore& prefs = Prefs(*this);
    // Seeded only when absent, so a count saved earlier survives.
    if (!prefs.HasKey(kChefUpgradeCount)) prefs.SetInt(kChefUpgradeCount, 0);
}

void UpgradeUI::Init(std::string_view title, int chefIndex, CraftAI* craftAI) {
    // With a null craftAI the previously bound chef stays, and ShowChefEffect would use that one.
    if (craftAI) Level::Bind(craft, craftAI);
    if (engine::UIText* t = 标题.Get()) t->text = std::string(title);
    // Must be set before the refresh, which looks up costs and steps by it.
    index = chefIndex;
    刷新面板();
}

void UpgradeUI::InitGuYong(std::string_view title) {
    if (engine::UIText* t = 标题.Get()) t->text = std::string(title);
    index = -1;
    刷新雇用面板();
}

// --- rows ------------------------------------------------------------------------------------------

void UpgradeUI::刷新面板() {
    // Cleared before any early return: OnClick rejects rows beyond curNeed, so a failed refresh
    // leaves no stale price to buy at.
    curNeed.clear();
    SaveManager* store = Store();
    if (!store) return;
    for (std::size_t i = 0; i < eventStr.size(); ++i) {
        // Stops instead of skipping, because curNeed is matched to rows by position and a gap
        // would shift later prices onto the wrong row.
        if (!RowExists(i, "刷新面板")) return;
        const std::int64_t price = PriceFor(WholeCost(store->GetCost(eventStr[i], index)), index);
        const bool atTop = price < 0 || !CanRaise(i, index);
        ShowRow(i, atTop ? -1 : price, atTop ? std::string() : store->GetLevel(eventStr[i], index));
    }
}

void UpgradeUI::刷新雇用面板() {
    curNeed.clear();
    SaveManager* store = Store();
    UnlockSort* sequence = Level::Of(*this).Sequence();
    if (!store) return;
    for (std::size_t i = 0; i < eventStr.size(); ++i) {
        if (!RowExists(i, "刷新雇用面板")) return;
        const std::int64_t price = WholeCost(store->GetCost(eventStr[i], -1));
        const bool atTop = price < 0 || !CanRaise(i, -1);
        // Only a row that can still rise shows the hired count, so a missing UnlockSort matters
        // just here.
        if (!atTop && !sequence) {
            Report("刷新雇用面板: the level has no UnlockSort to count the hired chefs");
            return;
        }
        ShowRow(i, atTop ? -1 : price, atTop ? std::string() : sequence->获取当前关卡内雇用数据(0));
    }
}

// Call once per row, in row order, after RowExists has passed: it appends to curNeed and
// dereferences both texts unchecked.
void UpgradeUI::ShowRow(std::size_t i, std::int64_t price, const std::string& step) {
    engine::UIText& priceText = *needMoneyText[i].Get();
    engine::UIText& stepText = *curHaveText[i].Get();
    engine::Transform* badge = priceText.GetTransform().Parent();
    const bool atTop = price < 0;
    // The 0 for a finished row makes OnClick's money test pass for any balance of 0 or more, so
    // the player is told the level is maxed rather than that money is short.
    curNeed.push_back(atTop ? 0 : price);
    priceText.text = atTop ? std::string(kNoPrice) : SaveManager::NumDispose(price, 1);
    stepText.text = atTop ? std::string(kMaxStep) : step;
    if (badge) badge->GetObject().SetActive(!atTop);
    engine::Tween::LocalMoveY(stepText.GetObject(), atTop ? kStepHeightAtMax : kStepHeight, kStepMoveSeconds);
}

// The caller must keep i within eventStr, since the message reads the stat name. The row is
// reported from 1, matching the button numbers.
bool UpgradeUI::RowExists(std::size_t i, const char* what) const {
    if (i < curHaveText.size() && i < needMoneyText.size() && curHaveText[i] && needMoneyText[i]) return true;
    Report(std::string(what) + ": row " + std::to_string(i + 1) + " (" + eventStr[i] +
           ") has no step or price text; the rest of the panel is left as it was");
    return false;
}

bool UpgradeUI::CanRaise(std::size_t i, int chef) {
    // A cost list longer than its value list would sell a step that SetValue cannot give.
    SaveManager* store = Store();
    if (!store || i >= eventStr.size()) return false;
    const std::vector<float>* values = store->根据str获取集合(eventStr[i]);
    if (!values) return false;
    const int step = Prefs(*this).GetInt(store->StepKey(eventStr[i], chef));
    // The next step needs its own value: with 5 values, step 3 can rise (4 < 5) but step 4 cannot
    // (5 < 5). Negative steps are refused before the unsigned cast, which would turn them huge.
    return step >= 0 && static_cast<std::size_t>(step) + 1 < values->size();
}

// --- buttons -----------------------------------------------------------------------------------------

void UpgradeUI::OnClick(int idx) {
    Haptic(1);
    SaveManager* store = Store();
    if (!store) return;
    // Also catches a click on a panel whose refresh failed, where curNeed is empty or short.
    if (idx < 1 || static_cast<std::size_t>(idx) > curNeed.size()) {
        Report("OnClick(" + std::to_string(idx) + "): the panel has " + std::to_string(curNeed.size()) + " rows");
        return;
    }
    const std::size_t i = static_cast<std::size_t>(idx - 1);
    const std::int64_t money = store->MyMoney();
    // The price dates from the last refresh, so the step is tested again against the store before
    // money is taken.
    if (money >= curNeed[i] && needMoneyText[i]->text != kNoPrice && CanRaise(i, index)) {
        store->UpdateMoney(-curNeed[i]);
        store->SetValue(eventStr[i], index);
        刷新面板();
        // Purchases under the hire index -1 do not count as chef upgrades.
        if (index < 0) return;
        engine::PreferenceStore& prefs = Prefs(*this);
        prefs.SetInt(kChefUpgradeCount, prefs.GetInt(kChefUpgradeCount) + 1);
        // Tested after the increment, so this runs again on later purchases, not just the first.
        if (prefs.GetInt(kChefUpgradeCount) > 0) {
            if (UnlockSort* sequence = Level::Of(*this).Sequence())
                sequence->开放玩家升级系统(false);
            else
                Report("OnClick: the level has no UnlockSort to open the player upgrades");
        }
        ShowChefEffect();
    } else {
        ShowTip(money < curNeed[i] ? kNoMoney : kMaxLevel);
    }
}

void UpgradeUI::OnClickGuren(int idx) {
    SaveManager* store = Store();
    UnlockSort* sequence = Level::Of(*this).Sequence();
    if (!store) return;
    if (!sequence) {
        Report("OnClickGuren: the level has no UnlockSort to hire for");
        return;
    }
    // Checked before any money moves, so a full kitchen costs the player nothing.
    if (idx == 1 && !sequence->大厨空位()) {
        ShowTip(kNoEmptyKitchen);
        return;
    }
    if (idx < 1 || static_cast<std::size_t>(idx) > curNeed.size()) {
        Report("OnClickGuren(" + std::to_string(idx) + "): the panel has " + std::to_string(curNeed.size()) +
               " rows");
        return;
    }
    const std::size_t i = static_cast<std::size_t>(idx - 1);
    const std::int64_t money = store->MyMoney();
    if (money >= curNeed[i] && needMoneyText[i]->text != kNoPrice && CanRaise(i, -1)) {
        store->UpdateMoney(-curNeed[i]);
        store->SetValue(eventStr[i], -1);
        // The hire comes before the refresh, because the row text shows the count UnlockSort
        // reports.
        sequence->雇用一个Craft();
        刷新雇用面板();
        sequence->开放厨师升级系统(false);
        if (Prefs(*this).GetInt(keys::kLevel) >= 2) sequence->解锁二号厨师位();
    } else {
        ShowTip(money < curNeed[i] ? kNoMoney : kMaxLevel);
    }
}

// Compares the raw cost, not PriceFor: for chef 4 a raw 0 would become 10000 and look like a
// further price.
bool UpgradeUI::检查厨师是否满级(int chefIndex) {
    SaveManager* store = Store();
    // Without a store the answer is unknown and is given as not maxed.
    if (!store) return false;
    // A step that cannot rise counts as bought, whatever its cost list says (as the rows show it).
    for (std::size_t i = 0; i < eventStr.size(); ++i)
        if (WholeCost(store->GetCost(eventStr[i], chefIndex)) > 0 && CanRaise(i, chefIndex)) return false;
    return true;
}

// --- helpers -------------------------------------------------------------------------------------------

SaveManager* UpgradeUI::Store() {
    // A panel that was never opened has not run its creation step yet (stations ask it early).
    if (!saveManager) saveManager = Level::Of(*this).Save();
    // Reported on each failed call; callers then leave without changing money or steps.
    if (!saveManager) Report("finds no SaveManager");
    return saveManager.Get();
}

void UpgradeUI::Report(const std::string& message) const {
    ReportProblem("UpgradeUI '" + GetObject().Name() + "': " + message);
}

// --- calls into other subsystems ---------------------------------------------------------------------------

void UpgradeUI::Haptic(int strength) { MultiHaptic::HapTic(*this, strength); }

void UpgradeUI::ShowTip(std::string_view text) {
    if (Tip* tip = Level::Of(*this).Tips())
        tip->ShowTip(text);
    else
        Report("no Tip in the level to show \"" + std::string(text) + "\"");
}

void UpgradeUI::ShowChefEffect() {
    Level::ShowWorkerEffect(craft);
}

}  // namespace game
