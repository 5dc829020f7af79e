/*
 * Reads the state of a running scene and copies it into plain structs: the player, stations, pads,
 * tables, boxes, upgrade zones and panel prices. Component searches either go straight to the
 * scene or, when a KeptLists is attached, through lists that are rescanned only once in a number
 * of frames. Facts that belong to the level, such as the player, the money and a free chef place,
 * start from LevelIn and come back empty, zero or false when the scene has no level. Optional
 * references are tested before use, so an unset one leaves the field at its default or drops the
 * entry.
 */
#include "game/view/GameView.h"

#include <algorithm>
#include <type_traits>

#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIText.h"
#include "game/core/GameManager.h"
#include "game/core/Item.h"
#include "game/core/Items.h"
#include "game/core/Level.h"
#include "game/core/SaveManager.h"
#include "game/dining/LinkDesk.h"
#include "game/player/Drop.h"
#include "game/kitchen/Station.h"
#include "game/kitchen/StationLink.h"
#include "game/player/FoodBox.h"
#include "game/player/PickManager.h"
#include "game/player/PlayerController.h"
#include "game/progression/UnlockManager.h"
#include "game/progression/UnlockSort.h"
#include "game/progression/UnlockUI.h"
#include "game/progression/Upgrade.h"
#include "game/progression/UpgradeUI.h"

namespace game::view {

namespace {

// The first trigger collider on an object or below it: where standing counts.
engine::ObjectId ZoneOf(const engine::GameObject& o) {
    std::vector<engine::Collider*> cs;
    o.GetComponentsInChildren(cs);
    for (engine::Collider* c : cs)
        if (c->isTrigger) return c->Id();
    // Without a trigger the result is a default id, which callers store in their zone fields
    // without testing it.
    return {};
}

// Where the player stands to touch a shelf (its trigger, else the shelf), and that trigger.
glm::vec3 ShelfSpot(const StationLink& link) {
    // Picks the first set entry, the same choice ShelfZone makes, so a shelf's spot and zone come
    // from the same collider. The order of the list decides when both sides are set.
    for (const auto& c : link.leftrightcolls)
        if (c) return c->GetTransform().Position();
    return link.GetTransform().Position();
}

engine::ObjectId ShelfZone(const StationLink& link) {
    for (const auto& c : link.leftrightcolls)
        if (c) return c->Id();
    return ZoneOf(link.GetObject());
}

// A station's work trigger: the collider tagged "Station" on it or below it.
engine::ObjectId WorkZone(const game::Station& s) {
    std::vector<engine::Collider*> cs;
    s.GetObject().GetComponentsInChildren(cs);
    for (engine::Collider* c : cs)
        if (c->isTrigger && c->GetObject().CompareTag("Station")) return c->Id();
    return {};
}

// The caller passes item and capacity because input and output shelves take them from different
// places; the rest is read the same way for both.
Shelf ShelfOf(const StationLink& link, const std::string& item, int capacity) {
    Shelf shelf;
    shelf.item = item;
    shelf.key = link.savestr;
    shelf.at = link.GetTransform().Position();
    shelf.spot = ShelfSpot(link);
    shelf.zone = ShelfZone(link);
    shelf.active = link.GetObject().ActiveInHierarchy();
    shelf.count = link.curcount;
    shelf.capacity = capacity;
    shelf.pickable = link.CanBePick();
    return shelf;
}

// The pad's flags, in the order the pad itself tests them.
Pad::Kind KindOf(const UnlockManager& p) {
    // The first flag that is set wins. A pad with both 餐桌解锁 and 电梯 becomes Table, while Pads still
    // reports lift as true for it.
    if (p.餐桌解锁) return Pad::Kind::Table;
    if (p.菜架解锁) return Pad::Kind::Shelf;
    if (p.电梯) return Pad::Kind::Lift;
    return Pad::Kind::Station;
}

// The level of the scene, looked up, not made: a scene without game components has none.
const Level* LevelIn(const engine::Scene& scene) { return scene.FindSystem<Level>(); }

}  // namespace

// The lists hold Refs rather than raw pointers because a component may go away between two scans;
// Find tests each Ref on reading and skips those that no longer resolve.
struct KeptLists::Found {
    const engine::Scene* scene = nullptr;
    std::uint64_t frame = 0;
    std::vector<engine::Ref<game::Station>> stations;
    std::vector<engine::Ref<UnlockManager>> pads;
    std::vector<engine::Ref<LinkDesk>> tables;
    std::vector<engine::Ref<FoodBox>> boxes;
    std::vector<engine::Ref<UpgradeUI>> panels;

    template <class T>
    std::vector<engine::Ref<T>>& Of() {
        if constexpr (std::is_same_v<T, game::Station>) return stations;
        else if constexpr (std::is_same_v<T, UnlockManager>) return pads;
        else if constexpr (std::is_same_v<T, LinkDesk>) return tables;
        else if constexpr (std::is_same_v<T, FoodBox>) return boxes;
        else {
            // The condition depends on T, so it fails only when Of is used with a type that has no
            // list. A new kept type needs a member, a branch here and a FindAll call in Refresh.
            static_assert(std::is_same_v<T, UpgradeUI>, "KeptLists keeps stations, pads, tables, boxes and panels");
            return panels;
        }
    }
    template <class T>
    void FindAll(const engine::Scene& in) {
        std::vector<T*> live;
        in.FindObjectsOfType(live);
        Of<T>().assign(live.begin(), live.end());
    }
    void Refresh(const engine::Scene& in) {
        const std::uint64_t now = in.FrameCount();
        // After a scan at frame 100 the lists serve frames 100 up to, but not including, 100 +
        // kRefreshFrames, so a new object can stay unseen that long. The test now >= frame forces
        // a rescan when the frame count has gone back, as with another scene at the same address.
        if (scene == &in && now >= frame && now < frame + kRefreshFrames) return;
        scene = &in;
        frame = now;
        FindAll<game::Station>(in), FindAll<UnlockManager>(in), FindAll<LinkDesk>(in);
        FindAll<FoodBox>(in), FindAll<UpgradeUI>(in);
    }
};

KeptLists::KeptLists() : found(std::make_unique<Found>()) {}
// Defined here because destroying the owned Found needs its full type, which only this source file
// has.
KeptLists::~KeptLists() = default;

// Both paths are compiled for every T, so calling this with a type KeptLists does not keep fails
// to build even if kept is null. Upgrade and Drop are therefore searched on the scene directly.
template <class T>
void GameView::Find(std::vector<T*>& out) const {
    out.clear();
    if (!kept) {
        scene->FindObjectsOfType(out);
        return;
    }
    KeptLists::Found& lists = *kept->found;
    lists.Refresh(*scene);
    for (const engine::Ref<T>& ref : lists.Of<T>())
        if (T* t = ref.Get()) out.push_back(t);
}

// Exact match, duplicates counted: items "a", "b", "a" give 2 for "a". PlayerNow fills items
// through NameOf, so the argument must use that spelling.
int Player::Carrying(const std::string& item) const { return static_cast<int>(std::count(items.begin(), items.end(), item)); }

std::optional<Player> GameView::PlayerNow() const {
    // The level's registered player, as the game itself reaches it.
    const Level* lv = LevelIn(*scene);
    const PlayerController* pc = lv ? lv->Player() : nullptr;
    // No value means there is no player at all; a player without a PickManager is still returned,
    // with hasStack false.
    if (!pc) return std::nullopt;
    const Level& level = *lv;
    Player p;
    p.at = pc->GetTransform().Position();
    p.frozen = pc->fraze;
    const PickManager* pm = pc->pickManager.Get();
    p.hasStack = pm != nullptr;
    p.complete = pm && level.Save() && level.Game();
    // A configured limit of 0 or less reads as 1. Without a GameManager the struct's default
    // stays.
    if (const GameManager* gm = level.Game()) p.capacity = std::max(1, gm->最多徒手搬运);
    if (pm) {
        // Empty slots are skipped, so carried counts only items that resolve, while stackCount
        // below is the PickManager's own counter; the two need not agree.
        for (const auto& item : pm->itemList)
            if (const Item* it = item.Get()) {
                ++p.carried;
                p.items.emplace_back(NameOf(it->type));
            }
        p.stackCount = pm->currentCount;
        p.stackLimit = pm->最多拿;
        // Follows whether the maxShow object is visible, not a comparison of stackCount with
        // stackLimit.
        p.handsFull = pm->maxShow && pm->maxShow->ActiveInHierarchy();
        p.loading = pm->inloading;
        if (const FoodBox* box = pm->foodBox.Get()) p.box = box->Id();
    }
    return p;
}

std::int64_t GameView::Money() const {
    const Level* lv = LevelIn(*scene);
    const SaveManager* keeper = lv ? lv->Save() : nullptr;
    // Zero can mean an empty wallet or no SaveManager; HasWallet tells the two apart.
    return keeper ? keeper->MyMoney() : 0;
}

bool GameView::HasWallet() const {
    const Level* lv = LevelIn(*scene);
    return lv && lv->Save();
}

std::vector<Station> GameView::Stations() const {
    std::vector<game::Station*> found;
    Find(found);
    std::vector<Station> out;
    out.reserve(found.size());
    for (const game::Station* s : found) {
        Station v;
        v.name = s->savestr;
        v.active = s->GetObject().ActiveInHierarchy();
        if (const engine::GameObject* spot = s->workpos.Get()) v.workSpot = spot->GetTransform().Position();
        v.workZone = WorkZone(*s);
        v.canWork = s->CanWork();
        v.hasWorker = s->有厨师();
        // Unset references are left out, so positions can shift: A, unset, C gives inputs A, C. Do
        // not pair inputs with needs by index.
        for (const auto& ref : s->needStations)
            if (const StationLink* link = ref.Get())
                // An input shelf's capacity follows its station's (as the shelf itself reads it).
                v.inputs.push_back(ShelfOf(*link, link->WhatINeed(), link->station ? link->station->输入限制 : link->maxcount));
        if (const StationLink* o = s->outStationLink.Get()) v.output = ShelfOf(*o, o->outStr, o->maxcount);
        v.needs = s->typeNeed;
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<Pad> GameView::Pads(std::size_t* allPads) const {
    std::vector<UnlockManager*> found;
    Find(found);
    // Counted before the filter below: of 5 pads with 2 unlocked and 1 other inactive, allPads
    // gets 5 and the list holds 2.
    if (allPads) *allPads = found.size();
    std::vector<Pad> out;
    for (const UnlockManager* p : found) {
        if (p->Unlocked() || !p->GetObject().ActiveInHierarchy()) continue;
        Pad v;
        v.name = p->savestr;
        v.at = p->GetTransform().Position();
        v.zone = ZoneOf(p->GetObject());
        // What is still to pay: a price of 500 with 120 paid leaves 380.
        v.left = p->needVale - p->Paid();
        v.lift = p->电梯;
        v.kind = KindOf(*p);
        if (v.kind == Pad::Kind::Station) v.needs = p->typeNeed, v.products = p->typeOut;
        v.playerOn = p->unlocking;
        if (const UnlockUI* ui = p->unlockUI.Get()) {
            v.label = ui->GetObject().Id();
            if (const engine::UIText* price = ui->textMesh.Get()) v.priceText = price->Id();
        }
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<Table> GameView::Tables() const {
    std::vector<LinkDesk*> found;
    Find(found);
    std::vector<Table> out;
    for (const LinkDesk* d : found) {
        Table t;
        t.index = d->defautIndex;
        t.bills = d->MoneyOnTable();
        if (const engine::GameObject* top = d->桌面点位.Get()) t.top = top->GetTransform().Position();
        out.push_back(t);
    }
    return out;
}

std::vector<Box> GameView::Boxes() const {
    std::vector<FoodBox*> found;
    Find(found);
    std::vector<Box> out;
    // Inactive boxes are listed too, with their active flag false, so callers must filter.
    for (const FoodBox* b : found)
        out.push_back({b->Id(), std::string(NameOf(b->type)), b->GetTransform().Position(), ZoneOf(b->GetObject()),
                       b->GetObject().ActiveInHierarchy()});
    return out;
}

std::vector<UpgradeZone> GameView::UpgradeZones() const {
    std::vector<Upgrade*> found;
    scene->FindObjectsOfType(found);
    std::vector<UpgradeZone> out;
    for (const Upgrade* z : found) {
        UpgradeZone v;
        v.id = z->Id();
        // The id's index keeps zones apart when their objects share a name.
        v.name = z->GetObject().Name() + "#" + std::to_string(z->Id().index);
        switch (z->类型选择) {
            case Upgrade::升级类型::玩家升级: v.kind = UpgradeZone::Kind::Player; break;
            case Upgrade::升级类型::厨师升级: v.kind = UpgradeZone::Kind::Chef; break;
            case Upgrade::升级类型::雇佣面板: v.kind = UpgradeZone::Kind::Hire; break;
        }
        // Says only that a panel is assigned; OpenPanel checks whether it is showing.
        v.hasPanel = static_cast<bool>(z->面板);
        const auto* station = z->GetObject().GetComponentInParent<game::Station>();
        v.stationHasWorker = station && station->有厨师();
        v.at = z->GetTransform().Position();
        v.zone = ZoneOf(z->GetObject());
        out.push_back(std::move(v));
    }
    return out;
}

bool GameView::ChefPlaceFree() const {
    const Level* lv = LevelIn(*scene);
    const UnlockSort* sequence = lv ? lv->Sequence() : nullptr;
    // False also covers a missing level or UnlockSort, so it does not prove that the places are
    // taken.
    return sequence && sequence->大厨空位();
}

std::optional<Panel> GameView::OpenPanel(engine::ObjectId zoneId) const {
    // An id that resolves to nothing or to another type gives a null cast and so no panel.
    const auto* zone = dynamic_cast<const Upgrade*>(engine::Object::Resolve(zoneId));
    if (!zone) return std::nullopt;
    const engine::GameObject* panel = zone->面板.Get();
    if (!panel || !panel->ActiveInHierarchy()) return std::nullopt;
    const UpgradeUI* ui = panel->GetComponent<UpgradeUI>();
    if (!ui) return std::nullopt;
    Panel out;
    out.rows = ui->eventStr;
    // What the panel shows: a row at its top reads "--" and counts as no price.
    out.prices.assign(ui->eventStr.size(), 0);
    // Prices keep one entry per row even if the other lists are shorter. With 3 rows, curNeed 50,
    // 80 and the second text at kNoPrice, the result is 50, 0, 0.
    for (std::size_t r = 0; r < out.prices.size() && r < ui->curNeed.size(); ++r) {
        const engine::UIText* text = r < ui->needMoneyText.size() ? ui->needMoneyText[r].Get() : nullptr;
        const bool atTop = !text || text->text == UpgradeUI::kNoPrice;
        out.prices[r] = atTop ? 0 : ui->curNeed[r];
    }
    // A null is pushed where no button is found, so each button keeps the index of its price text.
    // The pointers refer to live scene components and must not outlive them.
    for (const auto& ref : ui->needMoneyText) {
        const engine::UIText* price = ref.Get();
        const engine::Transform* badge = price ? price->GetTransform().Parent() : nullptr;
        out.buttons.push_back(badge ? badge->GetObject().GetComponentInChildren<engine::UIButton>() : nullptr);
    }
    return out;
}

// Unlike OpenPanel, this does not test whether a panel is showing and gives curNeed as it stands,
// even where the text reads kNoPrice.
std::vector<PriceTag> GameView::PanelPrices() const {
    std::vector<UpgradeUI*> found;
    Find(found);
    std::vector<PriceTag> out;
    for (const UpgradeUI* panel : found)
        for (std::size_t i = 0; i < panel->needMoneyText.size() && i < panel->curNeed.size(); ++i)
            if (const engine::UIText* text = panel->needMoneyText[i].Get()) out.push_back({text->Id(), panel->curNeed[i]});
    return out;
}

std::vector<glm::vec3> GameView::Piles() const {
    std::vector<Drop*> found;
    scene->FindObjectsOfType(found);
    std::vector<glm::vec3> out;
    out.reserve(found.size());
    for (const Drop* d : found) out.push_back(d->GetTransform().Position());
    return out;
}

std::optional<glm::vec3> GameView::BoxFront(engine::ObjectId box) const {
    const auto* b = dynamic_cast<const FoodBox*>(engine::Object::Resolve(box));
    if (!b) return std::nullopt;
    // Out of the crate's way but well inside its trigger.
    return b->GetTransform().TransformPoint(glm::vec3(0.0f, 0.0f, 1.1f));
}

std::vector<std::pair<std::string, std::string>> GameView::ShelfPadItems() const {
    std::vector<UnlockManager*> found;
    scene->FindObjectsOfType(found);
    std::vector<std::pair<std::string, std::string>> out;
    for (const UnlockManager* u : found) {
        const game::Station* s = u->station.Get();
        if (!u->菜架解锁 || u->Unlocked() || !s || s->当前解锁idx < -1) continue;
        // The index check above keeps this sum from going negative before the unsigned cast. With
        // needs "a", "b", "c", index -1 gives "a", 0 gives "b", and 2 gives 3, past the end, so
        // the pad is left out.
        const auto next = static_cast<std::size_t>(s->当前解锁idx + 1);
        if (next < s->typeNeed.size()) out.emplace_back(u->savestr, s->typeNeed[next]);
    }
    return out;
}

bool GameView::HasBoxFor(const std::string& item) const {
    const Level* lv = LevelIn(*scene);
    const SaveManager* keeper = lv ? lv->Save() : nullptr;
    if (!keeper) return false;
    // Looks through the SaveManager's own list, not the scene, so a box missing from that list
    // does not count.
    for (const auto& ref : keeper->foodBoxes)
        if (const FoodBox* box = ref.Get(); box && NameOf(box->type) == item) return true;
    return false;
}

// Keeps the locked pads that KindOf would call Station, minus those with 切菜位 set. Inactive pads
// stay in, unlike in Pads, and the scene is searched afresh on each call.
std::vector<std::string> GameView::ChefStationPads() const {
    std::vector<UnlockManager*> found;
    scene->FindObjectsOfType(found);
    std::vector<std::string> out;
    for (const UnlockManager* u : found)
        if (!u->Unlocked() && !u->切菜位 && !u->餐桌解锁 && !u->菜架解锁 && !u->电梯) out.push_back(u->savestr);
    return out;
}

}  // namespace game::view
