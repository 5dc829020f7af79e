#pragma once
// An unlock pad: a floor trigger with a price. While the player stands still
// on it, money flows from the wallet into the pad, one installment every
// `unSpeed` seconds; what has been paid is saved under
// "currBuildValue_" + savestr (decimal text of a 64-bit integer), so a pad can
// be paid over several visits and across restarts. Once the price is reached
// the pad performs its unlock and destroys itself. A screen-space label
// (UnlockUI) shows the remaining price and a fill bar.
//
// Four kinds, by flag, tested in this order:
//   餐桌解锁  table pad  - unlocks the table it belongs to (armed by the table)
//   菜架解锁  shelf pad  - adds the next input shelf to `station` (created by it)
//   电梯      lift pad   - builds the lift and starts the move to the next level
//   none      station pad - builds `petroom` and initialises its Station; cutting
//                          pads (切菜位) count up "cutsort", the others register
//                          their station with the unlock sequence
//
// On a level load an already paid pad unlocks again on its first activation
// with init = true: its station is rebuilt and registered, but no effect plays,
// "cutsort" is not counted again and the table manager is not asked again.
// Pads start before the table manager (registry order), so the restored chef
// stations are registered before its first check.
//
// Installments are whole amounts in 64-bit integers: a tenth of the price
// (the price over `解锁次数`), at least 1, never more than what is left to
// pay nor more than the wallet holds; the pad is credited only with what the
// wallet really gave.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "game/core/Items.h"

namespace engine {
class Template;
class Collider;
}  // namespace engine

namespace game {

class SaveManager;
class PlayerController;
class Station;
class UnlockUI;

class UnlockManager : public engine::Component {
public:
    // --- level data, in the game's order ----------------------------------------------
    /// Chef index handed to the built station (its `indexx`).
    std::int32_t 厨师升级代码 = 0;
    /// Station pad of a cutting station.
    bool 切菜位 = false;
    /// Table pad.
    bool 餐桌解锁 = false;
    /// Shelf pad.
    bool 菜架解锁 = false;
    /// Lift pad.
    bool 电梯 = false;
    /// Ingredients of the built station, one per shelf.
    std::vector<TypeNeed> typeNeeds;
    /// Products of the built station, one per stage.
    std::vector<TypeOut> typeOuts;
    /// Shelf prices of the built station, by shelf index.
    std::vector<std::int32_t> 解锁菜架花费;
    /// Cook type of the built station.
    CookType cookType = CookType::切;
    /// Item names of `typeNeeds`, for the view; made on creation (table pads: by InitSort).
    std::vector<std::string> typeNeed;
    /// Item names of `typeOuts`, for the view; made on creation (table pads: by InitSort).
    std::vector<std::string> typeOut;
    /// The built station's `defultCount`.
    std::int32_t 默认食材数量 = 0;
    /// The pad's save string (table pads: the level-data string + the table index).
    std::string savestr;
    /// Price, money.
    std::int64_t needVale = 100;
    /// Number of installments a price is split into.
    std::int32_t 解锁次数 = 10;
    /// Unlock effect template (shown for 2 s at 0.4 scale).
    const engine::Template* unlockEfx = nullptr;
    /// Template of what the pad builds (station or lift).
    const engine::Template* petroom = nullptr;
    /// Label template; its instance is created on first activation (see unlockUI).
    const engine::Template* unlockuiPrefab = nullptr;
    /// The UI root the label lives under (the object tagged "UIRoot2"); first activation.
    engine::Ref<engine::GameObject> uiTrans;
    /// Remaining price, money, as last computed.
    std::int64_t currentNeedValue = 0;
    /// The player is inside the trigger.
    bool unlocking = false;
    /// The wallet and store; first activation.
    engine::Ref<SaveManager> saveManager;
    /// Seconds between installments.
    float unSpeed = 0.05f;
    /// Installment timer, seconds.
    float curUnSpeed = 0.0f;
    /// The label instance (created from unlockuiPrefab under uiTrans); first activation.
    engine::Ref<UnlockUI> unlockUI;
    /// The player, cached on first contact.
    engine::Ref<PlayerController> playerController;
    /// The station a shelf pad belongs to.
    engine::Ref<Station> station;

    // --- hooks ---------------------------------------------------------------------------
    /// On creation: first "currBuildValue_"/"currUnlockIdx_" keys, item names (not table pads).
    void Awake() override;
    /// On first activation: the label, the wallet, CheckIfUnlockOk(true), UpdateGroundText.
    void Start() override;
    /// Payment: one installment every unSpeed seconds while the player stands still here.
    void Update() override;
    /// A collider tagged "Player" enters: cache its controller, remaining price, unlocking.
    void OnTriggerEnter(engine::Collider& other) override;
    /// A collider tagged "Player" leaves: unlocking = false.
    void OnTriggerExit(engine::Collider& other) override;

    // --- operations ------------------------------------------------------------------------
    /// Shelf pads (station): savestr = str; "currBuildValue_" + str = "0" when missing.
    void 设置菜架str(std::string_view str);
    /// Table pads (table): savestr = the level-data save string + str, so arming again with
    /// the same str keeps what was paid; "currBuildValue_" + savestr = "0" when missing.
    void InitSort(std::string_view str);
    /// When the stored paid amount reaches the price: the unlock action, then the pad is destroyed.
    /// init: restoring a pad paid before this load (no effect, no counting, no table check).
    void CheckIfUnlockOk(bool init);
    /// Label: "$" + NumDispose(remaining, 2), fill = paid / price.
    void UpdateGroundText();
    /// Pops the label's money icon (1.2 in 0.08 s, back to 1 in 0.08 s).
    void ShakeCashAnim();
    /// Sets `station`.
    void SetStation(Station* s);

    // --- read-outs ----------------------------------------------------------------------------
    /// Store key of the paid amount: "currBuildValue_" + savestr.
    std::string PaidKey() const;
    /// Money paid so far, from the store (0 when missing or not a number), within 0..needVale.
    std::int64_t Paid() const;
    /// "station", "table", "shelf" or "lift".
    std::string_view KindName() const;
    /// The unlock has run; the pad is being destroyed.
    bool Unlocked() const { return unlocked; }

    /// Label offsets above the pad's screen point, pixels (shelf pads sit lower).
    static constexpr float kLabelHeight = 90.0f;
    static constexpr float kLowLabelHeight = 85.0f;
    /// Scale and lifetime of the unlock effect.
    static constexpr float kEffectScale = 0.4f;
    static constexpr double kEffectSeconds = 2.0;

private:
    bool IsStationPad() const { return !餐桌解锁 && !菜架解锁 && !电梯; }
    std::int64_t Installment(std::int64_t wallet) const;
    void PayOneInstallment();
    void StorePaid(std::int64_t paid);
    void MakeItemNames();
    void EnsurePaidKey();
    void HideLabel();
    void PlayUnlockEffect();
    engine::GameObject& BuildPetroom();
    void UnlockStation(bool init);
    void RegisterStation(Station& built);
    void Report(const std::string& message) const;

    // Calls into other subsystems, one place each.
    bool PlayerMoving() const;
    void Haptic(int strength);
    void UnlockTable();
    void RaisePaid();
    void StartNextLevel(engine::GameObject& lift);

    /// The level-data save string, kept before InitSort appends the table index.
    std::string designSavestr;
    bool designSavestrKept = false;
    bool unlocked = false;
    mutable bool reportedBadPaid = false;
    mutable bool reportedPaidRange = false;
};

}  // namespace game
