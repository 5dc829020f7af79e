/*
 * Takes one snapshot of a level as plain values: the opened systems come from the preferences, the
 * rest from the scene. Stations and pads are copied independently, while tables and customers
 * refer to each other by number. For that the full customer list is gathered before the tables are
 * read, and both sides get a table's number from the same lookup. A missing scene, level or
 * manager shortens the result or leaves defaults instead of failing.
 */
#include "game/view/LevelState.h"

#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Scene.h"
#include "game/core/GameManager.h"
#include "game/core/Item.h"
#include "game/core/Items.h"
#include "game/core/Level.h"
#include "game/core/SaveKeys.h"
#include "game/core/SaveManager.h"
#include "game/core/UpgradeStat.h"
#include "game/dining/CustomerAI.h"
#include "game/dining/CustomerManager.h"
#include "game/dining/LinkDesk.h"
#include "game/dining/TableManager.h"
#include "game/kitchen/Station.h"
#include "game/kitchen/StationLink.h"
#include "game/player/PickManager.h"
#include "game/player/PlayerController.h"
#include "game/progression/UnlockManager.h"

namespace game::view {

namespace {

ShelfState ShelfOf(const StationLink& link, bool output) {
    ShelfState s;
    s.item = output ? link.outStr : link.needStr;
    s.count = link.curcount;
    // Stays unset for an output shelf, so a reader can tell "no limit reported" from a limit of 0.
    if (!output) s.capacity = link.maxcount;
    return s;
}

CustomerState::Phase PhaseOf(CustomerAI::State state) {
    switch (state) {
    case CustomerAI::State::Idle: return CustomerState::Phase::Standing;
    case CustomerAI::State::Move: return CustomerState::Phase::Walking;
    case CustomerAI::State::Back: return CustomerState::Phase::Leaving;
    case CustomerAI::State::WaitDie: return CustomerState::Phase::WaitingOffScreen;
    }
    // Reached only by a value outside the four enumerators; the switch has no default.
    return CustomerState::Phase::Standing;
}

}  // namespace

LevelState StateOf(engine::Scene* scene, engine::PreferenceStore& prefs) {
    LevelState out;
    // Read first, because the system keys here and the table keys further down are built from this
    // number.
    const int level = prefs.GetInt(keys::kLevel);
    out.level = level;
    out.hiring = prefs.GetInt(keys::SystemOpen(keys::kHiringSystem, level)) == 1;
    out.playerUpgrade = prefs.GetInt(keys::SystemOpen(keys::kPlayerUpgradeSystem, level)) == 1;
    out.chefUpgrade = prefs.GetInt(keys::SystemOpen(keys::kChefUpgradeSystem, level)) == 1;
    out.stairs = prefs.GetInt(keys::SystemOpen(keys::kStairsSystem, level)) == 1;
    // Store, player and belts stay unset and the lists empty; the level number and the four system
    // flags are already filled in.
    if (!scene) return out;

    // Looked up, not made: a scene without game components has no level.
    const Level* lv = scene->FindSystem<Level>();
    SaveManager* save = lv ? lv->Save() : nullptr;
    const GameManager* gm = lv ? lv->Game() : nullptr;
    const TableManager* tm = lv ? lv->Tables() : nullptr;

    if (save) {
        StoreState store;
        store.money = save->MyMoney();
        // Formatted from the amount just read, so number and text in one snapshot agree.
        store.text = SaveManager::NumDispose(store.money, 1);
        for (UpgradeStat stat : kUpgradeStats) store.upgrades.emplace_back(std::string(StoreName(stat)), save->GetLevel(stat, -1));
        out.store = std::move(store);
    }

    if (const PlayerController* pc = lv ? lv->Player() : nullptr) {
        PlayerState p;
        p.position = pc->GetTransform().Position();
        p.speed = pc->speed;
        if (const PickManager* pm = pc->pickManager.Get()) {
            // Empty slots are skipped, so the list can be shorter than the stack's own.
            for (const auto& item : pm->itemList)
                if (item) p.carrying.emplace_back(NameOf(item->type));
            p.working = pm->InDrop();
        }
        p.capacity = gm ? gm->最多徒手搬运 : 0;
        out.player = std::move(p);
    }

    std::vector<Station*> stations;
    scene->FindObjectsOfType(stations);
    for (const Station* s : stations) {
        StationState v;
        v.savestr = s->savestr;
        for (const auto& link : s->needStations)
            if (link) v.inputs.push_back(ShelfOf(*link, false));
        // One output shelf that can't be picked from is enough to clear the flag; with no output
        // links it keeps its default, true.
        for (const auto& link : s->outStation)
            if (link && !link->canbepick) v.cutting = false;
        if (const StationLink* o = s->outStationLink.Get()) v.output = ShelfOf(*o, true);
        v.worker = s->haveCooker;
        // The guard avoids dividing by zero: 1.5 of 6 gives 0.25, while a total of 0 gives 0.
        v.progress = s->allProgress > 0 ? s->curCookProgress / s->allProgress : 0.0f;
        out.stations.push_back(std::move(v));
    }

    std::vector<CustomerAI*> live;
    scene->FindObjectsOfType(live);
    // Counted by its own search, since the customer list built below also takes in those off
    // screen.
    out.customersOnScreen = live.size();

    // A table's place in the manager's list is its index, also before the manager has
    // handed the tables their numbers (no chef place yet).
    auto indexOf = [tm](const LinkDesk& d) {
        // The desk's own number is only the fallback, for when there is no table manager or the
        // desk isn't in its list. A desk third in the list gets 2 even while its own number is
        // still 0.
        int index = d.defautIndex;
        if (tm)
            for (std::size_t i = 0; i < tm->本关全部餐桌.size(); ++i)
                if (tm->本关全部餐桌[i].Get() == &d) index = static_cast<int>(i);
        return index;
    };
    // Open is what the table manager made of it: registered for customers. The saved key
    // alone says nothing until the manager has run (no chef station yet, none).
    const CustomerManager* spawner = gm ? gm->customerManager.Get() : nullptr;
    auto opened = [spawner](const LinkDesk& d) {
        // Without a game manager or customer manager no table counts as open; it can still be
        // offered.
        if (!spawner) return false;
        for (const auto& desk : spawner->linkDesks)
            if (desk.Get() == &d) return true;
        return false;
    };

    // Customers are numbered in scene order: an engine object id would depend on the order
    // slots were freed, which differs between C++ libraries.
    std::vector<CustomerAI*> customers;
    for (const auto& object : scene->Objects()) {
        // Objects on their way out get no number, so those after them move up.
        if (object->IsDestroying()) continue;
        std::vector<CustomerAI*> own;
        object->GetComponents(own);
        customers.insert(customers.end(), own.begin(), own.end());
    }
    // Turns a pointer into a position in the list above. A null or a customer not gathered there
    // gives no number, so the pointer is only compared, never followed.
    auto idOf = [&](const CustomerAI* customer) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < customers.size(); ++i)
            if (customers[i] == customer) return i;
        return std::nullopt;
    };

    std::vector<LinkDesk*> desks;
    scene->FindObjectsOfType(desks);
    for (const LinkDesk* d : desks) {
        TableState t;
        t.index = indexOf(*d);
        const bool open = opened(*d);
        // An open table is never reported as offered, even if its pad is still active. Without a
        // pad, or with an inactive one, it is closed.
        const bool offered = !open && d->unlockManager && d->unlockManager->GetObject().ActiveInHierarchy();
        t.open = open ? TableState::Open::Open : offered ? TableState::Open::Offered : TableState::Open::Closed;
        // Needs the index settled above, as the key is built from it. Reported beside the open
        // state because the two can differ.
        t.savedOpen = prefs.GetInt(keys::TableOpen(level, t.index)) == 1;
        // Null entries are dropped, but a queued customer without a number still adds an empty
        // entry, so the queue keeps its length and order.
        for (const auto& c : d->customers)
            if (const CustomerAI* customer = c.Get()) t.queue.push_back(idOf(customer));
        t.places = d->顾客站位.size();
        t.freeSign = d->freeSign ? d->freeSign->ActiveInHierarchy() : false;
        t.bills = d->MoneyOnTable();
        t.waitingForBills = d->waitingClean;
        const CustomerAI* last = d->lastEatCustomer.Get();
        t.lastEater = idOf(last);
        // The null test must come first: a table may have no last eater, and then this is false.
        t.lastEaterWaiting = last && last->state == CustomerAI::State::WaitDie;
        out.tables.push_back(std::move(t));
    }

    for (const CustomerAI* c : customers) {
        CustomerState v;
        // Uses the same lookup as the tables, so this number matches the index of the customer's
        // table entry. Without a desk it stays unset.
        if (c->linkDesk) v.table = indexOf(*c->linkDesk);
        v.place = c->curIndex;
        v.phase = PhaseOf(c->state);
        v.visible = c->GetObject().ActiveInHierarchy();
        v.canEat = c->canEat;
        v.ateOrGaveUp = c->eating;
        v.waited = c->t;
        v.position = c->GetTransform().Position();
        out.customers.push_back(std::move(v));
    }

    std::vector<UnlockManager*> unlocks;
    scene->FindObjectsOfType(unlocks);
    for (const UnlockManager* u : unlocks) {
        if (u->Unlocked()) continue;
        PadState p;
        p.savestr = u->savestr;
        // The first set field decides, so a pad with both a lift and a table counts as a lift; one
        // with none of the three is a station pad.
        p.kind = u->电梯       ? PadState::Kind::Lift
                 : u->餐桌解锁 ? PadState::Kind::Table
                 : u->菜架解锁 ? PadState::Kind::Shelf
                               : PadState::Kind::Station;
        p.visible = u->GetObject().ActiveInHierarchy();
        p.price = u->needVale;
        p.paid = u->Paid();
        p.position = u->GetTransform().Position();
        out.pads.push_back(std::move(p));
    }

    std::vector<engine::GameObject*> plates;
    scene->FindAllWithTag("Sushi", plates);
    BeltState belts;
    // Adds the lengths of both lists, so 3 and 1 give 4; without a game manager count and speed
    // are 0, yet the entry is still filled in.
    belts.count = gm ? gm->chuansong.size() + gm->chuansongwan.size() : 0;
    belts.speed = gm ? gm->传送带速度 : 0.0f;
    // Counted from the scene by tag, so it doesn't depend on the game manager.
    belts.plates = plates.size();
    out.belts = belts;
    return out;
}

}  // namespace game::view
