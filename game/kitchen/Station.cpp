/*
 * Runs a kitchen station that turns ingredients from its input shelves into products. Init builds
 * the shelves, progress ring and worker from the store; after that a cycle repeats: CookOneFood
 * piles one item per shelf onto the board, Update adds progress, and CompleteProduct puts out the
 * product and starts the next gather. The flags putfood (gathering) and 备菜完成 (pile ready) keep the
 * phases apart, while inRange and craftWork decide whose speed counts. Unlocking a shelf raises
 * 当前解锁idx, which adds an input shelf and moves the station to the next product.
 */
#include "game/kitchen/Station.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Template.h"
#include "engine/scene/Transform.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "game/core/FoodValue.h"
#include "game/core/GameManager.h"
#include "game/core/GameServices.h"
#include "game/core/SaveKeys.h"
#include "game/core/SaveManager.h"
#include "game/core/StoredValue.h"
#include "game/kitchen/CraftAI.h"
#include "game/kitchen/StationLink.h"
#include "game/core/Waiting.h"
#include "game/core/ThrowAnim.h"
#include "game/core/Level.h"
#include "game/core/Problems.h"

namespace game {

namespace {

// Progress is a sum of float frame times; without a little slack a 5 s product at
// 120 frames a second would finish one frame late through rounding.
constexpr float kProgressTolerance = 1e-4f;

// Flying items aim 0.25 above the item they will rest on; the landing callback in ThrowAnim then
// settles them at the local offset kOnPile, 0.2 up.
const glm::vec3 kPileOffset{0.0f, 0.25f, 0.0f};
const glm::vec3 kOnPile{0.0f, 0.2f, 0.0f};
const glm::vec3 kChopSquash{1.5f, 0.6f, 1.5f};
constexpr double kChopSquashSeconds = 0.08;
constexpr double kChopRestSeconds = 0.07;
constexpr double kSplashLifetime = 2.0;

const glm::vec3 kArrowPop{1.32f, 2.2f, 0.77f};
constexpr float kArrowRest = 1.1f;
constexpr double kArrowPopSeconds = 0.15;
constexpr double kArrowSettleSeconds = 0.1;
constexpr double kArrowShrinkSeconds = 0.1;

constexpr double kChefDataFirst = 0.2, kChefDataPeriod = 0.1;

// Which station's last shelf opens the stairs, by level: any station on level 1, the
// level's last chef station ("make2" on level 2, "make6" from level 3) afterwards.
bool OpensStairs(std::int32_t level, std::string_view station) {
    if (level == 1) return true;
    if (level == 2) return station == "make2";
    // A level below 1 matches none of the cases, so no station opens the stairs there.
    return level >= 3 && station == "make6";
}
constexpr double kArrowFirst = 0.2, kArrowPeriod = 0.05;

}  // namespace

// --- cooking cycle --------------------------------------------------------------------

bool Station::CanWork() const {
    // The output is tested before 备菜完成, so a finished pile does not count as work while the stack
    // is full.
    if (OutputBlocked()) return false;
    if (备菜完成) return true;
    for (const auto& shelf : needStations)
        if (const StationLink* s = shelf.Get(); s && s->curcount <= 0) return false;
    return true;
}

bool Station::OutputBlocked() const {
    // Only a cutting station stacks its products; a full stack means the next product
    // would have nowhere to go.
    if (!IsCutting()) return false;
    const StationLink* out = outStationLink.Get();
    return out && out->curcount >= out->maxcount;
}

void Station::InWorking(bool worknow, PickManager* pm) {
    // The station's knife is hidden while someone works. If the worker is already working, the
    // player's coming or going must not change it; CraftGoToWork has the mirrored test on inRange.
    if (!craftAI || !craftAI->working) ShowKnife(!worknow);
    Level::RememberWorker(pickManager, pm);
    inRange = worknow;
    // putfood blocks a second gather while one is running; without it two routines would take
    // items for the same pile. A call with worknow false can start a gather too.
    if (!备菜完成 && !putfood) StartRoutine(CookOneFood());
}

void Station::CraftGoToWork(bool worknow) {
    if (!inRange) ShowKnife(!worknow);
    if (!备菜完成 && !putfood) StartRoutine(CookOneFood());
}

void Station::ShakeFoodByCutting(bool AI) {
    engine::GameObject* food = 当前准备食物.Get();
    if (!food) return;
    // One chop takes 0.08 + 0.07 = 0.15 s: the food is flattened to 0.6 of its height and widened
    // to 1.5, then returns to scale 1.
    engine::Sequence::Create(GetScene())
        .Append(engine::Tween::Scale(*food, kChopSquash, kChopSquashSeconds))
        .Append(engine::Tween::Scale(*food, 1.0f, kChopRestSeconds));
    if (!溅射粒子efx) {
        Report("no splash effect template (溅射粒子efx)");
        return;
    }
    engine::GameObject* board = 案板位置.Get();
    const glm::vec3 at = board ? board->GetTransform().Position() : GetTransform().Position();
    engine::GameObject& splash = GetScene().Instantiate(*溅射粒子efx, at, GetTransform().Rotation(), &GetTransform());
    if (AI)
        if (auto* sound = splash.GetComponentInChildren<engine::AudioSource>(true)) sound->SetEnabled(false);
    GetScene().Destroy(splash, kSplashLifetime);
}

engine::Routine Station::CookOneFood() {
    putfood = true;
    bool cannot = OutputBlocked();
    for (const auto& shelf : needStations)
        if (const StationLink* s = shelf.Get(); s && s->Empty()) cannot = true;
    // Nothing has been taken yet, so the gather can be dropped whole; clearing putfood lets a
    // later call try again.
    if (cannot) {
        putfood = false;
        co_return;
    }
    // From the last shelf to the first: each item lands on the next shelf's top item,
    // and shelf 0's item carries the whole pile onto the board.
    const std::size_t n = needStations.size();
    // With three shelves k runs 2, 1, 0: the item of shelf 2 flies onto the top item of shelf 1,
    // that one then onto shelf 0's, and the last one to the board.
    std::size_t k = n;
    for (std::size_t round = 0; round < n; ++round) {
        --k;
        StationLink* shelf = needStations[k].Get();
        engine::GameObject* item = shelf ? shelf->GetTopOneFood() : nullptr;
        if (shelf) shelf->RemoveOnFood(item);
        if (item) {
            if (k > 0) {
                StationLink* next = needStations[k - 1].Get();
                if (engine::GameObject* below = next ? next->GetTopOneFood() : nullptr)
                    ThrowAnim(*item, below->GetTransform().Position() + kPileOffset, kGatherFlight, below);
            } else {
                engine::GameObject* board = 案板位置.Get();
                ThrowAnim(*item, board ? board->GetTransform().Position() : GetTransform().Position(), kGatherFlight,
                          nullptr);
                当前准备食物 = item;
                // Set as shelf 0's item takes off, not when it lands, so Update may already add
                // progress during the flight. If shelf 0 yields no item, the flag stays false and
                // no product is started.
                备菜完成 = true;
            }
        }
        co_await engine::WaitSeconds{kGatherGap};
    }
    putfood = false;
}

void Station::Update() {
    if (备菜完成) {
        const float dt = DeltaTime(*this);
        // Player and worker add up. At a cutting speed of 1, a frame of 0.02 s with both at the
        // board yields 0.04, and a product with allProgress 5 takes 2.5 s instead of 5.
        if (inRange) curCookProgress += dt * (IsCutting() ? CuttingSpeed() : SushiSpeed());
        if (craftWork) {
            haveCooker = true;
            curCookProgress += dt * (IsCutting() ? CuttingSpeed() : 厨师制作查询速度);
        }
        if (Waiting* ring = waiting.Get())
            ring->LoadNowByStation(allProgress > 0.0f ? curCookProgress / allProgress : 1.0f, FireEffect() && inRange);
        // While a product is held, 备菜完成 stays set and progress stays at allProgress, so this test
        // passes again each frame and the product comes out once CompleteProduct finds room.
        if (curCookProgress + kProgressTolerance >= allProgress) CompleteProduct();
    }
    // Without a worker the mark is left as it is. With one, it shows when the station cannot work,
    // which includes a full output stack at a cutting station, not just empty shelves.
    if (CraftAI* worker = craftAI.Get())
        if (engine::GameObject* mark = 无食材感叹号.Get()) mark->SetActive(!CanWork() && !worker->working);
}

void Station::CompleteProduct() {
    // A product with nowhere to go waits, done, on the board.
    auto hold = [this] {
        // Progress is cut back to allProgress on each attempt, so it does not keep growing while
        // the product waits. The player is sent away once per visit, since ReleasePlayer clears
        // inRange.
        curCookProgress = allProgress;
        if (inRange) ReleasePlayer();
    };
    // The three checks that can refuse come before any change: a refusal keeps the ingredients on
    // the board and the progress full, and nothing has been created that would need removing.
    if (OutputBlocked()) return hold();
    // The product follows the unlock index: at 当前解锁idx 1 the station uses shelves 0 and 1 and
    // makes outItems[1].
    const ItemKind* product = KindAt(outItems, 当前解锁idx, "product");
    if (!product) return hold();
    const std::string path = "Food/" + std::string(NameOf(*product));
    const engine::Template* tmpl = Res(*this).LoadTemplate(path);
    if (!tmpl) {
        Report("no product template \"" + path + "\"; the ingredients wait on the board");
        return hold();
    }

    curCookProgress = 0.0f;
    engine::GameObject& made = GetScene().Instantiate(*tmpl);
    if (FoodValue* value = made.GetComponent<FoodValue>()) {
        std::int32_t portions = 厨师制作品质;
        const auto variants = static_cast<std::int32_t>(value->count.size());
        // With level 5 and 3 portion variants, portions becomes 3. An item with no variants at all
        // skips the limit and is loaded with the full level.
        if (portions > variants && variants > 0) {
            Report("chef output level " + std::to_string(portions) + " but \"" + path + "\" has only " +
                   std::to_string(variants) + " portion variants; making the largest");
            portions = variants;
        }
        value->Load(portions);
    } else {
        Report("product \"" + path + "\" has no FoodValue; its portions and price stay the template's");
    }
    engine::GameObject* board = 案板位置.Get();
    made.GetTransform().SetPosition(board ? board->GetTransform().Position() : GetTransform().Position());
    if (StationLink* out = outStationLink.Get()) {
        made.GetTransform().SetParent(out->putpos ? &out->putpos->GetTransform() : &out->GetTransform(), true);
        if (IsCutting())
            out->PutOnOne(&made, true);
        else
            out->MakeOverOne(&made);
    }
    LevelEvent madeEvent;
    madeEvent.kind = LevelEventKind::ProductMade;
    madeEvent.source = Id();
    madeEvent.at = made.GetTransform().Position();
    madeEvent.item = *product;
    madeEvent.amount = 厨师制作品质;
    Level::Of(*this).Raise(madeEvent);
    // The other ingredients are parented to the item below them when they land, so shelf 0's item
    // stands for the whole pile.
    if (engine::GameObject* used = 当前准备食物.Get()) GetScene().Destroy(*used);
    // Cleared before CanWork, which returns true for a prepared pile without looking at the
    // shelves and would hide that they have run empty.
    备菜完成 = false;
    if (CanWork())
        StartRoutine(CookOneFood());
    else
        ReleasePlayer();
}

void Station::ReleasePlayer() {
    Level::SendPlayerAway(pickManager, *this);
    inRange = false;
}

void Station::ThrowAnim(engine::GameObject& food, const glm::vec3& target, float time, engine::GameObject* p) {
    ThrowStyle style = ThrowStyle::Station();
    if (p) {
        // Held as a Ref because the item below can be destroyed during the flight; the callback
        // then finds null and leaves the flying item unparented.
        engine::Ref<engine::GameObject> onto(p);
        style.onLanding = [onto](engine::GameObject& item) {
            engine::GameObject* below = onto.Get();
            if (!below) return;
            item.GetTransform().SetParent(&below->GetTransform(), true);
            item.GetTransform().SetLocalPosition(kOnPile);
        };
    }
    game::ThrowAnim(*this, food, target, time, std::move(style));
}

void Station::ShowKnife(bool show) {
    if (engine::GameObject* knife = 刀.Get()) knife->SetActive(show);
}

// --- setup, unlock and save -------------------------------------------------------------

void Station::Init(std::int32_t index, std::string_view save, const std::vector<ItemKind>& needs,
                   const std::vector<ItemKind>& outs, std::string_view cooktype, std::int32_t 默认有几个,
                   std::int32_t unlockIndex, const std::vector<std::int32_t>& needmoys) {
    savestr = std::string(save);
    if (!Prefs(*this).HasKey(HaveCraftKey())) StoreInt(HaveCraftKey(), 0);
    player = GetScene().FindWithTag("Player");
    indexx = index;
    defultCount = 默认有几个;
    needItems = needs;
    outItems = outs;
    typeNeed.clear();
    for (ItemKind k : needItems) typeNeed.emplace_back(NameOf(k));
    typeOut.clear();
    for (ItemKind k : outItems) typeOut.emplace_back(NameOf(k));
    cookType = std::string(cooktype);
    needMoneys = needmoys;

    FindGameManager();
    if (const engine::Template* ring = Res(*this).LoadTemplate("Others/waiting")) {
        engine::GameObject& made = GetScene().Instantiate(*ring, UIRoot());
        infoUI = &made;
        waiting = made.GetComponent<Waiting>();
        if (Waiting* w = waiting.Get())
            w->InitStation(&GetObject(), this);
        else
            Report("the progress ring \"Others/waiting\" has no Waiting component");
    } else {
        Report("no progress-ring template \"Others/waiting\"");
    }

    // Shelves, product and shelf pad all follow this index, so it is bounded before any of them is
    // built.
    当前解锁idx = BoundUnlockIndex(unlockIndex);
    // The chef's stack height is the input shelves' capacity: take it before the
    // shelves restore their counts, not 0.2 s later at the first refresh.
    if (!IsCutting()) 刷新厨师数据();
    InitAllNeedAndOut(当前解锁idx, true);
    // A stored 1 means the worker was hired earlier; passing true places it at its post, if there
    // is one, rather than at the spawn point.
    if (StoredInt(HaveCraftKey()) == 1) SpawnWorker(true);
    if (!IsCutting()) {
        刷新当前可解锁菜架();
        InvokeRepeating("刷新厨师数据", kChefDataFirst, kChefDataPeriod);
    }
    InvokeRepeating("更新升级箭头显示隐藏", kArrowFirst, kArrowPeriod);
}

std::string Station::NeedKey(std::int32_t i) const { return keys::ShelfCount(savestr, i); }
std::string Station::OutKey(std::int32_t k) const { return keys::OutputCount(savestr, k); }
std::string Station::HaveCraftKey() const { return keys::WorkerHired(savestr); }
std::string Station::UnlockIndexKey() const { return keys::UnlockedShelf(savestr); }

std::int32_t Station::BoundUnlockIndex(std::int32_t stored) {
    // A shelf pad is offered while another ingredient follows, and paying it moves to the
    // next product only while there is one: the index never passes either list's end.
    const auto reach = static_cast<std::int32_t>(std::min(needItems.size(), outItems.size())) - 1;
    // Three ingredients and two products give a reach of 1. An empty list gives -1, which is
    // raised to 0 to keep the range valid.
    return BoundStored(Prefs(*this), UnlockIndexKey(), stored, 0, std::max(reach, 0),
                       "the " + std::to_string(needItems.size()) + " ingredients and " +
                           std::to_string(outItems.size()) + " products of station " + savestr);
}

std::int32_t Station::LargestInputCapacity() const {
    // The shelf takes items only up to its capacity; for an assembling station that
    // grows with the chef's stack height, up to the top step of the level's list.
    std::int32_t largest = 输入限制;
    // Heights are cut to whole items, so 8.5 counts as 8. Infinite and NaN values are skipped and
    // the clamp stops at 1e9, because converting a float outside the int32 range is undefined.
    if (!IsCutting())
        if (const SaveManager* save = Level::Of(*this).Save())
            for (float height : save->厨师堆叠高度)
                if (std::isfinite(height))
                    largest = std::max(largest, static_cast<std::int32_t>(std::clamp(height, 0.0f, 1.0e9f)));
    return largest;
}

void Station::InitAllNeedAndOut(std::int32_t curCountIndex, bool init) {
    if (init) {
        // Only the highest shelf gets the default.
        if (curCountIndex >= 0 && curCountIndex < static_cast<std::int32_t>(needItems.size()) &&
            !Prefs(*this).HasKey(NeedKey(curCountIndex)))
            StoreInt(NeedKey(curCountIndex), defultCount);
        // A restored index of 2 builds shelves 0, 1 and 2; a later unlock adds just the new one in
        // the else branch.
        for (std::int32_t i = 0; i <= curCountIndex; ++i) AddInputShelf(i);
    } else {
        AddInputShelf(curCountIndex);
    }
    if (init) {
        if (curCountIndex >= 0 && curCountIndex < static_cast<std::int32_t>(outItems.size()) &&
            !Prefs(*this).HasKey(OutKey(curCountIndex)))
            StoreInt(OutKey(curCountIndex), 0);
        if (engine::GameObject* rack = 输出架子位置.Get()) {
            if (StationLink* out = MakeShelf(*rack, glm::vec3(0.0f))) {
                outStationLink = out;
                outStation.assign(1, outStationLink);
            }
        } else {
            Report("no output shelf position (输出架子位置)");
        }
    }
    InitOutputShelf(curCountIndex);
}

void Station::AddInputShelf(std::int32_t i) {
    const ItemKind* ingredient = KindAt(needItems, i, "ingredient");
    if (!ingredient) return;
    engine::GameObject* rack = 输入架子位置.Get();
    if (!rack) {
        Report("no input shelf position (输入架子位置)");
        return;
    }
    const std::int32_t count =
        ReadBounded(Prefs(*this), NeedKey(i), 0, LargestInputCapacity(),
                    IsCutting() ? "the shelf's capacity (输入限制)"
                                : "the shelf capacities the level reaches (输入限制 or the top 厨师堆叠高度)");
    // Shelf i stands i times kShelfSpacing along the rack's x axis, so shelf 0 sits at the rack's
    // origin.
    StationLink* shelf = MakeShelf(*rack, glm::vec3(kShelfSpacing * static_cast<float>(i), 0.0f, 0.0f));
    if (!shelf) return;
    needStations.emplace_back(shelf);
    shelf->Init(this, 输入限制, true, "NEED", *ingredient, count, NeedKey(i), true);
}

void Station::InitOutputShelf(std::int32_t k) {
    const ItemKind* product = KindAt(outItems, k, "product");
    StationLink* out = outStationLink.Get();
    if (!product || !out) return;
    // Each product index has its own key, so the count of an earlier product is not read for the
    // next one.
    const std::int32_t count = ReadBounded(Prefs(*this), OutKey(k), 0, 输出限制, "the output shelf's capacity (输出限制)");
    out->Init(this, 输出限制, false, "OUT", *product, count, OutKey(k), 输出产品可以被捡起);
}

StationLink* Station::MakeShelf(engine::GameObject& parent, const glm::vec3& localPosition) {
    if (!菜架子) {
        Report("no shelf template (菜架子)");
        return nullptr;
    }
    engine::Transform& rack = parent.GetTransform();
    engine::GameObject& made =
        GetScene().Instantiate(*菜架子, rack.TransformPoint(localPosition), rack.Rotation(), &rack);
    made.GetTransform().SetLocalPosition(localPosition);
    made.GetTransform().SetLocalEulerAngles(glm::vec3(0.0f));
    StationLink* shelf = made.GetComponent<StationLink>();
    if (!shelf) {
        Report("the shelf template (菜架子) has no StationLink");
        GetScene().Destroy(made);
    }
    return shelf;
}

void Station::SpawnWorker(bool init) {
    if (!craft) {
        Report("no worker template (craft); nobody is hired");
        return;
    }
    engine::Transform* spawn = WorkerSpawnPoint();
    engine::GameObject* post = workpos.Get();
    glm::vec3 at = spawn ? spawn->Position() : GetTransform().Position();
    // A restored hire starts at its post.
    if (init && post) at = post->GetTransform().Position();
    engine::GameObject& made = GetScene().Instantiate(*craft, at, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), WorkerPool());
    craftAI = made.GetComponentInChildren<CraftAI>(true);
    CraftAI* worker = craftAI.Get();
    if (!worker) {
        Report("the worker template (craft) has no CraftAI; nobody is hired");
        GetScene().Destroy(made);
        return;
    }
    // The last argument decides the worker's prop, the knife when true. haveCooker is set after
    // the checks, so a failed spawn leaves it unchanged.
    worker->Init(this, kWorkerSpeed, post, 输出产品可以被捡起);
    haveCooker = true;
}

void Station::刷新当前可解锁菜架() {
    if (当前解锁idx + 1 >= static_cast<std::int32_t>(needItems.size())) return;
    // At index 0 the pad stands at slot 1 and costs needMoneys[1], while its save key carries
    // index 0, the shelf it continues from.
    const std::int32_t next = 当前解锁idx + 1;
    if (next < 0 || next >= static_cast<std::int32_t>(needMoneys.size())) {
        Report("shelf " + std::to_string(next) + " has no price (the level gives " +
               std::to_string(needMoneys.size()) + " shelf prices); no shelf pad is offered");
        return;
    }
    engine::GameObject* rack = 输入架子位置.Get();
    if (!unlockMgr || !rack) {
        Report("no shelf-pad template (unlockMgr) or input shelf position; no shelf pad is offered");
        return;
    }
    const glm::vec3 local(kShelfSpacing * static_cast<float>(next), 0.0f, 0.0f);
    engine::Transform& at = rack->GetTransform();
    engine::GameObject& pad = GetScene().Instantiate(*unlockMgr, at.TransformPoint(local), at.Rotation(), &at);
    pad.GetTransform().SetLocalPosition(local);
    pad.GetTransform().SetLocalEulerAngles(glm::vec3(0.0f));
    OfferShelfPad(pad, keys::ShelfPad(savestr, 当前解锁idx), needMoneys[static_cast<std::size_t>(next)]);
}

void Station::刷新雇用厨师() {
    if (haveCooker) return;
    SpawnWorker(false);
    StoreInt(HaveCraftKey(), 1);
}

void Station::刷新厨师数据() {
    // The casts drop the fraction: a stack value of 4.9 gives a capacity of 4.
    输入限制 = static_cast<std::int32_t>(ChefValue(UpgradeStat::ChefStack));
    厨师制作查询速度 = ChefValue(UpgradeStat::ChefSpeed);
    厨师制作品质 = static_cast<std::int32_t>(ChefValue(UpgradeStat::ChefOutput));
}

void Station::当解锁菜架时保存() {
    // With three products a stored index of 2 is the last: 2 + 1 >= 3 ends here and leaves store
    // and shelves untouched.
    if (StoredInt(UnlockIndexKey()) + 1 >= static_cast<std::int32_t>(outItems.size())) return;
    StoreInt(UnlockIndexKey(), 当前解锁idx + 1);
    // The index has to move before the next two calls: the first builds the shelf at it, the
    // second offers the pad for the one after.
    当前解锁idx = StoredInt(UnlockIndexKey());
    InitAllNeedAndOut(当前解锁idx, false);
    刷新当前可解锁菜架();
    OpenHiring();

    const bool qualifies = OpensStairs(StoredLevel(), savestr);
    // The stored index is already the new one here, so the last product of three passes as 2 + 1
    // == 3.
    if (qualifies && StoredInt(UnlockIndexKey()) + 1 == static_cast<std::int32_t>(outItems.size())) OpenStairs();
}

bool Station::厨师满级() {
    maxLevel = PanelSaysChefAtTop();
    return maxLevel;
}

void Station::更新升级箭头显示隐藏() {
    engine::GameObject* zone = 升级系统obj.Get();
    // Once the chef is at the top the zone is switched off at the end of this method, and later
    // timer calls stop here.
    if (!zone || !zone->ActiveInHierarchy()) return;
    engine::Transform* arrowPlace = zone->GetTransform().Child(0);
    engine::GameObject* arrow = arrowPlace ? &arrowPlace->GetObject() : nullptr;
    if (!arrow) Report("the chef-upgrade zone (升级系统obj) has no arrow child");

    const bool atTop = 厨师满级();
    engine::GameObject* avatar = player.Get();
    const bool near =
        avatar && glm::distance(avatar->GetTransform().Position(), zone->GetTransform().Position()) < kArrowReach;
    if (near && !atTop) {
        // The arrow's own active flag records that the zone is shown, so the pop plays once per
        // approach although this runs every 0.05 s.
        if (arrow && !arrow->ActiveSelf()) {
            zone->GetTransform().SetLocalScale(glm::vec3(0.0f));
            engine::Sequence::Create(GetScene())
                .Append(engine::Tween::Scale(*zone, kArrowPop, kArrowPopSeconds))
                .Append(engine::Tween::Scale(*zone, kArrowRest, kArrowSettleSeconds));
            arrow->SetActive(true);
        }
    } else if (arrow && arrow->ActiveSelf()) {
        engine::Tween::Scale(*zone, 0.0f, kArrowShrinkSeconds);
        // Delayed by the length of the shrink, so the arrow goes off when the zone has reached
        // scale 0.
        Invoke("HIdeUP", kArrowShrinkSeconds);
    }
    if (atTop) zone->SetActive(false);
}

void Station::HIdeUP() {
    engine::GameObject* zone = 升级系统obj.Get();
    engine::Transform* arrowPlace = zone ? zone->GetTransform().Child(0) : nullptr;
    if (arrowPlace && arrowPlace->GetObject().ActiveSelf()) arrowPlace->GetObject().SetActive(false);
}

// --- helpers ---------------------------------------------------------------------------

const ItemKind* Station::KindAt(const std::vector<ItemKind>& kinds, std::int32_t index, const char* what) const {
    // The pointer goes into the vector itself, so it holds until that list is changed. With two
    // kinds, index 2 is out of range and gives null.
    if (index >= 0 && index < static_cast<std::int32_t>(kinds.size())) return &kinds[static_cast<std::size_t>(index)];
    Report(std::string(what) + " index " + std::to_string(index) + " is outside the " +
           std::to_string(kinds.size()) + " " + what + "s the level gives");
    return nullptr;
}

void Station::Report(const std::string& message) const {
    // Update and the timers can meet the same problem many times a second; the set lets each
    // distinct text through once per station. A message with different numbers counts as a new
    // one.
    if (!reported.insert(message).second) return;
    ReportProblem("Station '" + savestr + "': " + message);
}

int Station::StoredInt(const std::string& key) const { return Prefs(*this).GetInt(key); }
void Station::StoreInt(const std::string& key, int value) { Prefs(*this).SetInt(key, value); }

// --- calls into other subsystems -------------------------------------------------------

void Station::FindGameManager() {
    gameManager = Level::Of(*this).Game();
    if (!gameManager) Report("no GameManager in the scene");
}

engine::Transform* Station::UIRoot() const {
    if (GameManager* gm = gameManager.Get())
        if (engine::GameObject* root = gm->infoParent.Get()) return &root->GetTransform();
    Report("no UI root (GameManager.infoParent) for the progress ring");
    return nullptr;
}

engine::Transform* Station::WorkerPool() const {
    if (GameManager* gm = gameManager.Get())
        if (engine::GameObject* pool = gm->craftPool.Get()) return &pool->GetTransform();
    Report("no worker container (GameManager.craftPool)");
    return nullptr;
}

engine::Transform* Station::WorkerSpawnPoint() const {
    if (GameManager* gm = gameManager.Get())
        if (engine::GameObject* spawn = gm->craftSpawnPos.Get()) return &spawn->GetTransform();
    Report("no worker spawn point (GameManager.craftSpawnPos); the worker starts at the station");
    return nullptr;
}

float Station::CuttingSpeed() const {
    if (GameManager* gm = gameManager.Get()) return gm->切菜速度;
    Report("no GameManager: cutting makes no progress");
    return 0.0f;
}

float Station::SushiSpeed() const {
    if (GameManager* gm = gameManager.Get()) return gm->制作寿司速度;
    Report("no GameManager: sushi making makes no progress");
    return 0.0f;
}

bool Station::FireEffect() const {
    GameManager* gm = gameManager.Get();
    // Silent without a GameManager, because FindGameManager has already reported that during Init.
    return gm && gm->加速火效果;
}

float Station::ChefValue(UpgradeStat stat) const {
    // Values are looked up per station through indexx. The fallback of 0 makes 刷新厨师数据 set
    // capacity, speed and output to 0.
    if (SaveManager* save = Level::Of(*this).Save()) return save->GetValue(stat, indexx);
    Report("no SaveManager: chef values cannot be read");
    return 0.0f;
}

std::int32_t Station::StoredLevel() const { return StoredInt(std::string(keys::kLevel)); }

void Station::OfferShelfPad(engine::GameObject& pad, const std::string& padSave, std::int64_t price) {
    if (!Level::OfferShelfPad(pad, padSave, price, *this, unlockManager)) Report("the shelf-pad template (unlockMgr) has no UnlockManager");
}

void Station::OpenHiring() {
    // A missing UnlockSort is reported but does not undo the unlock that 当解锁菜架时保存 has already
    // stored.
    if (!Level::Of(*this).OpenHiring()) Report("no UnlockSort in the scene: the hiring system cannot open");
}

void Station::OpenStairs() {
    if (!Level::Of(*this).OpenStairs()) Report("no UnlockSort in the scene: the stairs cannot open");
}

bool Station::PanelSaysChefAtTop() const {
    // The upgrade zone sets the panel when the player first enters it; until then
    // the chef counts as not at the top.
    return Level::ChefAtTop(upgradeUI, indexx);
}

}  // namespace game
