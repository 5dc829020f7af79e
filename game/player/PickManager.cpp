/*
 * Carries out the chef's item and money handling: picks from boxes, exchanges with shelves, work
 * at stations, and piles and cash met on the way. Trigger callbacks choose a target and set
 * fillme, fillstation or getbystation; Update then does the transfers, FlyToHand puts arrivals on
 * the stack, and OnHandLanding settles them and frees the box for the next pick. The hand stack is
 * kept as itemList, currentCount and curHeight, which have to change together. Start must run
 * first, since it fetches the game manager and copies the tuning.
 */
#include "game/player/PickManager.h"

#include <cstdio>
#include <glm/geometric.hpp>

#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"
#include "game/core/GameServices.h"
#include "game/core/Item.h"
#include "game/core/MultiHaptic.h"
#include "game/core/OptionManager.h"
#include "game/core/SaveManager.h"
#include "game/core/GameManager.h"
#include "game/core/Waiting.h"
#include "game/player/Drop.h"
#include "game/player/FoodBox.h"
#include "game/player/Money.h"
#include "game/core/ThrowAnim.h"
#include "game/core/Level.h"
#include "game/core/Problems.h"

namespace game {

namespace {

constexpr std::string_view kWaitingPath = "Others/waiting";
constexpr std::string_view kPilePath = "Others/丢弃";
constexpr float kFromShelfSeconds = 0.15f;
constexpr float kFromPileSeconds = 0.15f;
constexpr double kPilePushSeconds = 0.2;
constexpr double kBillSlideSeconds = 0.1;
constexpr double kMarkerSeconds = 0.01;
constexpr float kBillRise = 0.13f;
constexpr float kBillColumnStep = -0.23f;
constexpr float kBillScale = 0.8f;
constexpr int kDefaultGao = 20;
// Countdowns are sums of float frame times; this keeps a 0.1 s countdown at
// 120 frames a second from running one frame long through rounding.
constexpr float kTimeTolerance = 1e-5f;

void Report(const engine::Component& at, const std::string& message) {
    ReportProblem("PickManager on '" + at.GetObject().Name() + "': " + message);
}

}  // namespace

// --- hooks ---------------------------------------------------------------------

void PickManager::Start() {
    anim = GetObject().GetComponent<engine::Animator>();
    FindSharedInstances();
    // Needs gameManager from the call above, and must come before the countdown is loaded so that
    // the first wait uses the tuned fillSpeed.
    CopyTuning();
    currentFillSpeed = fillSpeed;
    if (gao <= 0) {
        Report(*this, "gao (bills per column) must be positive, is " + std::to_string(gao) + "; using " +
                          std::to_string(kDefaultGao));
        gao = kDefaultGao;
    }

    const engine::Template& ring = Res(*this).RequireTemplate(kWaitingPath);
    engine::GameObject* root = UIRoot();
    engine::GameObject& ui = GetScene().Instantiate(ring, root ? &root->GetTransform() : nullptr);
    infoUI = &ui;
    waiting = ui.GetComponent<Waiting>();
    if (waiting)
        waiting->Init(&GetObject(), [self = engine::Ref<PickManager>(this)] {
            if (PickManager* pick = self.Get()) pick->LoadBack();
        });
    else
        Report(*this, "the template '" + std::string(kWaitingPath) + "' carries no Waiting");

    if (maxShow) {
        glm::vec3 p = maxShow->GetTransform().LocalPosition();
        maxShow->GetTransform().SetLocalPosition({p.x, 0.0f, p.z});
    }
}

void PickManager::Update() {
    // 1. Work supervision.
    if (InDrop()) {
        GetTransform().LookAt(worklook);
        if (glm::distance(GetTransform().Position(), worklook) > kWorkReach) StopWorking();
    }

    // 2. Box pick: one item at a time, the next only after the last one landed.
    if (fillme && foodBox && !inloading && !move) {
        if (currentCount >= 最多拿) return;  // a full stack also skips this frame's shelf transfer
        // Set before the wait starts and held through the flight, so later frames cannot take a
        // second item; OnHandLanding clears it, or LoadBack if the item has vanished.
        inloading = true;
        curPickFood = foodBox->GetOneFood();
        if (waiting) waiting->LoadNow(getSpeed, false);
    }

    // 3. Shelf gate.
    StationLink* shelf = Level::ResolveShelf(stationLink);
    // Returning here leaves the armed flags and the countdown as they are, so walking pauses the
    // timer instead of resetting it.
    if (!shelf || move) return;
    if (Level::ShelfBusy(*shelf)) return;

    // 4. and 5. Transfers share one countdown; each clears its flag when nothing moved.
    if (fillstation) FillShelf();
    if (getbystation) TakeFromShelf();
}

// A frame without a transfer, even one where the countdown is merely still running, ends by
// clearing the flag and the shelf, so InputShelfStay has to arm them again. A blocked attempt does
// not reload the countdown: it runs on below zero, and the next possible transfer happens at once.
void PickManager::FillShelf() {
    currentFillSpeed -= DeltaTime(*this);
    StationLink* shelf = Level::ResolveShelf(stationLink);
    const std::optional<ItemKind> need = shelf ? Level::ShelfTakes(*shelf) : std::nullopt;
    if (shelf && currentFillSpeed <= kTimeTolerance && !Level::ShelfFull(*shelf) && need && DoIHaveIt(*need)) {
        currentFillSpeed = fillSpeed;
        Haptic(1);
        PutDownCue();
        if (currentCount <= 0) hold = false;
        if (engine::GameObject* item = GetItemByStr(*need)) {
            Level::PutOnShelf(*shelf, item);
            // Relies on the index GetItemByStr has just stored; no other lookup may come between
            // the two calls.
            RemoveFromHand(static_cast<std::size_t>(当前选中物品idx));
            currentCount -= 1;
            if (maxShow) maxShow->SetActive(false);
            // The removed item has to be out of itemList by now, or its gap would still be counted
            // and leave a hole in the stack.
            UpdateHeight();
            if (currentCount <= 0) hold = false;
        }
        return;
    }
    fillstation = false;
    stationLink = nullptr;
}

// Uses the same countdown as FillShelf, so a transfer in either direction delays the next one in
// both, and a frame with both flags set can count down twice.
void PickManager::TakeFromShelf() {
    currentFillSpeed -= DeltaTime(*this);
    StationLink* shelf = Level::ResolveShelf(stationLink);
    if (shelf && currentFillSpeed <= kTimeTolerance && !Level::ShelfEmpty(*shelf) && currentCount < 最多拿) {
        currentFillSpeed = fillSpeed;
        if (engine::GameObject* item = Level::TakeFromShelf(*shelf)) FlyToHand(item, true, kFromShelfSeconds);
        // A second cue and pulse, even when the shelf gave nothing.
        Haptic(1);
        PickUpCue();
        hold = currentCount > 0;
        return;
    }
    getbystation = false;
    stationLink = nullptr;
}

void PickManager::OnTriggerEnter(engine::Collider& other) {
    engine::GameObject& o = other.GetObject();
    if (o.CompareTag("Money")) CollectCash(o);
    if (o.CompareTag("Drop") && !InDrop()) CollectPile(o);
}

void PickManager::OnTriggerStay(engine::Collider& other) {
    engine::GameObject& o = other.GetObject();
    if (o.CompareTag("Station")) {
        // Once work has begun this stays false, so the set-down in StationStay runs once per spell
        // of work and not in each physics step.
        if (Station* at = Level::StationAbove(o); at && !InDrop()) {
            if (Level::CanWork(*at))
                StationStay(o, *at);
            else if (!move)
                SetDownFullHands();
        }
    }
    if (o.CompareTag("FoodBox")) {
        if (FoodBox* box = o.GetComponentInParent<FoodBox>()) BoxStay(*box);
    }
    if (o.CompareTag("NEED")) {
        if (StationLink* shelf = Level::ShelfAbove(o)) InputShelfStay(*shelf);
    }
    if (o.CompareTag("OUT") && !InDrop()) {
        if (StationLink* shelf = Level::ShelfAbove(o)) OutputShelfStay(*shelf);
    }
}

void PickManager::OnTriggerExit(engine::Collider& other) {
    engine::GameObject& o = other.GetObject();
    if (o.CompareTag("FoodBox") && foodBox) {
        // Whichever box trigger was left, the current box closes; the next physics
        // step inside another box opens that one again.
        foodBox->SetGaizi(false, this);
        fillme = false;
        foodBox = nullptr;
    }
    // Leaving a shelf disarms filling only if it is the bound one; otherwise stepping out of one
    // trigger would cut off a neighbour.
    StationLink* current = Level::ResolveShelf(stationLink);
    if (o.CompareTag("NEED") && current && current == Level::ShelfAbove(o)) {
        fillstation = false;
        stationLink = nullptr;
    }
}

// --- walk-in rules --------------------------------------------------------------

void PickManager::StationStay(engine::GameObject& trigger, Station& at) {
    最多拿 = HandCapacityFromGame();
    Level::BindStation(station, &at);
    if (move) return;
    if (!Level::SelfWork(at)) {
        SetDownFullHands();
        return;
    }
    Level::WorkAt(at, true, this);
    SetAnimBool("Cut", true);
    ShowProps(true, Level::IsCutting(at));
    const glm::vec3 p = trigger.GetTransform().Position();
    worklook = {p.x, 0.0f, p.z};
    // SetDownPile moves the items but leaves these counters alone, so they are reset here; an
    // empty-handed chef gets the same reset and no pile.
    currentCount = 0;
    curHeight = 0.0f;
    if (maxShow) maxShow->SetActive(false);
    hold = false;
    if (!itemList.empty()) SetDownPile();
}

// Moves the items from the hand to a new pile by making them its children, which is where
// CollectPile later looks for them. Callers have to reset currentCount, curHeight, the marker and
// hold themselves.
void PickManager::SetDownPile() {
    const engine::Template& pileTemplate = Res(*this).RequireTemplate(kPilePath);
    engine::GameObject& pile = GetScene().Instantiate(pileTemplate);
    pile.GetTransform().SetPosition(holdpos ? holdpos->GetTransform().Position() : GetTransform().Position());
    for (const engine::Ref<Item>& item : itemList)
        if (Item* it = item.Get()) it->GetObject().GetTransform().SetParent(&pile.GetTransform(), true);
    itemList.clear();
    if (droppop) engine::Tween::Move(pile, droppop->GetTransform().Position(), kPilePushSeconds);
}

// Called again in each physics step at such a station; after a set-down the list is empty and the
// first check returns, so one stack makes one pile.
void PickManager::SetDownFullHands() {
    // Hands full of what no shelf takes could never fetch what the stations lack, and a
    // station the player cannot work would keep them full for good: set them down here.
    if (itemList.empty() || currentCount < HandCapacityFromGame()) return;
    if (Level::AShelfTakesFrom(*this)) return;
    SetDownPile();
    currentCount = 0;
    curHeight = 0.0f;
    if (maxShow) maxShow->SetActive(false);
    hold = false;
}

// With two overlapping boxes the last callback of the step wins; the other box sees in its own
// Update that it is no longer the current one and closes.
void PickManager::BoxStay(FoodBox& box) {
    fillme = true;
    最多拿 = HandCapacityFromGame();
    foodBox = &box;
    box.SetGaizi(true, this);
}

void PickManager::InputShelfStay(StationLink& shelf) {
    if (const std::optional<ItemKind> need = Level::ShelfTakes(shelf); need && DoIHaveIt(*need)) {
        Level::BindShelf(stationLink, &shelf);
        fillstation = true;
    } else {
        stationLink = nullptr;
        fillstation = false;
    }
}

void PickManager::OutputShelfStay(StationLink& shelf) {
    if (currentCount < 最多拿 && Level::ShelfPickable(shelf)) {
        Level::BindShelf(stationLink, &shelf);
        getbystation = true;
    } else {
        stationLink = nullptr;
        getbystation = false;
    }
}

void PickManager::CollectCash(engine::GameObject& cash) {
    Money* bill = cash.GetComponentInParent<Money>();
    if (!bill) {
        Report(*this, "the object '" + cash.Name() + "' is tagged Money but carries no Money");
        return;
    }
    // The wallet is credited on the bill's own schedule below; the event is for the others.
    LevelEvent collected;
    collected.kind = LevelEventKind::BillCollected;
    collected.source = bill->Id();
    collected.at = cash.GetTransform().Position();
    collected.amount = 一个钱的价值;
    Level::Of(*this).Raise(collected);
    // The two branches pay differently. A bill for the back is credited here at once, while
    // FlyToPlayer starts a routine that credits the wallet itself after its jump, so crediting in
    // that branch too would pay twice.
    if (钱背着) {
        // Untags the bill and turns its collider off before it is hung on the avatar, so it cannot
        // be collected again.
        bill->Stop();
        FlyToBack(bill->GetObject());
        CreditWallet(一个钱的价值);
    } else {
        bill->FlyToPlayer(GetObject());
    }
}

void PickManager::CollectPile(engine::GameObject& touched) {
    Drop* drop = touched.GetComponentInParent<Drop>();
    engine::GameObject& pile = drop ? drop->GetObject() : touched;
    // The whole pile comes back, whatever the capacity is now.
    std::vector<engine::GameObject*> children;
    // Gathered into a list first, because giving a child a new parent changes the children being
    // walked.
    for (engine::Transform* child : pile.GetTransform().Children())
        if (child->GetObject().GetComponent<Item>()) children.push_back(&child->GetObject());
    for (engine::GameObject* child : children) {
        if (holdpos) child->GetTransform().SetParent(&holdpos->GetTransform(), true);
        // No sound here, so a pile of several items does not buzz once for each; the count may end
        // above 最多拿, which just stops further picks.
        FlyToHand(child, false, kFromPileSeconds);
    }
    if (drop) drop->WaitDes();
    GetScene().Destroy(pile);
}

void PickManager::StopWorking() {
    if (Station* at = Level::ResolveStation(station)) Level::WorkAt(*at, false, this);
    station = nullptr;
    SetAnimBool("Cut", false);
    ShowProps(false, false);
}

bool PickManager::InDrop() const { return Level::WorkedBy(station, *this); }

void PickManager::StopWorkByNoFood() {
    // The station resets its own in-range state.
    station = nullptr;
    SetAnimBool("Cut", false);
    ShowProps(false, false);
}

void PickManager::AnimHaptic() {
    Haptic(1);
    if (Station* at = Level::ResolveStation(station)) Level::Chop(*at);
}

// `knife` picks one prop and `show` gates both: true and false shows only ganminzhang, while a
// false `show` hides the two whatever `knife` is.
void PickManager::ShowProps(bool show, bool knife) {
    if (kniefObj) kniefObj->SetActive(show && knife);
    if (ganminzhang) ganminzhang->SetActive(show && !knife);
}

void PickManager::SetAnimBool(std::string_view name, bool value) {
    if (engine::Animator* a = anim.Get()) a->SetBool(name, value);
}

// --- hand stack -------------------------------------------------------------------

float PickManager::GapOf(const Item& item) const { return item.大间隔 ? 间隔大 : 间隔; }

void PickManager::FlyToHand(engine::GameObject* food, bool sound, float t) {
    if (food) {
        Item* item = food->GetComponent<Item>();
        if (!item) {
            Report(*this, "'" + food->Name() + "' carries no Item and cannot go into the hand stack");
        } else {
            if (holdpos) food->GetTransform().SetParent(&holdpos->GetTransform(), true);
            // The item takes the old top and its own gap is added above it: with gaps of 0.15,
            // 0.25 and 0.15 the items go to 0, 0.15 and 0.40, and curHeight ends at 0.55.
            const float y = curHeight;
            curHeight += GapOf(*item);
            ThrowAnim(*food, glm::vec3(0.0f, y, 0.0f), t);
            hold = true;
            currentCount += 1;
            if (sound) {
                Haptic(1);
                PickUpCue();
            }
            itemList.emplace_back(item);
        }
    }
    UpdateFullMarker();
}

void PickManager::UpdateFullMarker() {
    if (!maxShow) return;
    if (currentCount < 最多拿) {
        maxShow->SetActive(false);
        return;
    }
    maxShow->SetActive(true);
    // The marker uses the normal gap for every item, bulky ones too.
    engine::Tween::LocalMoveY(*maxShow, 间隔 * static_cast<float>(currentCount), kMarkerSeconds);
}

engine::GameObject* PickManager::GetItemByStr(ItemKind kind) {
    for (std::size_t i = 0; i < itemList.size(); ++i) {
        Item* item = itemList[i].Get();
        if (item && item->type == kind) {
            当前选中物品idx = static_cast<std::int32_t>(i);
            return &item->GetObject();
        }
    }
    当前选中物品idx = -1;
    return nullptr;
}

engine::GameObject* PickManager::GetItemByStr(std::string_view name) {
    if (const std::optional<ItemKind> kind = ItemFromName(name)) return GetItemByStr(*kind);
    当前选中物品idx = -1;
    return nullptr;
}

bool PickManager::DoIHaveIt(ItemKind kind) const {
    for (const engine::Ref<Item>& item : itemList)
        if (item && item->type == kind) return true;
    return false;
}

bool PickManager::DoIHaveIt(std::string_view name) const {
    const std::optional<ItemKind> kind = ItemFromName(name);
    return kind && DoIHaveIt(*kind);
}

void PickManager::RemoveFromHand(std::size_t index) {
    // An index of -1 turns into a huge value when cast to size_t and fails this check, so a failed
    // lookup removes nothing.
    if (index < itemList.size()) itemList.erase(itemList.begin() + static_cast<std::ptrdiff_t>(index));
}

void PickManager::UpdateHeight() {
    // The index serves only as a sign that the last lookup found something; the whole stack is
    // laid out anew from the bottom. Taking the bulky item out of gaps 0.15, 0.25, 0.15 leaves the
    // others at 0 and 0.15 and curHeight at 0.30.
    if (当前选中物品idx < 0) return;
    curHeight = 0.0f;
    for (const engine::Ref<Item>& ref : itemList) {
        Item* item = ref.Get();
        if (!item) continue;
        item->GetObject().GetTransform().SetLocalPosition({0.0f, curHeight, 0.0f});
        curHeight += GapOf(*item);
    }
}

void PickManager::LoadBack() {
    if (engine::GameObject* food = curPickFood.Get()) {
        FlyToHand(food, true, 2.0f * getSpeed);
        return;
    }
    // The picked item is gone (destroyed while it waited): nothing will land,
    // so end the pick here or the box would never hand out another item.
    CanPickWait();
}

void PickManager::CanPickWait() { inloading = false; }

bool PickManager::BoxPickWaiting(const engine::GameObject& landed) const {
    // While a box pick is under way only its own item ends it: another item landing
    // (from a shelf or a pile) must not start a second pick over the first one.
    engine::GameObject* picked = curPickFood.Get();
    // If the picked item no longer exists this is false, so whichever item lands next frees the
    // box.
    return inloading && picked && picked != &landed;
}

void PickManager::OnHandLanding(engine::GameObject& item) {
    // The flight aimed at the height the item had when it was thrown; if items
    // below it left meanwhile, it lands in its present place instead of on top
    // of the next item.
    float y = 0.0f;
    // An item thrown at 0.40 over gaps of 0.15 and 0.25 lands at 0.15 if the bulky one has left.
    // One no longer in the list finds no match and keeps its position.
    for (const engine::Ref<Item>& ref : itemList) {
        Item* below = ref.Get();
        if (!below) continue;
        if (&below->GetObject() == &item) {
            item.GetTransform().SetLocalPosition({0.0f, y, 0.0f});
            break;
        }
        y += GapOf(*below);
    }
    if (!BoxPickWaiting(item)) CanPickWait();
}

void PickManager::ThrowAnim(engine::GameObject& food, const glm::vec3& target, float time) {
    ThrowStyle style = ThrowStyle::Player();
    style.onLanding = [this](engine::GameObject& item) { OnHandLanding(item); };
    // The game:: prefix is needed, since inside the class the plain name finds this three-argument
    // member and not the free function.
    game::ThrowAnim(*this, food, target, time, std::move(style));
}

FoodBox* PickManager::GetFoodBox() const { return foodBox.Get(); }

// --- bills on the back --------------------------------------------------------------

glm::vec3 PickManager::BackPlace(std::int32_t n) const {
    // The fallback keeps the division from meeting zero. With 20 bills per column, bill 45 is the
    // sixth of the third column: 45 % 20 = 5 gives 5 × 0.13 = 0.65 up, and 45 / 20 = 2 gives 2 ×
    // -0.23 = -0.46 in z.
    const std::int32_t column = gao > 0 ? gao : kDefaultGao;
    return {0.0f, static_cast<float>(n % column) * kBillRise, static_cast<float>(n / column) * kBillColumnStep};
}

void PickManager::FlyToBack(engine::GameObject& itm) {
    engine::Transform& t = itm.GetTransform();
    // Parented first, because the rotation, scale and slide that follow are all local to the
    // anchor.
    if (backpos) t.SetParent(&backpos->GetTransform(), true);
    t.SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    t.SetLocalScale(glm::vec3(kBillScale));
    engine::Tween::LocalMove(itm, BackPlace(currentCountMoy), kBillSlideSeconds);
    currentCountMoy += 1;
    moyCarryList.emplace_back(&itm);
}

void PickManager::SpawnToBack() {
    if (!moneyPrefab) {
        Report(*this, "moneyPrefab is not set; no bill can be put on the back");
        return;
    }
    engine::GameObject& bill =
        GetScene().Instantiate(*moneyPrefab, backpos ? &backpos->GetTransform() : nullptr);
    engine::Transform& t = bill.GetTransform();
    t.SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    t.SetLocalScale(glm::vec3(kBillScale));
    t.SetLocalPosition(BackPlace(currentCountMoy));
    currentCountMoy += 1;
    moyCarryList.emplace_back(&bill);
}

// Takes the bill placed last, so the lower places stay filled and currentCountMoy again names the
// first free one. The wallet is left alone, and a `c` larger than the stack stops when it is
// empty.
void PickManager::SpendOneMoney(int c) {
    for (int i = 0; i < c; ++i) {
        if (moyCarryList.empty()) return;
        engine::Ref<engine::GameObject> bill = moyCarryList.back();
        moyCarryList.pop_back();
        currentCountMoy -= 1;
        if (engine::GameObject* b = bill.Get()) GetScene().Destroy(*b);
    }
}

// --- calls into other subsystems ------------------------------------------------------

void PickManager::FindSharedInstances() {
    saveManager = Level::Of(*this).Save();
    gameManager = Level::Of(*this).Game();
}

void PickManager::CopyTuning() {
    GameManager* game = gameManager.Get();
    if (!game) {
        Report(*this, "no GameManager in the scene; the tuning values keep their defaults");
        return;
    }
    // Copied once, so a later change in the game manager is not seen here; the hand capacity
    // differs, being read afresh through HandCapacityFromGame.
    一个钱的价值 = game->一个钱的价值;
    钱背着 = game->钱背着;
    fillSpeed = game->小人拿取间隔;
    getSpeed = game->从箱子拿取间隔;
}

engine::GameObject* PickManager::UIRoot() const {
    GameManager* game = gameManager.Get();
    return game ? game->infoParent.Get() : nullptr;
}

std::int32_t PickManager::HandCapacityFromGame() const {
    GameManager* game = gameManager.Get();
    return game ? game->最多徒手搬运 : 最多拿;
}

void PickManager::Haptic(int strength) { MultiHaptic::HapTic(*this, strength); }

void PickManager::PickUpCue() {
    if (OptionManager* options = optionManager.Get()) options->OnShiqu();
}

void PickManager::PutDownCue() {
    if (OptionManager* options = optionManager.Get()) options->OnFangzhi();
}

void PickManager::CreditWallet(std::int64_t amount) {
    // Reached only for bills that go onto the back; flying bills are credited by Money.
    if (SaveManager* save = saveManager.Get()) save->UpdateMoney(amount);
}

}  // namespace game

