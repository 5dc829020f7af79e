/*
 * Keeps a player's progress on top of the preference store: it writes starting values, turns
 * stored upgrade steps into values and prices, sells helper upgrades and moves money in and out of
 * the wallet. Awake gathers scene references and then reads the store, Start shows the money and
 * puts bills on the back, and Update eases the camera towards the stored targets. Upgrade lookups
 * share one key buffer, so a key lasts until the next lookup. Purchases and gains pass through
 * UpdateMoney, which also handles the bills, the effect, the sound and the text.
 */
#include "game/core/SaveManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/camera/CameraOffset.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UIText.h"
#include "game/core/GameManager.h"
#include "game/core/GameServices.h"
#include "game/core/Items.h"
#include "game/core/MultiHaptic.h"
#include "game/core/OptionManager.h"
#include "game/core/Problems.h"
#include "game/core/SaveKeys.h"
#include "game/core/StoredValue.h"
#include "game/core/Wallet.h"
#include "game/core/ThingsLink.h"
#include "game/core/Level.h"

namespace game {

namespace {

constexpr std::string_view kLevel = keys::kLevel;
constexpr std::string_view kMoney = keys::kMoney;
constexpr std::string_view kHelperNum = keys::kHelperCount;
constexpr std::string_view kHelperSpeed = keys::kHelperSpeed;
constexpr std::string_view kHelperCarry = keys::kHelperCarry;
// The camera's yaw is a turn: one either way covers every direction.
constexpr float kYawReach = 360.0f;
constexpr float kDefaultYaw = -15.0f;
// The game stores the rig's own offset; a level's camera stands a few units off the
// player, so anything beyond this would film the level from outside.
constexpr float kOffsetReach = 100.0f;
// Chef steps are written for indexes 0 to 9 on a level's first run.
constexpr int kChefCount = 10;
// GetCost's answer when there is nothing further to buy or the name is unknown; callers must test
// for it before using the result as a price.
constexpr float kNoNextStep = -999.0f;

// Per-level keys written on a level's first run; the chef ones once per chef index.
constexpr std::array<UpgradeStat, 5> kLevelStats{UpgradeStat::PlayerStack, UpgradeStat::PlayerSpeed,
                                                 UpgradeStat::BeltSpeed, UpgradeStat::HireChef,
                                                 UpgradeStat::HireCutter};
constexpr std::array<UpgradeStat, 3> kChefStats{UpgradeStat::ChefStack, UpgradeStat::ChefSpeed,
                                                UpgradeStat::ChefOutput};

constexpr std::int64_t kMoneyMax = std::numeric_limits<std::int64_t>::max();

// Saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647.
int ClampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Normalised linear interpolation along the shorter way, as the camera easing wants.
glm::quat Nlerp(glm::quat from, glm::quat to, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // A quaternion and its negative are the same rotation. A negative dot product means the blend
    // would go the long way round, so the target is negated.
    if (glm::dot(from, to) < 0.0f) to = -to;
    glm::quat mixed(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                    from.z + (to.z - from.z) * t);
    // A straight blend of two unit quaternions comes out shorter than one unit, and only a unit
    // quaternion is a pure rotation.
    return glm::normalize(mixed);
}

void Report(const std::string& message) { ReportProblem(message); }

}  // namespace

// --- hooks ---------------------------------------------------------------------

void SaveManager::Awake() {
    // The order below matters: GetAllStuff copies from thingsLink, and SaveThings reads the camera
    // rig that GetAllStuff has set.
    Level::Of(*this).Register(*this);
    thingsLink = GetObject().GetComponentInChildren<ThingsLink>();
    FindGameManager();
    GetAllStuff();
    SaveThings();
}

void SaveManager::Start() {
    // Waits for Start because the option manager registers with the level in its own Awake.
    FindOptionManager();
    UpdateMoneyText();
    if (MoneyOnBack()) {
        const std::int64_t m = MyMoney();
        const std::int64_t v = BillValue();
        // A bill worth nothing (or less) cannot stand for any money: no bills.
        std::int64_t count = 0;
        // A remainder of 5 or more earns one extra bill. With bills worth 10, 47 money gives 4 + 1
        // = 5 bills and 44 gives 4.
        if (v > 0) count = m / v + (m % v >= 5 ? 1 : 0);
        UpdateMyBackMoney(ClampToInt(count));
    }
}

void SaveManager::Update() {
    const float dt = DeltaTime(*this);
    // showefx stays set for `st` seconds after a gain; until it drops, UpdateMoney adds further
    // gains without replaying the effect or the sound.
    if (showefx) {
        tt += dt;
        if (tt >= st) {
            tt = 0.0f;
            showefx = false;
        }
    }
    // The share of the remaining distance covered this frame: 0.1 at 0.02 s. The cap at 1 makes a
    // frame of 0.2 s or longer land on the target instead of overshooting it.
    const float t = std::clamp(dt * 5.0f, 0.0f, 1.0f);
    glm::vec3 offset;
    if (CameraRigOffset(offset)) {
        // x and y settle at 0 whatever the rig started with; z alone has a stored target.
        offset.x += (0.0f - offset.x) * t;
        offset.y += (0.0f - offset.y) * t;
        offset.z += (taroffsetz - offset.z) * t;
        SetCameraRigOffset(offset);
    }
    if (engine::GameObject* follow = camFollow.Get()) {
        engine::Transform& tr = follow->GetTransform();
        tr.SetLocalRotation(Nlerp(tr.LocalRotation(), rotnow, dt * 5.0f));
    }
}

// --- progress store -------------------------------------------------------------

void SaveManager::GetAllStuff() {
    // Comes before the link test so that the money text is still found when the early return below
    // is taken.
    FindMoneyText();
    ThingsLink* link = thingsLink.Get();
    if (!link) {
        Report("SaveManager on '" + GetObject().Name() + "': no ThingsLink on its children; camera, carry stack, " +
               "money effect and panels stay unset");
        return;
    }
    // From here on the class uses its own copies of these references, so a later change to the
    // link's fields is not picked up.
    offsets = link->offsets;
    camFollow = link->camFollow;
    pickManager = link->pickManager;
    efxx = link->efxx;
    玩家升级面板 = link->玩家升级面板;
    厨师升级面板 = link->厨师升级面板;
    雇用面板 = link->雇用面板;
}

void SaveManager::SaveThings() {
    engine::PreferenceStore& prefs = Prefs(*this);
    const std::int32_t level = prefs.GetInt(kLevel);

    if (!prefs.HasKey(keys::kCashTip)) prefs.SetInt(keys::kCashTip, 0);

    // The money key marks an existing save. The helper counters and camera entries are written
    // along with it, so they are not filled in separately when it is present.
    if (!prefs.HasKey(kMoney)) {
        prefs.SetString(kMoney, "200");
        // The helper count starts at 0 but speed and carry at 1. BuyHelperStep multiplies by the
        // counter plus one, so the first hire costs one base price and the first speed or carry
        // step costs two.
        prefs.SetInt(kHelperNum, 0);
        prefs.SetInt(kHelperSpeed, 1);
        prefs.SetInt(kHelperCarry, 1);
        glm::vec3 rig{0.0f};
        if (!CameraRigOffset(rig))
            Report("SaveManager on '" + GetObject().Name() + "': no camera rig offset (ThingsLink.offsets); " +
                   "\"offsetz\" starts at 0");
        prefs.SetFloat(keys::kCameraOffsetZ, rig.z);
        prefs.SetFloat(keys::kCameraYaw, kDefaultYaw);
    }

    // Only the first key is tested: when it is missing the whole level's steps start over.
    if (!prefs.HasKey(keys::UpgradeStep(level, -1, StoreName(kLevelStats[0])))) {
        // Writes 5 level steps and 3 steps for each of 10 chefs, 35 keys in all, at step 0. Chef
        // index -1 marks the level-wide ones.
        for (UpgradeStat stat : kLevelStats) prefs.SetInt(keys::UpgradeStep(level, -1, StoreName(stat)), 0);
        for (int i = 0; i < kChefCount; ++i)
            for (UpgradeStat stat : kChefStats) prefs.SetInt(keys::UpgradeStep(level, i, StoreName(stat)), 0);
    }

    // Read on each run, not just for a new save, because the rig's current z, clamped to the
    // permitted reach, goes into the bounded read below. Without a rig it stays 0.
    glm::vec3 rig{0.0f};
    CameraRigOffset(rig);
    taroffsetz = ReadBounded(prefs, keys::kCameraOffsetZ, -kOffsetReach, kOffsetReach, std::clamp(rig.z, -kOffsetReach, kOffsetReach),
                             "the camera offsets a level's rig takes");
    camrot = ReadBounded(prefs, keys::kCameraYaw, -kYawReach, kYawReach, kDefaultYaw, "one turn either way");
    // These are targets; nothing moves yet. Update turns camFollow towards rotnow and the rig's z
    // towards taroffsetz.
    rotnow = engine::Transform::FromEuler({0.0f, camrot, 0.0f});
}

// Returns a pointer to the member list itself, not a copy. Callers here dereference it without a
// null test, so a new UpgradeStat needs a case both here and in Costs.
std::vector<float>* SaveManager::Values(UpgradeStat stat) {
    switch (stat) {
        case UpgradeStat::PlayerStack: return &玩家堆叠;
        case UpgradeStat::PlayerSpeed: return &玩家速度;
        case UpgradeStat::BeltSpeed: return &传送带速度;
        case UpgradeStat::ChefStack: return &厨师堆叠高度;
        case UpgradeStat::ChefSpeed: return &厨师做菜速度;
        case UpgradeStat::ChefOutput: return &厨师产出数量;
        // The hires have no value list: their cost list bounds them too.
        case UpgradeStat::HireChef: return &雇用厨师cost;
        case UpgradeStat::HireCutter: return &雇用切菜工cost;
    }
    return nullptr;
}

// Entry n is the price of reaching step n. GetCost starts looking at entry 1, so entry 0 is not
// used as a price there.
std::vector<float>* SaveManager::Costs(UpgradeStat stat) {
    switch (stat) {
        case UpgradeStat::PlayerStack: return &玩家堆叠cost;
        case UpgradeStat::PlayerSpeed: return &玩家速度cost;
        case UpgradeStat::BeltSpeed: return &传送带速度cost;
        case UpgradeStat::ChefStack: return &厨师堆叠高度cost;
        case UpgradeStat::ChefSpeed: return &厨师做菜速度cost;
        case UpgradeStat::ChefOutput: return &厨师产出数量cost;
        case UpgradeStat::HireChef: return &雇用厨师cost;
        case UpgradeStat::HireCutter: return &雇用切菜工cost;
    }
    return nullptr;
}

// Gives the live list, so writing through the pointer changes later lookups; an unknown name gives
// null.
std::vector<float>* SaveManager::根据str获取集合(std::string_view s) {
    const std::optional<UpgradeStat> stat = UpgradeStatNamed(s);
    return stat ? Values(*stat) : nullptr;
}

std::vector<float>* SaveManager::根据str获取集合cost(std::string_view s) {
    const std::optional<UpgradeStat> stat = UpgradeStatNamed(s);
    return stat ? Costs(*stat) : nullptr;
}

// The view points into the shared stepKey buffer, and the next StepKey call overwrites it. Use it
// at once, or copy it before asking for another key. The level is read afresh, so the key follows
// a level change.
std::string_view SaveManager::StepKey(std::string_view strvalue, int index) const {
    keys::UpgradeStepInto(stepKey, Prefs(*this).GetInt(kLevel), index, strvalue);
    return stepKey;
}

std::string_view SaveManager::StepKey(UpgradeStat stat, int index) const { return StepKey(StoreName(stat), index); }

float SaveManager::GetValue(std::string_view strvalue, int index) {
    const std::optional<UpgradeStat> stat = UpgradeStatNamed(strvalue);
    if (!stat) {
        ReportOnce("SaveManager.GetValue: '" + std::string(strvalue) + "' is not an upgrade name; reading 0");
        return 0.0f;
    }
    return GetValue(*stat, index);
}

float SaveManager::GetValue(UpgradeStat stat, int index) {
    const std::vector<float>* list = Values(stat);
    const std::string_view key = StepKey(stat, index);
    // Must come before the clamp below, which needs a last index of at least 0.
    if (list->empty()) {
        ReportOnce("SaveManager.GetValue: the value list of '" + std::string(StoreName(stat)) + "' is empty; reading 0");
        return 0.0f;
    }
    const std::int64_t step = Prefs(*this).GetInt(key);
    const auto last = static_cast<std::int64_t>(list->size()) - 1;
    if (step < 0 || step > last)
        ReportOnce("SaveManager.GetValue: step " + std::to_string(step) + " of \"" + std::string(key) + "\" is outside its " +
                   std::to_string(list->size()) + " values; reading the nearest one");
    // An out-of-range step is clamped for reading while the store keeps its number: with 4 values,
    // step 7 reads entry 3 and step -2 reads entry 0.
    return (*list)[static_cast<std::size_t>(std::clamp<std::int64_t>(step, 0, last))];
}

float SaveManager::GetCost(std::string_view strvalue, int index) {
    const std::optional<UpgradeStat> stat = UpgradeStatNamed(strvalue);
    return stat ? GetCost(*stat, index) : kNoNextStep;
}

float SaveManager::GetCost(UpgradeStat stat, int index) {
    const std::vector<float>* list = Costs(stat);
    // A negative step (an edited save) prices the first step.
    const std::int64_t next = std::max<std::int64_t>(Prefs(*this).GetInt(StepKey(stat, index)), 0) + 1;
    // With 4 prices, step 2 returns entry 3; step 3 makes next 4, which is past the end, so there
    // is no further step to sell.
    if (next >= static_cast<std::int64_t>(list->size())) return kNoNextStep;
    return (*list)[static_cast<std::size_t>(next)];
}

std::string SaveManager::GetLevel(std::string_view strvalue, int index) {
    const std::optional<UpgradeStat> stat = UpgradeStatNamed(strvalue);
    return stat ? GetLevel(*stat, index) : "0/0";
}

// Text of the form "step/top step": step 2 of a six-value list reads "2/5". The step is shown as
// stored, without the clamping GetValue applies.
std::string SaveManager::GetLevel(UpgradeStat stat, int index) {
    const std::vector<float>* list = Values(stat);
    const std::int32_t step = Prefs(*this).GetInt(StepKey(stat, index));
    return std::to_string(step) + "/" + std::to_string(static_cast<std::int64_t>(list->size()) - 1);
}

// Raises one step without touching the wallet, so the caller has to take the price itself. An
// unknown name raises nothing, though it can still play the effect if it contains the player
// prefix.
void SaveManager::SetValue(std::string_view strvalue, int index) {
    // Before the top-step test: the effect plays even when nothing is raised.
    if (index == -1 && strvalue.find("玩家") != std::string_view::npos) ShowPlayerUpgradeEffect();
    if (const std::optional<UpgradeStat> stat = UpgradeStatNamed(strvalue)) RaiseStep(*stat, index);
}

void SaveManager::SetValue(UpgradeStat stat, int index) {
    if (index == -1 && IsPlayerStat(stat)) ShowPlayerUpgradeEffect();
    RaiseStep(stat, index);
}

void SaveManager::RaiseStep(UpgradeStat stat, int index) {
    const std::vector<float>* list = Values(stat);
    engine::PreferenceStore& prefs = Prefs(*this);
    const std::string_view key = StepKey(stat, index);
    // Widened to 64 bits before adding, so a stored maximum cannot overflow.
    const std::int64_t next = static_cast<std::int64_t>(prefs.GetInt(key)) + 1;
    // The top step is size - 1. With 6 values, step 5 stays where it is and nothing is written.
    if (next >= static_cast<std::int64_t>(list->size())) return;
    // `key` still views stepKey here; another StepKey call placed between the read and this write
    // would redirect the write to a different entry.
    prefs.SetInt(key, static_cast<std::int32_t>(next));
}

void SaveManager::RaiseCounter(std::string_view key) {
    engine::PreferenceStore& prefs = Prefs(*this);
    const std::int32_t now = prefs.GetInt(key);
    // No upper bound in the game; only the 32-bit store keeps it from wrapping.
    if (now < std::numeric_limits<std::int32_t>::max()) prefs.SetInt(key, now + 1);
}

// Raises the counter without charging. The paid route is BuyHelperStep, which calls this after
// taking the money; the same holds for the speed and carry versions.
void SaveManager::SetHelperNum() {
    Haptic(2);
    RaiseCounter(kHelperNum);
}

void SaveManager::SetHelperSpeed() {
    Haptic(2);
    RaiseCounter(kHelperSpeed);
}

void SaveManager::SetHelperCarry() {
    Haptic(2);
    RaiseCounter(kHelperCarry);
}

// The price grows with the counter: base × (counter + 1), so a base of 100 with the counter at 2
// costs 300. The counter is read before `raise` changes it, and a price above the balance leaves
// both money and counter untouched.
void SaveManager::BuyHelperStep(std::int64_t base, std::string_view counterKey, void (SaveManager::*raise)()) {
    const std::int64_t steps = static_cast<std::int64_t>(Prefs(*this).GetInt(counterKey)) + 1;
    std::int64_t price = 0;
    // On overflow the price saturates by sign: equal signs give the largest amount, opposite signs
    // its negative. A zero base cannot overflow.
    if (__builtin_mul_overflow(base, steps, &price)) price = (base > 0) == (steps > 0) ? kMoneyMax : -kMoneyMax;
    price = std::max(price, -kMoneyMax);  // so that -price exists
    // A price equal to the balance is accepted and leaves 0. Testing here matters because
    // UpdateMoney refuses an excessive spend without telling its caller, and the step would then
    // be raised for free.
    if (MyMoney() < price) return;
    UpdateMoney(-price);
    (this->*raise)();
}

void SaveManager::HR_点击雇佣() { BuyHelperStep(cashbase1, kHelperNum, &SaveManager::SetHelperNum); }
void SaveManager::HR_点击升级速度() { BuyHelperStep(cashbase2, kHelperSpeed, &SaveManager::SetHelperSpeed); }
void SaveManager::HR_点击升级搬运() { BuyHelperStep(cashbase3, kHelperCarry, &SaveManager::SetHelperCarry); }

// A tag that is no item name is ignored without a report.
void SaveManager::监测冰箱(std::string_view tagg) {
    // Only exact item names reveal anything.
    if (const std::optional<ItemKind> kind = ItemFromName(tagg)) RevealBoxes(*kind);
}

void SaveManager::RevealBoxes(ItemKind kind) {
    // Boxes are only ever shown here, never hidden again.
    Level::RevealBoxes(foodBoxes, kind);
}

// --- wallet -------------------------------------------------------------------

std::int64_t SaveManager::MyMoney() const { return GetWallet().Amount(); }

// Built on first use and then kept, so reads and writes of the balance go through the same Wallet
// object.
Wallet& SaveManager::GetWallet() const {
    if (!wallet) wallet.emplace(Prefs(*this));
    return *wallet;
}

bool SaveManager::HaveMoney() const { return GetWallet().HasAny(); }

// A negative amount spends, a positive one earns, and 0 plays no effect but still refreshes the
// text.
void SaveManager::UpdateMoney(std::int64_t num) {
    const std::int64_t money = MyMoney();
    if (num < 0) {
        std::int64_t after = 0;
        // A spend is taken whole or not at all: with 200 in the wallet, -250 would leave -50, so
        // it returns before bills, balance or text change.
        if (__builtin_add_overflow(num, money, &after) || after < 0) return;
        if (MoneyOnBack()) {
            const float a = std::fabs(static_cast<float>(num));
            const float v = static_cast<float>(BillValue());
            // The fixed 5 is the game's threshold, not half a bill. A bill worth
            // nothing stands for no money, so none leaves the back.
            if (v > 0.0f) {
                // Same rounding as in Start, applied to the amount spent: with bills worth 10,
                // spending 47 removes 4 + 1 = 5 bills, and spending 4 removes none.
                const float bills = std::trunc(a / v);
                // Capped while still a float, because converting a float too large for the integer
                // type is undefined. The extra bill is added in 64 bits and ClampToInt brings the
                // sum back into range.
                const std::int64_t whole =
                    bills >= 2147483647.0f ? std::numeric_limits<int>::max() : static_cast<std::int64_t>(bills);
                SpendBillsFromBack(ClampToInt(whole + (std::fmod(a, v) >= 5.0f ? 1 : 0)));
            }
        }
    } else if (num != 0 && !showefx) {
        // Set even when there is no effect object, so the sound is held back for the same time.
        showefx = true;
        if (engine::GameObject* effect = efxx.Get()) {
            // Switched off first so that an effect still active from an earlier gain goes through
            // activation again.
            effect->SetActive(false);
            effect->SetActive(true);
        }
        PlayMoneySound();
    }
    // Spends and gains meet here. The balance is stored before the text is refreshed, because
    // UpdateMoneyText reads it back from the wallet.
    GetWallet().Store(Wallet::Saturated(money, num));
    UpdateMoneyText();
}

void SaveManager::UpdateMoneyText() { SetMoneyText(NumDispose(MyMoney(), 1)); }

// Adds to what is already on the back instead of setting a total; a zero or negative count adds
// nothing.
void SaveManager::UpdateMyBackMoney(int count) {
    for (int i = 0; i < count; ++i) SpawnBillOnBack();
}

// Shortens an amount to `digit` decimals plus a unit from `symbol`. 1234567 with one digit is
// divided twice to about 1.2346, scaled to 12.346, rounded to 12 and printed as 1.2 followed by
// symbol[2].
std::string SaveManager::NumDispose(std::int64_t num, int digit) {
    // Single precision throughout, as the display has always rounded.
    float a = static_cast<float>(num);
    std::size_t unit = 0;
    if (num >= 1000) {
        // Stops at the last symbol, so larger amounts keep a longer number instead of indexing
        // past the list. Amounts under 1000, negative ones included, skip this and take symbol[0].
        while (a >= 1000.0f && unit + 1 < symbol.size()) {
            a = a / 1000.0f;
            ++unit;
        }
    }
    float p = 1.0f;
    // Builds the power of ten for the rounding; digits outside 0 to 9 are clamped, so 1 gives p =
    // 10.
    for (int i = 0, n = std::clamp(digit, 0, 9); i < n; ++i) p = p * 10.0f;
    const float scaled = a * p;
    const float shifted = scaled + 0.5f;
    const float r = std::floor(shifted) / p;
    char text[64];
    // Without a precision argument this writes the shortest text that reads back as the same
    // float, so 200 prints as 200 with no trailing zero.
    auto [end, error] = std::to_chars(text, text + sizeof text, r, std::chars_format::fixed);
    (void)error;  // 64 characters hold every float in fixed notation
    std::string out(text, end);
    out += symbol[unit];
    return out;
}

void SaveManager::ReportOnce(const std::string& message) const {
    // Keyed by the whole text, so a lookup repeated each frame reports once, while a different bad
    // step makes a new message.
    if (reported.insert(message).second) Report(message);
}

// --- calls into other subsystems --------------------------------------------

void SaveManager::FindGameManager() {
    // May stay empty: MoneyOnBack then answers false, BillValue 0, and the upgrade effect is
    // skipped.
    gameManager = GetObject().GetComponent<GameManager>();
    if (!gameManager)
        Report("SaveManager on '" + GetObject().Name() + "': no GameManager on the same object; money is not " +
               "carried on the back and upgrades play no effect");
}

// Until Start has run this, PlayMoneySound has no option manager and stays silent.
void SaveManager::FindOptionManager() { optionManager = Level::Of(*this).Options(); }

void SaveManager::FindMoneyText() {
    engine::GameObject* tagged = GetScene().FindWithTag("MoneyText");
    moneyText = tagged ? tagged->GetComponent<engine::UIText>() : nullptr;
    if (!moneyText)
        Report("SaveManager on '" + GetObject().Name() + "': no UI text tagged \"MoneyText\"; the wallet is not shown");
}

bool SaveManager::MoneyOnBack() const {
    const GameManager* game = gameManager.Get();
    return game && game->钱背着;
}

// 0 stands for a missing GameManager as well as a worthless bill; callers divide by the value only
// after testing that it is above 0.
std::int32_t SaveManager::BillValue() const {
    const GameManager* game = gameManager.Get();
    return game ? game->一个钱的价值 : 0;
}

void SaveManager::ShowPlayerUpgradeEffect() {
    if (GameManager* game = gameManager.Get()) game->显示玩家升级特效();
}

void SaveManager::PlayMoneySound() {
    if (OptionManager* options = optionManager.Get()) options->OnSuccess();
}

void SaveManager::Haptic(int strength) { MultiHaptic::HapTic(*this, strength); }

void SaveManager::SpawnBillOnBack() {
    Level::SpawnBillOnBack(pickManager);
}

void SaveManager::SpendBillsFromBack(int count) {
    Level::SpendBillsFromBack(pickManager, count);
}

void SaveManager::SetMoneyText(const std::string& text) {
    if (engine::UIText* label = moneyText.Get()) label->text = text;
}

// On false `out` is left as it was, which is why SaveThings sets its vector to zero before
// calling.
bool SaveManager::CameraRigOffset(glm::vec3& out) const {
    const engine::CameraOffset* rig = offsets.Get();
    if (!rig) return false;
    out = rig->offset;
    return true;
}

// Replaces the whole offset, so callers read it first and change the parts they mean to move.
void SaveManager::SetCameraRigOffset(const glm::vec3& offset) {
    if (engine::CameraOffset* rig = offsets.Get()) rig->offset = offset;
}

}  // namespace game
