#pragma once
// An upgrade panel: one row per stat name (eventStr), each with its step text,
// the price of the next step and a buy button bound to OnClick (player and
// chef panels) or OnClickGuren (hire panel) with its row number from 1.
//
// Prices come from the cost lists (SaveManager::GetCost); the chef panel makes
// later chefs dearer with the same list:
//   chef index 1: c × 10    2: c × 20    3: c × 40
//              4: c × 40 + 10000         5: c × 40 + 20000    other: c
// A row at its last step shows "--" and "<size=44>Max</size>" and hides its
// price badge (the price text's parent). Prices are computed when the panel
// opens and after each purchase. A row is bought only when the step can
// really rise: money first, then the step.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {
class UIText;
}  // namespace engine

namespace game {

class SaveManager;
class CraftAI;

class UpgradeUI : public engine::Component {
public:
    /// The shared SaveManager; on creation.
    engine::Ref<SaveManager> saveManager;
    /// One stat name per row. Level design.
    std::vector<std::string> eventStr;
    /// Per row: the step text. Level design.
    std::vector<engine::Ref<engine::UIText>> curHaveText;
    /// Per row: the price text; its parent object is the price badge with the buy button. Level design.
    std::vector<engine::Ref<engine::UIText>> needMoneyText;
    /// Per row: the current price, money; 0 when the row is at its last step. Refresh.
    std::vector<std::int64_t> curNeed;
    /// The panel title. Level design.
    engine::Ref<engine::UIText> 标题;
    /// Chef index of the open chef panel, or -1; Init.
    int index = 0;
    /// The chef of the open chef panel; Init.
    engine::Ref<CraftAI> craft;

    /// Price and step texts of a row at its last step.
    static constexpr std::string_view kNoPrice = "--";
    static constexpr std::string_view kMaxStep = "<size=44>Max</size>";
    /// Toasts.
    static constexpr std::string_view kNoMoney = "No enough money!";
    static constexpr std::string_view kMaxLevel = "Max Level!";
    static constexpr std::string_view kNoEmptyKitchen = "No empty kitchen";
    /// Local heights of the step text without and with the price badge, and the move time.
    static constexpr float kStepHeightAtMax = -85.0f;
    static constexpr float kStepHeight = -44.0f;
    static constexpr double kStepMoveSeconds = 0.1;

    /// On creation: saveManager; "大厨升级次数True" = 0 when missing.
    void Awake() override;

    /// Player and chef panels: the chef (kept when none), title, index, 刷新面板.
    void Init(std::string_view title, int index, CraftAI* craftAI);
    /// Hire panel: title, index -1, 刷新雇用面板.
    void InitGuYong(std::string_view title);
    /// Prices and step texts of every row for `index`.
    void 刷新面板();
    /// As 刷新面板 with no factor; the step text is the hired/registered count.
    void 刷新雇用面板();
    /// Buy button of row idx (from 1), player and chef panels.
    void OnClick(int idx);
    /// Buy button of row idx (from 1), hire panel; row 1 needs a chef station without a worker.
    void OnClickGuren(int idx);
    /// True when no row has a further price for chef `index` (raw cost 0 or less); no rows: true.
    bool 检查厨师是否满级(int index);

    /// Price of a raw cost c for chef index `chef` (the table above).
    static std::int64_t PriceFor(std::int64_t c, int chef);

private:
    SaveManager* Store();
    bool RowExists(std::size_t i, const char* what) const;
    void ShowRow(std::size_t i, std::int64_t price, const std::string& step);
    bool CanRaise(std::size_t i, int chef);
    void Report(const std::string& message) const;

    // Calls into other subsystems, one place each.
    void Haptic(int strength);
    void ShowTip(std::string_view text);
    void ShowChefEffect();
};

}  // namespace game
