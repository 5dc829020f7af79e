/*
 * Hands out queued events to a scene's components, tracks where money bills lie, and gives
 * components narrow calls into the managers, stations, player and dining room. Raised events wait
 * in a queue until the next scene phase delivers them; before a fixed step's or an update's
 * delivery the bills are checked for changes. A change near a watched table sets that table's
 * flag, which BillsStirredNear reads and clears, while AnyBillWithin does the actual search.
 * Managers register themselves as they appear, and the helpers go through references that can be
 * empty, so a gone target usually gives null, false, zero or no action.
 */
#include "game/core/Level.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/GameManager.h"
#include "game/core/OptionManager.h"
#include "game/core/SaveManager.h"
#include "game/dining/CustomerManager.h"
#include "game/dining/LinearConveyor.h"
#include "game/dining/LinkDesk.h"
#include "game/dining/RadialConveyor.h"
#include "game/dining/TableManager.h"
#include "game/kitchen/CraftAI.h"
#include "game/kitchen/Station.h"
#include "game/kitchen/StationLink.h"
#include "game/player/FoodBox.h"
#include "game/player/PickManager.h"
#include "game/player/Money.h"
#include "game/player/PlayerController.h"
#include "game/progression/Tip.h"
#include "game/progression/UnlockManager.h"
#include "game/progression/UnlockSort.h"
#include "game/progression/UpgradeUI.h"

namespace game {

namespace {
// Room for a busy frame's events without growing while the game runs.
constexpr std::size_t kEventRoom = 64;
// Listeners raising events for each other stop after this many rounds in one hand-out;
// what is left goes out at the next one.
constexpr int kDeliveryRounds = 8;
}  // namespace

Level::Level(engine::Scene& scene) : engine::SceneSystem(scene, kOrder) {
    // The first two buffers trade storage in every round of Deliver, so both need the room, not
    // just the one that Raise fills. A frame with more events still works; the vectors simply
    // grow.
    pending.reserve(kEventRoom);
    delivering.reserve(kEventRoom);
    delivered.reserve(kEventRoom);
}

Level& Level::Of(const engine::Component& c) { return c.GetScene().System<Level>(); }

// --- events ------------------------------------------------------------------------------

void Level::Raise(const LevelEvent& event) { pending.push_back(event); }

// The listener belongs to its owner component: once the owner is gone the reaction is no longer
// called, and the entry is dropped at the end of the next hand-out. Registering twice gives two
// entries, so the reaction then runs twice per event.
void Level::Listen(LevelEventKind kind, engine::Component& listener, std::function<void(const LevelEvent&)> react) {
    // A listener added by a reaction joins after the hand-out: the list does not move under it.
    (handingOut ? joining : listeners).push_back({kind, engine::Ref<engine::Component>(listener), std::move(react)});
}

// Works in rounds: what reactions raise during one round is handed out in the next. A reaction
// must use Raise and not call Deliver itself, since a nested call would swap the buffer being
// walked and end the protection of the listener list.
void Level::Deliver() {
    const std::uint64_t frame = GetScene().FrameCount();
    // The record of delivered events spans all hand-outs that share a frame count, so it is
    // emptied only when the count changes, not at each call.
    if (frame != deliveredFrame) {
        delivered.clear();
        deliveredFrame = frame;
    }
    handingOut = true;
    // If a reaction raises one new event every time it runs, rounds one to eight deliver eight
    // events and the ninth stays in pending for the next call, so a loop of events cannot hang the
    // frame.
    for (int round = 0; round < kDeliveryRounds && !pending.empty(); ++round) {
        // delivering is empty here, so the swap leaves pending empty for new events. Reactions
        // then push into pending while the loop walks delivering, which keeps the event reference
        // valid.
        delivering.swap(pending);
        for (const LevelEvent& event : delivering) {
            // Recorded before the reactions run, so a reaction that looks at the frame's delivered
            // events already finds this one among them.
            delivered.push_back(event);
            for (const Listener& listener : listeners)
                if (listener.kind == event.kind && listener.owner) listener.react(event);
        }
        delivering.clear();
    }
    handingOut = false;
    // Dead owners are removed only now; during the rounds they are just skipped, because erasing
    // would move the list under the loop.
    std::erase_if(listeners, [](const Listener& l) { return !l.owner; });
    if (!joining.empty()) {
        // Late joiners miss every round of this hand-out, but do hear events left over after the
        // last round.
        for (Listener& l : joining) listeners.push_back(std::move(l));
        joining.clear();
    }
}

void Level::FixedStep(double) {
    // Bills are checked before the hand-out so that a reaction asking BillsStirredNear gets flags
    // that already include this step's movement.
    WatchBills(true);
    Deliver();
}
void Level::BeforeUpdate(double) {
    // Outside a physics step only the Transform change counts and vanished bills are checked; the
    // settled and destroying states are compared after a step.
    WatchBills(false);
    Deliver();
}
void Level::Animate(double) { Deliver(); }
void Level::AfterLateUpdate(double) { Deliver(); }
void Level::EndOfFrame() { Deliver(); }

// In these setters the parameter hides the member of the same name, so this-> is required: without
// it the parameter would be assigned and the member left empty. A later registration replaces the
// earlier one.
void Level::Register(GameManager& game) { this->game = game; }
void Level::Register(SaveManager& save) { this->save = save; }
void Level::Register(UnlockSort& sequence) { this->sequence = sequence; }
void Level::Register(TableManager& tables) { this->tables = tables; }
void Level::Register(PlayerController& player) { this->player = player; }
void Level::Register(OptionManager& options) { this->options = options; }
void Level::Register(Tip& tip) { this->tip = tip; }

// The getters give null until the component has registered, so callers must test the result.
GameManager* Level::Game() const { return game.Get(); }
SaveManager* Level::Save() const { return save.Get(); }
UnlockSort* Level::Sequence() const { return sequence.Get(); }
TableManager* Level::Tables() const { return tables.Get(); }
PlayerController* Level::Player() const { return player.Get(); }
OptionManager* Level::Options() const { return options.Get(); }
Tip* Level::Tips() const { return tip.Get(); }

// The position is not read yet. The bill waits as unlocated until LocateNewBills runs, so a
// placement made right after this call is still picked up. unlocatedBills must match the number of
// records not yet located.
void Level::AddBill(game::Money& bill) {
    BillRecord record;
    record.bill = bill;
    bills.push_back(record);
    ++unlocatedBills;
}

void Level::RemoveBill(game::Money& bill) {
    // Also drops the records of bills already gone. The tables near where it lay count again.
    std::erase_if(bills, [&](const BillRecord& r) {
        // This predicate has side effects, which is sound because erase_if applies it exactly once
        // to each record. A live bill other than the given one is kept; the given bill and dead
        // ones go.
        const game::Money* b = r.bill.Get();
        if (b && b != &bill) return false;
        // An unlocated record has no last seen place to stir, but it must leave the count, or
        // LocateNewBills would never return early again.
        if (!r.located) --unlocatedBills;
        else Stir(r.seenAt);
        // The bill may have moved since it was last seen, so the tables around its present place
        // are told as well as those around the old one.
        if (b) Stir(b->GetTransform().Position());
        return true;
    });
}

// Unlike RemoveBill, this keeps the record, so the bill goes on being tracked; only the tables
// near its last seen and present places are told to count again. A bill without a record is
// ignored.
void Level::BillTakenOut(game::Money& bill) {
    for (const BillRecord& r : bills)
        if (r.bill.Get() == &bill) {
            if (r.located) Stir(r.seenAt);
            Stir(bill.GetTransform().Position());
            return;
        }
}

// Measures from the bills' present positions, not the last seen ones, and the limit is exclusive:
// with a distance of 2, a bill exactly 2 away does not count.
bool Level::AnyBillWithin(const glm::vec3& at, float distance, std::size_t* hint) const {
    // The answer does not depend on which bill is found, so the one found last time is
    // tried first: on a table with a pile the search ends at once.
    auto within = [&](const BillRecord& r) {
        const game::Money* bill = r.bill.Get();
        return bill && glm::distance(bill->GetTransform().Position(), at) < distance;
    };
    // The hint is only an index and goes stale when records are erased, so both its range and the
    // distance are tested again. With a hint of 7 and 5 records left, the full search runs
    // instead.
    if (hint && *hint < bills.size() && within(bills[*hint])) return true;
    for (std::size_t i = 0; i < bills.size(); ++i)
        if (within(bills[i])) {
            if (hint) *hint = i;
            return true;
        }
    return false;
}

// Tells a table whether bills near it may have changed since it last asked, and clears the flag,
// so a true answer must be acted on at once. The first call for a table returns true. There is one
// watch per component id: asking about two places in turn under the same id would reset the watch
// and answer true each time.
bool Level::BillsStirredNear(const engine::Component& table, const glm::vec3& at, float reach) {
    // Done first, so that a bill added since the last check raises the flag in this very answer.
    LocateNewBills();
    const engine::ObjectId id = table.Id();
    auto it = std::find_if(watches.begin(), watches.end(), [&](const TopWatch& w) { return w.table == id; });
    if (it == watches.end()) {
        watches.push_back(TopWatch{id, at, reach, true});
        it = watches.end() - 1;
    } else if (it->at != at || it->reach != reach) {
        // The flag was kept for the old place or reach and says nothing about the new one, so a
        // change of either forces a recount.
        it->at = at;
        it->reach = reach;
        it->stirred = true;
    }
    const bool stirred = it->stirred;
    it->stirred = false;
    return stirred;
}

// Gives every waiting record its first known position and brings unlocatedBills to zero. A bill
// that died while waiting is counted off too; WatchBills or RemoveBill drops its record later.
void Level::LocateNewBills() {
    if (unlocatedBills == 0) return;
    for (BillRecord& r : bills) {
        if (r.located) continue;
        r.located = true;
        --unlocatedBills;
        if (const game::Money* bill = r.bill.Get()) Relocate(r, *bill);
    }
}

// Stores the place and change count that later checks compare against, and stirs the tables at the
// new place only. A caller that moves a record must stir the old place first, because seenAt is
// overwritten here.
void Level::Relocate(BillRecord& r, const game::Money& bill) {
    const engine::Transform& t = bill.GetTransform();
    r.seenAt = t.Position();
    // Brings the Transform's own cache up to date, so that its next change counts.
    (void)t.Rotation();
    r.seenChange = t.ChangeCount();
    Stir(r.seenAt);
}

void Level::WatchBills(bool afterStep) {
    // After this no record is unlocated, so the removal below need not adjust unlocatedBills.
    LocateNewBills();
    std::erase_if(bills, [&](const BillRecord& r) {
        if (r.bill) return false;
        Stir(r.seenAt);  // gone without leaving: its colliders went with it
        return true;
    });
    for (BillRecord& r : bills) {
        // Needs no null test: records of vanished bills were erased just above.
        const game::Money* bill = r.bill.Get();
        const bool placed = bill->GetTransform().ChangeCount() != r.seenChange;
        bool changed = false;
        if (afterStep) {
            // A body that moved in the step has its Transform written. One that settled or
            // began to fall again keeps its place, but the world holds its pose anew; one
            // being destroyed has just left the world.
            const engine::Rigidbody* body = bill->rig.Get();
            const bool settled = body && body->IsSettled();
            const bool destroying = bill->GetObject().IsDestroying();
            // Both states are compared with those stored after the previous step, so a bill that
            // stays settled costs nothing, while settling or waking stirs its tables once.
            changed = settled != r.settled || destroying != r.destroying;
            r.settled = settled;
            r.destroying = destroying;
        }
        if (!placed && !changed) continue;
        // Old place first, then Relocate stirs the new one: a bill moved from table A to table B
        // makes both count again.
        Stir(r.seenAt);
        Relocate(r, *bill);
    }
}

// Uses the same strict comparison as AnyBillWithin, so a table passing the same centre and
// distance to both is stirred for exactly the places its search would count.
void Level::Stir(const glm::vec3& at) {
    for (TopWatch& w : watches)
        if (!w.stirred && glm::distance(w.at, at) < w.reach) w.stirred = true;
}

// Looks only at whether the list has entries; an entry whose station is gone still counts.
bool Level::ChefStationsOpen() const {
    const UnlockSort* s = sequence.Get();
    return s && !s->当前已经解锁的大厨位.empty();
}

// The result says whether a sequence was there to ask, not whether hiring actually opened.
// OpenStairs answers in the same way.
bool Level::OpenHiring() {
    UnlockSort* s = sequence.Get();
    if (s) s->开放雇人系统(false);
    return s != nullptr;
}

bool Level::OpenStairs() {
    UnlockSort* s = sequence.Get();
    if (s) s->开放楼梯(false);
    return s != nullptr;
}

bool Level::ChefAtTop(const engine::Ref<UpgradeUI>& panel, int chef) {
    UpgradeUI* ui = panel.Get();
    return ui && ui->检查厨师是否满级(chef);
}

bool Level::OfferShelfPad(engine::GameObject& pad, const std::string& save, std::int64_t price, Station& station,
                          engine::Ref<UnlockManager>& out) {
    UnlockManager* unlock = pad.GetComponent<UnlockManager>();
    // Written even when the pad has no UnlockManager, so the caller's reference never keeps
    // pointing at an earlier pad.
    out = unlock;
    if (!unlock) return false;
    unlock->设置菜架str(save);
    unlock->needVale = price;
    unlock->SetStation(&station);
    return true;
}

void Level::RememberWorker(engine::Ref<PickManager>& at, PickManager* pm) { at = pm; }

void Level::SendPlayerAway(const engine::Ref<PickManager>& ref, const Station& station) {
    // All three tests matter: the player must still exist, be in a drop zone, and be at this very
    // station, so that a station running out of food does not stop work at another.
    if (PickManager* pm = ref.Get(); pm && pm->InDrop() && pm->station.Get() == &station) pm->StopWorkByNoFood();
}

bool Level::ArmTablePad(const engine::Ref<UnlockManager>& pad, int table) {
    UnlockManager* unlock = pad.Get();
    if (!unlock) return false;
    unlock->GetObject().SetActive(true);
    // The table number travels as decimal text, so table 3 is passed as "3".
    unlock->InitSort(std::to_string(table));
    return true;
}

void Level::PriceTablePad(const engine::Ref<UnlockManager>& pad, std::int64_t price) {
    if (UnlockManager* unlock = pad.Get()) unlock->needVale = price;
}

void Level::Bind(engine::Ref<Station>& ref, Station* target) { ref = target; }
void Level::BindShelf(engine::Ref<StationLink>& ref, StationLink* target) { ref = target; }
void Level::BindStation(engine::Ref<Station>& ref, Station* target) { ref = target; }
Station* Level::ResolveStation(const engine::Ref<Station>& ref) { return ref.Get(); }
StationLink* Level::ResolveShelf(const engine::Ref<StationLink>& ref) { return ref.Get(); }
void Level::BindCarry(engine::Ref<PickManager>& ref, PickManager* target) { ref = target; }

void Level::BindPlayer(engine::Ref<PlayerController>& ref, engine::GameObject& who) {
    // Fills the reference only while it is empty, so repeated calls are cheap and a player already
    // found is not replaced. If none is found it stays empty and the next call tries again.
    // BindPlayerOn, by contrast, overwrites it every time.
    if (!ref) ref = who.GetComponentInParent<PlayerController>();
}

bool Level::PlayerMoving(const engine::Ref<PlayerController>& player) {
    const PlayerController* p = player.Get();
    return p && p->move;
}

bool Level::ShelfPadPaid(const engine::Ref<Station>& station) {
    Station* s = station.Get();
    if (s) s->当解锁菜架时保存();
    return s != nullptr;
}

Station* Level::StationIn(engine::GameObject& made) { return made.GetComponentInChildren<Station>(true); }

void Level::InitStation(Station& station, std::int32_t chef, const std::string& save,
                        const std::vector<ItemKind>& needs, const std::vector<ItemKind>& outs,
                        std::string_view cookType, std::int32_t defaultCount, std::int32_t unlockedShelf,
                        const std::vector<std::int32_t>& shelfPrices) {
    station.Init(chef, save, needs, outs, cookType, defaultCount, unlockedShelf, shelfPrices);
}

bool Level::RegisterChefStation(Station& station) {
    UnlockSort* s = sequence.Get();
    if (!s) return false;
    // The station and its upgrade object are appended together. Code that pairs the two lists by
    // index relies on both growing in step, so do not add to one alone.
    s->当前已经解锁的大厨位.emplace_back(&station);
    s->厨师升级系统.push_back(station.升级系统obj);
    return true;
}

bool Level::UnlockTableAbove(engine::GameObject& pad) {
    LinkDesk* table = pad.GetComponentInParent<LinkDesk>();
    if (table) table->解锁我餐桌(false);
    return table != nullptr;
}

// Without a station above the zone, craft and chef keep their old values, so check the result
// before using them. The worker is copied as it is now; TakeWorker fetches it again after a
// change.
bool Level::LinkChefZone(engine::GameObject& zone, engine::GameObject* panel, engine::Ref<CraftAI>& craft,
                         std::int32_t& chef) {
    Station* station = zone.GetComponentInParent<Station>();
    if (!station) return false;
    craft = station->craftAI;
    chef = station->indexx;
    // A null panel leaves the station's present panel alone instead of clearing it.
    if (panel) station->upgradeUI = panel->GetComponent<UpgradeUI>();
    return true;
}

void Level::TakeWorker(engine::GameObject& zone, engine::Ref<CraftAI>& craft) {
    if (Station* station = zone.GetComponentInParent<Station>()) craft = station->craftAI;
}

void Level::Bind(engine::Ref<CraftAI>& ref, CraftAI* target) { ref = target; }
CraftAI* Level::Resolve(const engine::Ref<CraftAI>& ref) { return ref.Get(); }

void Level::ShowWorkerEffect(const engine::Ref<CraftAI>& worker) {
    if (CraftAI* chef = worker.Get()) chef->显示粒子();
}

// Counts references whose station still exists, which can be fewer than the list's size. For three
// entries with one gone and one of the other two staffed, this gives 2, StationsWithWorker gives 1
// and StationWithoutWorker is true.
int Level::LiveStations(const std::vector<engine::Ref<Station>>& stations) {
    int live = 0;
    for (const auto& s : stations)
        if (s) ++live;
    return live;
}

int Level::StationsWithWorker(const std::vector<engine::Ref<Station>>& stations) {
    int hired = 0;
    for (const auto& s : stations)
        if (const Station* station = s.Get(); station && station->haveCooker) ++hired;
    return hired;
}

bool Level::StationWithoutWorker(const std::vector<engine::Ref<Station>>& stations) {
    for (const auto& s : stations)
        if (const Station* station = s.Get(); station && !station->haveCooker) return true;
    return false;
}

// Calls every live station, staffed or not. The call must not add to or remove from this same
// list, since the loop is walking it.
void Level::HireAtEach(const std::vector<engine::Ref<Station>>& stations) {
    for (const auto& s : stations)
        if (Station* station = s.Get()) station->刷新雇用厨师();
}

// --- the player at the kitchen ------------------------------------------------------------

bool Level::WorkedBy(const engine::Ref<Station>& ref, const PickManager& pm) {
    const Station* station = ref.Get();
    return station && station->inRange && station->pickManager.Get() == &pm;
}

Station* Level::StationAbove(engine::GameObject& o) { return o.GetComponentInParent<Station>(); }
StationLink* Level::ShelfAbove(engine::GameObject& o) { return o.GetComponentInParent<StationLink>(); }
bool Level::CanWork(const Station& station) { return station.CanWork(); }
bool Level::SelfWork(const Station& station) { return station.SelfWork(); }
bool Level::IsCutting(const Station& station) { return station.输出产品可以被捡起; }
void Level::WorkAt(Station& station, bool working, PickManager* pm) { station.InWorking(working, pm); }
void Level::Chop(Station& station) { station.ShakeFoodByCutting(false); }

bool Level::ShelfBusy(const StationLink& shelf) {
    const Station* owner = shelf.station.Get();
    // A shelf whose station is gone counts as not busy.
    return owner && owner->putfood;
}

std::optional<ItemKind> Level::ShelfTakes(const StationLink& shelf) { return shelf.needItem; }
bool Level::ShelfFull(StationLink& shelf) { return shelf.Full(); }
bool Level::AShelfTakesFrom(const PickManager& pm) {
    thread_local std::vector<StationLink*> shelves;  // kept: asked every frame the hands stay full
    // The vector outlives the call but its pointers do not stay valid, so old ones are cleared
    // before each search.
    shelves.clear();
    pm.GetScene().FindObjectsOfType(shelves);
    // needItem is tested before it is dereferenced, as a shelf may ask for nothing. The shelf must
    // also carry the NEED tag, want something the player holds and have room.
    for (StationLink* shelf : shelves)
        if (shelf->GetObject().CompareTag("NEED") && shelf->needItem && pm.DoIHaveIt(*shelf->needItem) && !shelf->Full())
            return true;
    return false;
}
bool Level::ShelfEmpty(const StationLink& shelf) { return shelf.Empty(); }
bool Level::ShelfPickable(const StationLink& shelf) { return shelf.canbepick; }
void Level::PutOnShelf(StationLink& shelf, engine::GameObject* item) { shelf.PutOnOne(item, true); }
engine::GameObject* Level::TakeFromShelf(StationLink& shelf) { return shelf.GivePlayerWhatIHave(); }

// --- the player, the boxes and the back -------------------------------------------------------

FoodBox* Level::BoxOf(const engine::Ref<PickManager>& ref) {
    const PickManager* pm = ref.Get();
    return pm ? pm->GetFoodBox() : nullptr;
}

// Only switches boxes on: those of other kinds keep their state, and gone ones are skipped.
void Level::RevealBoxes(const std::vector<engine::Ref<FoodBox>>& boxes, ItemKind kind) {
    for (const engine::Ref<FoodBox>& ref : boxes)
        if (FoodBox* box = ref.Get(); box && box->type == kind) box->GetObject().SetActive(true);
}

void Level::SpawnBillOnBack(const engine::Ref<PickManager>& ref) {
    if (PickManager* pm = ref.Get()) pm->SpawnToBack();
}

void Level::SpendBillsFromBack(const engine::Ref<PickManager>& ref, int count) {
    if (PickManager* pm = ref.Get()) pm->SpendOneMoney(count);
}

void Level::BindPlayerOn(engine::Ref<PlayerController>& ref, engine::GameObject& o) {
    ref = o.GetComponent<PlayerController>();
}

engine::Transform* Level::PlayerTransform(const engine::Ref<PlayerController>& ref) {
    PlayerController* p = ref.Get();
    return p ? &p->GetTransform() : nullptr;
}

void Level::HoldPlayer(const engine::Ref<PlayerController>& ref, bool held) {
    // Sets just the flag, for holding and releasing alike; PlayerIntoLift and PlayerStopInLift go
    // through the player's own methods instead.
    if (PlayerController* p = ref.Get()) p->fraze = held;
}

void Level::PlayerIntoLift(const engine::Ref<PlayerController>& ref) {
    if (PlayerController* p = ref.Get()) p->Fraze();
}

void Level::PlayerStopInLift(const engine::Ref<PlayerController>& ref) {
    if (PlayerController* p = ref.Get()) p->StopByFraze();
}

// --- the dining room ----------------------------------------------------------------------------

void Level::BindCustomers(engine::Ref<CustomerManager>& ref, engine::GameObject& o) {
    ref = o.GetComponent<CustomerManager>();
}

void Level::KeepBelt(std::vector<engine::Ref<LinearConveyor>>& belts, LinearConveyor& belt) {
    belts.emplace_back(belt);
}

void Level::KeepCurvedBelt(std::vector<engine::Ref<RadialConveyor>>& belts, RadialConveyor& belt) {
    belts.emplace_back(belt);
}

void Level::AddTableForCustomers(const engine::Ref<CustomerManager>& ref, LinkDesk& table, engine::GameObject& facing) {
    if (CustomerManager* customers = ref.Get()) {
        // The facing point and the table are appended as a pair, so both sit at the same index as
        // long as the lists grow together.
        customers->看向点.push_back(&facing);
        customers->linkDesks.push_back(&table);
    }
}

void Level::SetBeltSpeed(const engine::Ref<LinearConveyor>& ref, float speed) {
    if (LinearConveyor* belt = ref.Get()) belt->speed = speed;
}

void Level::SetCurvedBeltSpeed(const engine::Ref<RadialConveyor>& ref, float speed) {
    if (RadialConveyor* belt = ref.Get()) belt->speed = speed;
}

// Null while no SaveManager is registered. The wallet is reached through that component, so ask
// again when needed instead of keeping the pointer.
Wallet* Level::GetWallet() const {
    SaveManager* keeper = save.Get();
    return keeper ? &keeper->GetWallet() : nullptr;
}

}  // namespace game

// --- scene-file references to another folder's components ----------------------------------------

namespace engine {

// The four pairs from here on have their bodies in this file because it includes the full
// component headers, so the reference parsing is built against complete types.
const char* FieldTraits<Ref<game::FoodBox>>::Name() { return "object reference"; }
void FieldTraits<Ref<game::FoodBox>>::Parse(const Json& j, Ref<game::FoodBox>& out, FieldContext& ctx) {
    ParseObjectRef(j, out, ctx);
}
const char* FieldTraits<Ref<game::PickManager>>::Name() { return "object reference"; }
void FieldTraits<Ref<game::PickManager>>::Parse(const Json& j, Ref<game::PickManager>& out, FieldContext& ctx) {
    ParseObjectRef(j, out, ctx);
}
const char* FieldTraits<Ref<game::UnlockManager>>::Name() { return "object reference"; }
void FieldTraits<Ref<game::UnlockManager>>::Parse(const Json& j, Ref<game::UnlockManager>& out, FieldContext& ctx) {
    ParseObjectRef(j, out, ctx);
}
const char* FieldTraits<Ref<game::Station>>::Name() { return "object reference"; }
void FieldTraits<Ref<game::Station>>::Parse(const Json& j, Ref<game::Station>& out, FieldContext& ctx) {
    ParseObjectRef(j, out, ctx);
}

}  // namespace engine
