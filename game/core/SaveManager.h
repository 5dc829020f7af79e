#pragma once
// The progress store's keeper, the wallet and the camera easing of a level.
//
// Upgrades. Each of the eight stat names ("玩家堆叠" ... "雇用切菜工") selects a
// value list and a cost list (level design) and a stored step index under
//   {Level} + "关" [+ chef index] + stat name        e.g. "2关3厨师做菜速度"
// The step is the position in the value list of the value now in force; the
// cost of going from step s to s + 1 is entry s + 1 of the cost list. Nothing
// is cached: every call reads "Level" and the step from the store again, so a
// purchase made by one component is seen by the next read of any other.
//
// Wallet. "Money" holds the decimal text of a signed 64-bit integer. Only
// UpdateMoney changes it; spending more than the wallet holds is refused, and
// income beyond the 64-bit range saturates at the largest value. A stored text
// that is not a number reads as 0 (reported once, after the store has kept a
// copy of its file, since the next income writes over it). Income replays the money
// effect and sound at most once per `st` seconds. Where the level carries
// money on the back, the bills follow the wallet; a bill value of 0 or less
// stands for no money, so no bills are laid or taken off.
//
// Bad inputs that the game's callers never make are answered without reading
// out of range: a stat name outside the eight has no lists (GetValue 0,
// GetCost -999, GetLevel "0/0", SetValue nothing); a stored step past the end
// of its value list reads the last value (an empty list reads 0).
//
// One SaveManager per level scene, on the GameManager's object; its creation
// hook runs before the upgrade panels' (they take it from the level in theirs).

#include <array>
#include <optional>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "game/core/Items.h"
#include "game/core/UpgradeStat.h"
#include "game/core/Wallet.h"

namespace engine {
class UIText;
class CameraOffset;
}  // namespace engine

namespace game {

class ThingsLink;
class FoodBox;
class PickManager;
class GameManager;
class OptionManager;

class SaveManager : public engine::Component {
public:
    // --- upgrade tables (level design), value list then cost list ----------------
    std::vector<float> 玩家堆叠, 玩家堆叠cost;
    std::vector<float> 玩家速度, 玩家速度cost;
    std::vector<float> 传送带速度, 传送带速度cost;
    std::vector<float> 厨师堆叠高度, 厨师堆叠高度cost;
    std::vector<float> 厨师做菜速度, 厨师做菜速度cost;
    std::vector<float> 厨师产出数量, 厨师产出数量cost;
    /// Cost list of "雇用厨师"; also its value list (its length bounds the hires).
    std::vector<float> 雇用厨师cost;
    /// Cost list of "雇用切菜工"; also its value list.
    std::vector<float> 雇用切菜工cost;
    /// Every ingredient box of the level, revealed by 监测冰箱; level design.
    std::vector<engine::Ref<FoodBox>> foodBoxes;

    // --- scene references -------------------------------------------------------
    /// The ThingsLink among this object's children; found on creation.
    engine::Ref<ThingsLink> thingsLink;
    /// Wallet display: the UI text on the object tagged "MoneyText"; found on creation.
    engine::Ref<engine::UIText> moneyText;
    /// Unit suffixes of NumDispose: 10^0, 10^3, ... 10^24.
    static constexpr std::array<std::string_view, 9> symbol{"", "K", "M", "B", "T", "aa", "ab", "ac", "ad"};
    /// Follow-camera rig offset; from thingsLink.
    engine::Ref<engine::CameraOffset> offsets;
    /// Object the camera follows (its local rotation is eased); from thingsLink.
    engine::Ref<engine::GameObject> camFollow;
    /// The player's carry stack (bills on the back); from thingsLink.
    engine::Ref<PickManager> pickManager;
    /// Money-gain effect, replayed by deactivating and activating it; from thingsLink.
    engine::Ref<engine::GameObject> efxx;
    engine::Ref<engine::GameObject> 玩家升级面板;
    engine::Ref<engine::GameObject> 厨师升级面板;
    engine::Ref<engine::GameObject> 雇用面板;
    /// The GameManager on this object; found on creation.
    engine::Ref<GameManager> gameManager;
    /// The shared OptionManager (sound cues); taken on first activation.
    engine::Ref<OptionManager> optionManager;

    // --- money effect and camera state -----------------------------------------
    /// Money effect cooling down.
    bool showefx = false;
    /// Money effect cool-down, seconds.
    float st = 0.3f;
    /// Money effect cool-down clock, seconds.
    float tt = 0.0f;
    /// Camera rig offset z target, world units; from "offsetz".
    float taroffsetz = 0.0f;
    /// Camera yaw target, degrees; from "camrot".
    float camrot = 0.0f;
    /// Target local rotation of camFollow: camrot degrees about the vertical axis.
    glm::quat rotnow{1.0f, 0.0f, 0.0f, 0.0f};

    /// Base prices of the helper steps (price = base × (stored step + 1)).
    std::int64_t cashbase1 = 800;
    std::int64_t cashbase2 = 350;
    std::int64_t cashbase3 = 750;

    // --- hooks ---------------------------------------------------------------------
    /// On creation: registers with the level; thingsLink, gameManager, GetAllStuff, SaveThings.
    void Awake() override;
    /// On first activation: optionManager, the wallet display, bills on the back.
    void Start() override;
    /// Every frame: money effect cool-down, camera easing.
    void Update() override;

    // --- progress store ---------------------------------------------------------
    /// Finds the wallet text and copies the scene references from thingsLink.
    void GetAllStuff();
    /// Writes the first-run keys and loads the camera targets.
    void SaveThings();
    /// Value list of a stat (the hires: their cost list); never null.
    std::vector<float>* Values(UpgradeStat stat);
    /// Cost list of a stat; never null.
    std::vector<float>* Costs(UpgradeStat stat);
    /// Value list of a stat name, or null for a name outside the eight.
    std::vector<float>* 根据str获取集合(std::string_view s);
    /// Cost list of a stat name, or null for a name outside the eight.
    std::vector<float>* 根据str获取集合cost(std::string_view s);
    /// Store key of a step: {Level} + "关" + (index unless -1) + stat name. The view
    /// lasts until the next call (one buffer: the lookups run every frame).
    std::string_view StepKey(std::string_view strvalue, int index) const;
    std::string_view StepKey(UpgradeStat stat, int index) const;
    /// Value now in force; index is a chef index or -1.
    float GetValue(std::string_view strvalue, int index);
    float GetValue(UpgradeStat stat, int index);
    /// Price of the next step, or -999 when there is none.
    float GetCost(std::string_view strvalue, int index);
    float GetCost(UpgradeStat stat, int index);
    /// Step text of the upgrade panels: "step/last step", e.g. "2/4".
    std::string GetLevel(std::string_view strvalue, int index);
    std::string GetLevel(UpgradeStat stat, int index);
    /// Raises the stored step by one unless it is the last; a player stat with index
    /// -1 plays the player-upgrade effect first, even at the last step.
    void SetValue(std::string_view strvalue, int index);
    void SetValue(UpgradeStat stat, int index);
    void SetHelperNum();
    void SetHelperSpeed();
    void SetHelperCarry();
    /// UI handlers: buy one helper / helper speed / helper carry step if the wallet covers it.
    void HR_点击雇佣();
    void HR_点击升级速度();
    void HR_点击升级搬运();
    /// Activates every listed ingredient box whose item name equals `tagg`.
    void 监测冰箱(std::string_view tagg);
    /// Shows every listed box that supplies `kind` (监测冰箱 with the kind's name).
    void RevealBoxes(ItemKind kind);
    engine::GameObject* 玩家升级面板获取() const { return 玩家升级面板.Get(); }
    engine::GameObject* 厨师升级面板获取() const { return 厨师升级面板.Get(); }
    engine::GameObject* 雇用面板获取() const { return 雇用面板.Get(); }

    // --- wallet -------------------------------------------------------------------
    /// The wallet over the store's "Money"; every call reads or writes the store.
    Wallet& GetWallet() const;
    /// The wallet, parsed from "Money" (0 when the text is not a number).
    std::int64_t MyMoney() const;
    /// True unless "Money" is exactly "0".
    bool HaveMoney() const;
    /// Adds num (negative: spending, refused when the wallet is short).
    void UpdateMoney(std::int64_t num);
    /// Shows NumDispose(MyMoney(), 1) on moneyText.
    void UpdateMoneyText();
    /// Puts `count` bills on the player's back (nothing for count <= 0).
    void UpdateMyBackMoney(int count);
    /// Display form of num with at most `digit` decimals (0..9) and a unit suffix:
    /// 1050 -> "1.1K", 999950 -> "1000K". Single-precision arithmetic, "." as point.
    static std::string NumDispose(std::int64_t num, int digit);

private:
    // Calls into other subsystems, one place each.
    void FindGameManager();
    void FindOptionManager();
    void FindMoneyText();
    bool MoneyOnBack() const;
    std::int32_t BillValue() const;
    void ShowPlayerUpgradeEffect();
    void PlayMoneySound();
    void Haptic(int strength);
    void SpawnBillOnBack();
    void SpendBillsFromBack(int count);
    void SetMoneyText(const std::string& text);
    bool CameraRigOffset(glm::vec3& out) const;
    void SetCameraRigOffset(const glm::vec3& offset);

    void RaiseCounter(std::string_view key);
    void RaiseStep(UpgradeStat stat, int index);
    void BuyHelperStep(std::int64_t base, std::string_view counterKey, void (SaveManager::*raise)());

    // A fault reported once per message, so a 0.1 s poll does not flood the log.
    void ReportOnce(const std::string& message) const;
    mutable std::set<std::string, std::less<>> reported;
    mutable std::string stepKey;
    mutable std::optional<Wallet> wallet;
};

}  // namespace game
