/*
 * Runs a pad that the player pays for by standing still on it, and carries out its unlock. The
 * trigger callbacks arm and disarm payment, Update times the installments, and PayOneInstallment
 * moves money from the wallet to an amount stored under a key built from savestr. CheckIfUnlockOk
 * compares that amount with the price and branches by pad kind: table, shelf, lift or station. It
 * runs after each installment and once in Start, where it restores pads paid earlier. savestr must
 * therefore be final before Start reads the paid amount.
 */
#include "game/progression/UnlockManager.h"

#include <algorithm>
#include <charconv>
#include <iostream>

#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/core/GameManager.h"
#include "game/core/GameServices.h"
#include "game/core/MultiHaptic.h"
#include "game/core/Problems.h"
#include "game/core/SaveKeys.h"
#include "game/core/SaveManager.h"
#include "game/core/Wallet.h"
#include "game/progression/UnlockSort.h"
#include "game/progression/UnlockUI.h"
#include "game/core/Level.h"

namespace game {

namespace {

// The stored paid amount; no text is nothing paid, text that is not a whole number reads
// as nothing paid too (and is reported).
bool ParsePaid(const std::string& text, std::int64_t& out) {
    // Set before parsing, so a false return still leaves the caller with a usable 0.
    out = 0;
    if (text.empty()) return true;
    const std::optional<std::int64_t> paid = Wallet::Parse(text);
    if (paid) out = *paid;
    return paid.has_value();
}

}  // namespace

// --- hooks ----------------------------------------------------------------------------------

void UnlockManager::Awake() {
    // A table pad gets its save string from its table (InitSort); keep the level-data prefix.
    if (!designSavestrKept) {
        // InitSort makes the same copy, because it may run before Awake. Without the flag, Awake
        // would then take the finished table string for the prefix.
        designSavestr = savestr;
        designSavestrKept = true;
    }
    // A table pad's save string is not final yet; InitSort creates its paid key and item names
    // later.
    if (餐桌解锁) return;
    engine::PreferenceStore& prefs = Prefs(*this);
    // A shelf pad gets its paid key in 设置菜架str, together with its real save string.
    if (!菜架解锁) EnsurePaidKey();
    const std::string unlockKey = keys::UnlockedShelf(savestr);
    if (!prefs.HasKey(unlockKey)) prefs.SetInt(unlockKey, 0);
    MakeItemNames();
}

void UnlockManager::Start() {
    engine::Scene& scene = GetScene();
    engine::GameObject* root = scene.FindWithTag("UIRoot2");
    uiTrans = root;
    if (!unlockuiPrefab) {
        Report("has no label template (unlockuiPrefab)");
    } else if (!root) {
        Report("finds no UI root tagged \"UIRoot2\" for its label");
    } else {
        engine::GameObject& label = scene.Instantiate(*unlockuiPrefab, &root->GetTransform());
        unlockUI = label.GetComponent<UnlockUI>();
        if (unlockUI)
            unlockUI->Init(&GetObject(), 菜架解锁);
        else
            Report("label template '" + unlockuiPrefab->ResourcePath() + "' has no UnlockUI");
    }
    saveManager = Level::Of(*this).Save();
    // Comes after the label and the SaveManager are in place, since an already paid pad unlocks at
    // once and hides its label. A pad priced 0 also unlocks here. Passing true leaves out the paid
    // event and the unlock effect.
    CheckIfUnlockOk(true);
    UpdateGroundText();
}

void UnlockManager::Update() {
    if (!unlocking || unlocked) return;
    SaveManager* wallet = saveManager.Get();
    // Moving or stepping off pauses curUnSpeed without clearing it, so the next stop continues the
    // same wait.
    if (!wallet || !wallet->HaveMoney() || PlayerMoving()) return;
    curUnSpeed += DeltaTime(*this);
    // Summed frame times may land a rounding error short of unSpeed; that still counts as reached.
    if (curUnSpeed + 1e-6f < unSpeed) return;
    // Any excess time is dropped, so a long frame pays one installment, not several.
    curUnSpeed = 0.0f;
    PayOneInstallment();
}

void UnlockManager::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& who = other.GetObject();
    if (!who.CompareTag("Player")) return;
    Level::BindPlayer(playerController, who);
    currentNeedValue = needVale - Paid();
    unlocking = true;
}

void UnlockManager::OnTriggerExit(engine::Collider& other) {
    if (other.GetObject().CompareTag("Player")) unlocking = false;
}

// --- payment ------------------------------------------------------------------------------------

std::int64_t UnlockManager::Installment(std::int64_t wallet) const {
    // A tenth of the price (in whole money), but at least 1 so that a cheap pad still
    // finishes, never more than is left to pay nor more than the wallet holds.
    const std::int64_t count = std::max<std::int32_t>(解锁次数, 1);
    // With needVale 255 and 解锁次数 10 the share is 25: ten payments make 250 and an eleventh pays
    // the last 5. With needVale 5 the division gives 0, which is raised to 1.
    std::int64_t share = std::max<std::int64_t>(needVale / count, 1);
    return std::min({share, currentNeedValue, wallet});
}

void UnlockManager::PayOneInstallment() {
    // Dereferenced unchecked: the caller must have made sure the SaveManager exists, as Update
    // does.
    SaveManager& wallet = *saveManager.Get();
    const std::int64_t paidBefore = Paid();
    currentNeedValue = needVale - paidBefore;
    const std::int64_t before = wallet.MyMoney();
    const std::int64_t pay = Installment(before);
    if (pay > 0) {
        wallet.UpdateMoney(-pay);
        // Credit only what really left the wallet (a refused debit gives nothing).
        const std::int64_t taken = std::clamp<std::int64_t>(before - wallet.MyMoney(), 0, pay);
        // If the wallet goes from 100 to 75, 25 is credited; if it stays at 100, taken is 0 and
        // the stored amount is not touched.
        if (taken > 0) StorePaid(paidBefore + taken);
        currentNeedValue = needVale - (paidBefore + taken);
    }
    Haptic(2);
    // Refreshed before the unlock check, which may hide the label and destroy the pad.
    UpdateGroundText();
    CheckIfUnlockOk(false);
    ShakeCashAnim();
}

std::string UnlockManager::PaidKey() const { return keys::PadPaid(savestr); }

void UnlockManager::StorePaid(std::int64_t paid) { Prefs(*this).SetString(PaidKey(), std::to_string(paid)); }

std::int64_t UnlockManager::Paid() const {
    std::int64_t paid = 0;
    // Paid runs on every refresh and check, so the flag limits the backup and the report to once
    // per pad object.
    if (!ParsePaid(Prefs(*this).GetString(PaidKey()), paid) && !reportedBadPaid) {
        reportedBadPaid = true;
        // The next installment writes over the text: keep the file as it was, once.
        Prefs(*this).KeepCopy("its " + PaidKey() + " = \"" + Prefs(*this).GetString(PaidKey()) +
                              "\" is not a whole number and the game counts it as nothing paid");
        Report("reads \"" + Prefs(*this).GetString(PaidKey()) + "\" under " + PaidKey() +
               ", which is not a whole number; counting it as nothing paid");
    }
    // Installments never take a pad below nothing nor past its price.
    const std::int64_t price = std::max<std::int64_t>(needVale, 0);
    if (paid >= 0 && paid <= price) return paid;
    // With a price of 100, a stored 130 counts as 100 and a stored -5 as 0. Only the returned
    // value is clamped; the store keeps its text until the next installment.
    const std::int64_t used = std::clamp<std::int64_t>(paid, 0, price);
    if (!reportedPaidRange) {
        reportedPaidRange = true;
        const std::string what = "the save's \"" + PaidKey() + "\" = " + std::to_string(paid) +
                                 " is outside nothing paid up to the pad's price (needVale): 0.." +
                                 std::to_string(price);
        const std::string kept = Prefs(*this).KeepCopy(what);
        ReportProblem(what + "; using " + std::to_string(used) +
                      (kept.empty() ? std::string() : "; the file as it was is kept at " + kept));
    }
    return used;
}

std::string_view UnlockManager::KindName() const {
    // The flags are tested in the same order in CheckIfUnlockOk and RaisePaid, so a pad with
    // several set is treated as the same kind throughout.
    if (餐桌解锁) return "table";
    if (菜架解锁) return "shelf";
    if (电梯) return "lift";
    return "station";
}

// --- set-up by stations and tables -------------------------------------------------------------

void UnlockManager::设置菜架str(std::string_view str) {
    // The paid key is derived from savestr, so it has to be created after the change.
    savestr = std::string(str);
    EnsurePaidKey();
}

void UnlockManager::InitSort(std::string_view str) {
    // A pad paid this frame is on its way out; re-arming it would only write a stray key.
    if (unlocked) return;
    if (!designSavestrKept) {
        designSavestr = savestr;
        designSavestrKept = true;
    }
    // Built from the design string, not from the current savestr, so a repeated call replaces the
    // table part instead of stacking prefixes.
    savestr = keys::TablePad(designSavestr, str);
    EnsurePaidKey();
    MakeItemNames();
}

// A shelf pad needs this before it is paid, because CheckIfUnlockOk passes the station on to
// ShelfPadPaid.
void UnlockManager::SetStation(Station* s) { Level::Bind(station, s); }

void UnlockManager::EnsurePaidKey() {
    engine::PreferenceStore& prefs = Prefs(*this);
    // Written only when absent, so earlier payments survive. The amount is stored as text and
    // parsed back to 64 bits.
    if (!prefs.HasKey(PaidKey())) prefs.SetString(PaidKey(), "0");
}

void UnlockManager::MakeItemNames() {
    // Cleared first, because InitSort can run more than once and would otherwise append the names
    // again.
    typeNeed.clear();
    for (TypeNeed t : typeNeeds) typeNeed.emplace_back(NameOf(t));
    typeOut.clear();
    for (TypeOut t : typeOuts) typeOut.emplace_back(NameOf(t));
}

// --- label ----------------------------------------------------------------------------------------

void UnlockManager::UpdateGroundText() {
    UnlockUI* label = unlockUI.Get();
    if (!label) return;
    const std::int64_t paid = Paid();
    // The text shows what is left and the bar what is paid: at price 500 with 125 paid, the text
    // is made from 375 and the bar stands at 0.25.
    if (engine::UIText* text = label->textMesh.Get()) text->text = "$" + SaveManager::NumDispose(needVale - paid, 2);
    if (engine::UIImage* bar = label->fill.Get()) {
        // A free pad counts as fully paid rather than dividing by zero.
        const double fraction = needVale > 0 ? static_cast<double>(paid) / static_cast<double>(needVale) : 1.0;
        bar->SetFillAmount(static_cast<float>(fraction));
    }
}

void UnlockManager::ShakeCashAnim() {
    UnlockUI* label = unlockUI.Get();
    engine::GameObject* icon = label ? label->cashObj.Get() : nullptr;
    if (!icon) return;
    engine::Sequence::Create(GetScene())
        .Append(engine::Tween::Scale(*icon, 1.2f, 0.08))
        .Append(engine::Tween::Scale(*icon, 1.0f, 0.08))
        .SetLink(*icon);
}

void UnlockManager::HideLabel() {
    if (UnlockUI* label = unlockUI.Get()) label->GetObject().SetActive(false);
}

// --- unlock ------------------------------------------------------------------------------------------

void UnlockManager::CheckIfUnlockOk(bool init) {
    if (unlocked) return;
    // Paid never returns more than a non-negative price, so a fully paid pad passes by equality.
    if (Paid() < needVale) return;
    // Set first: the actions below may call back into this pad (a table re-check).
    unlocked = true;
    unlocking = false;
    // Raised before the pad acts and is destroyed. On the Start check nothing was paid just now,
    // so there is no event.
    if (!init) RaisePaid();
    if (餐桌解锁) {
        UnlockTable();
        HideLabel();
    } else if (菜架解锁) {
        if (!Level::ShelfPadPaid(station)) Report("is a shelf pad without its station");
        HideLabel();
    } else if (电梯) {
        if (!init) PlayUnlockEffect();
        HideLabel();
        if (petroom)
            StartNextLevel(BuildPetroom());
        else
            Report("is a lift pad without a lift template (petroom)");
    } else {
        UnlockStation(init);
    }
    // The object goes but its paid key stays in the store, which is how a station pad rebuilds its
    // station on the next load.
    GetScene().Destroy(GetObject());
}

engine::GameObject& UnlockManager::BuildPetroom() {
    engine::Transform& self = GetTransform();
    // The new object becomes a sibling under the pad's parent, not a child, so it outlives the
    // pad's destruction.
    engine::GameObject& built = GetScene().Instantiate(*petroom, self.Position(), self.Rotation(), self.Parent());
    engine::Sequence::Create(GetScene())
        .Append(engine::Tween::Scale(built, 1.1f, 0.2))
        .Append(engine::Tween::Scale(built, 1.0f, 0.2))
        .SetLink(built);
    return built;
}

void UnlockManager::UnlockStation(bool init) {
    Station* built = nullptr;
    if (!petroom) {
        Report("is a station pad without a station template (petroom)");
    } else {
        engine::GameObject& made = BuildPetroom();
        built = Level::StationIn(made);
        if (!built) Report("built '" + petroom->ResourcePath() + "', which has no Station");
    }
    // Initialised before RegisterStation, so the level receives a station that already has its
    // save string, items and cook type.
    if (built)
        Level::InitStation(*built, 厨师升级代码, savestr, std::vector<ItemKind>(typeNeeds.begin(), typeNeeds.end()),
                           std::vector<ItemKind>(typeOuts.begin(), typeOuts.end()), NameOf(cookType), 默认食材数量,
                           Prefs(*this).GetInt(keys::UnlockedShelf(savestr)), 解锁菜架花费);
    HideLabel();
    if (!init) {
        PlayUnlockEffect();
        // Counted only on a fresh payment. The count is itself stored, so adding to it in the
        // Start check would raise it on every load.
        if (切菜位) {
            engine::PreferenceStore& prefs = Prefs(*this);
            prefs.SetInt(keys::kCuttingPadsPaid, prefs.GetInt(keys::kCuttingPadsPaid) + 1);
        } else if (built) {
            // The tables check again when they hear of the paid pad (TableManager).
            RegisterStation(*built);
        }
    } else if (!切菜位 && built) {
        // The station object is new on each load, so it must be registered again. Cutting stations
        // are not registered on either path.
        RegisterStation(*built);
    }
    // Comes after the count and the registration, so the sequence is updated with this pad already
    // taken into account.
    if (UnlockSort* sequence = Level::Of(*this).Sequence())
        sequence->UpdateShow();
    else
        Report("finds no UnlockSort to offer the next pads");
}

void UnlockManager::RegisterStation(Station& built) {
    if (!Level::Of(*this).RegisterChefStation(built)) Report("cannot register its station: the level has no UnlockSort");
}

void UnlockManager::PlayUnlockEffect() {
    if (!unlockEfx) return;
    engine::Transform& self = GetTransform();
    // Created without the pad as parent, since the pad is destroyed in the same unlock and would
    // take the effect with it.
    engine::GameObject& efx = GetScene().Instantiate(*unlockEfx, self.Position(), self.Rotation());
    efx.GetTransform().SetLocalScale(glm::vec3(kEffectScale));
    GetScene().Destroy(efx, kEffectSeconds);
}

void UnlockManager::Report(const std::string& message) const {
    ReportProblem("UnlockManager '" + GetObject().Name() + "' (" + savestr + "): " + message);
}

// --- calls into other subsystems ------------------------------------------------------------------

bool UnlockManager::PlayerMoving() const {
    return Level::PlayerMoving(playerController);
}

void UnlockManager::Haptic(int strength) { MultiHaptic::HapTic(*this, strength); }

void UnlockManager::UnlockTable() {
    if (!Level::UnlockTableAbove(GetObject())) Report("is a table pad with no table among its parents");
}

void UnlockManager::RaisePaid() {
    LevelEvent paid;
    paid.kind = LevelEventKind::PadPaid;
    paid.source = Id();
    paid.at = GetTransform().Position();
    // The event carries the full price, not the last installment.
    paid.amount = needVale;
    if (餐桌解锁)
        paid.pad = PadKind::Table;
    else if (菜架解锁)
        paid.pad = PadKind::Shelf;
    else if (电梯)
        paid.pad = PadKind::Lift;
    else
        paid.pad = 切菜位 ? PadKind::CuttingStation : PadKind::Station;
    Level::Of(*this).Raise(paid);
}

// Called from the Start check as well, so a lift pad found already paid builds its lift and asks
// for the next level again.
void UnlockManager::StartNextLevel(engine::GameObject& lift) {
    if (GameManager* game = Level::Of(*this).Game())
        game->NextLevel(lift);
    else
        Report("cannot start the next level: the level has no GameManager");
}

}  // namespace game
