#include "game/core/Level.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/core/GameManager.h"
#include "game/core/OptionManager.h"
#include "game/core/SaveManager.h"
#include "game/dining/LinkDesk.h"
#include "game/dining/TableManager.h"
#include "game/kitchen/CraftAI.h"
#include "game/kitchen/Station.h"
#include "game/player/PickManager.h"
#include "game/player/Money.h"
#include "game/player/PlayerController.h"
#include "game/progression/Tip.h"
#include "game/progression/UnlockManager.h"
#include "game/progression/UnlockSort.h"
#include "game/progression/UpgradeUI.h"

namespace game {

Level& Level::Of(const engine::Component& c) { return c.GetScene().System<Level>(); }

void Level::Register(GameManager& game) { this->game = game; }
void Level::Register(SaveManager& save) { this->save = save; }
void Level::Register(UnlockSort& sequence) { this->sequence = sequence; }
void Level::Register(TableManager& tables) { this->tables = tables; }
void Level::Register(PlayerController& player) { this->player = player; }
void Level::Register(OptionManager& options) { this->options = options; }
void Level::Register(Tip& tip) { this->tip = tip; }

GameManager* Level::Game() const { return game.Get(); }
SaveManager* Level::Save() const { return save.Get(); }
UnlockSort* Level::Sequence() const { return sequence.Get(); }
TableManager* Level::Tables() const { return tables.Get(); }
PlayerController* Level::Player() const { return player.Get(); }
OptionManager* Level::Options() const { return options.Get(); }
Tip* Level::Tips() const { return tip.Get(); }

void Level::AddBill(game::Money& bill) { bills.emplace_back(bill); }

void Level::RemoveBill(game::Money& bill) {
    // Also drops the references of bills already gone.
    bills.erase(std::remove_if(bills.begin(), bills.end(),
                               [&](const engine::Ref<game::Money>& b) { return !b || b.Get() == &bill; }),
                bills.end());
}

bool Level::AnyBillWithin(const glm::vec3& at, float distance) const {
    for (const engine::Ref<game::Money>& ref : bills)
        if (const game::Money* bill = ref.Get())
            if (glm::distance(bill->GetTransform().Position(), at) < distance) return true;
    return false;
}

bool Level::ChefStationsOpen() const {
    const UnlockSort* s = sequence.Get();
    return s && !s->当前已经解锁的大厨位.empty();
}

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

void Level::AskTablesToOpen() {
    if (TableManager* t = tables.Get()) t->CheckCurUnlock(false);
}

bool Level::ChefAtTop(const engine::Ref<UpgradeUI>& panel, int chef) {
    UpgradeUI* ui = panel.Get();
    return ui && ui->检查厨师是否满级(chef);
}

bool Level::OfferShelfPad(engine::GameObject& pad, const std::string& save, std::int64_t price, Station& station,
                          engine::Ref<UnlockManager>& out) {
    UnlockManager* unlock = pad.GetComponent<UnlockManager>();
    out = unlock;
    if (!unlock) return false;
    unlock->设置菜架str(save);
    unlock->needVale = price;
    unlock->SetStation(&station);
    return true;
}

void Level::RememberWorker(engine::Ref<PickManager>& at, PickManager* pm) { at = pm; }

void Level::SendPlayerAway(const engine::Ref<PickManager>& ref, const Station& station) {
    if (PickManager* pm = ref.Get(); pm && pm->indrop && pm->station.Get() == &station) pm->StopWorkByNoFood();
}

bool Level::ArmTablePad(const engine::Ref<UnlockManager>& pad, int table) {
    UnlockManager* unlock = pad.Get();
    if (!unlock) return false;
    unlock->GetObject().SetActive(true);
    unlock->InitSort(std::to_string(table));
    return true;
}

void Level::PriceTablePad(const engine::Ref<UnlockManager>& pad, std::int64_t price) {
    if (UnlockManager* unlock = pad.Get()) unlock->needVale = price;
}

void Level::Bind(engine::Ref<Station>& ref, Station* target) { ref = target; }

void Level::BindPlayer(engine::Ref<PlayerController>& ref, engine::GameObject& who) {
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
                        const std::vector<std::string>& needs, const std::vector<std::string>& outs,
                        std::string_view cookType, std::int32_t defaultCount, std::int32_t unlockedShelf,
                        const std::vector<std::int32_t>& shelfPrices) {
    station.Init(chef, save, needs, outs, cookType, defaultCount, unlockedShelf, shelfPrices);
}

bool Level::RegisterChefStation(Station& station) {
    UnlockSort* s = sequence.Get();
    if (!s) return false;
    s->当前已经解锁的大厨位.emplace_back(&station);
    s->厨师升级系统.push_back(station.升级系统obj);
    return true;
}

bool Level::UnlockTableAbove(engine::GameObject& pad) {
    LinkDesk* table = pad.GetComponentInParent<LinkDesk>();
    if (table) table->解锁我餐桌(false);
    return table != nullptr;
}

bool Level::LinkChefZone(engine::GameObject& zone, engine::GameObject* panel, engine::Ref<CraftAI>& craft,
                         std::int32_t& chef) {
    Station* station = zone.GetComponentInParent<Station>();
    if (!station) return false;
    craft = station->craftAI;
    chef = station->indexx;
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

void Level::HireAtEach(const std::vector<engine::Ref<Station>>& stations) {
    for (const auto& s : stations)
        if (Station* station = s.Get()) station->刷新雇用厨师();
}

Wallet* Level::GetWallet() const {
    SaveManager* keeper = save.Get();
    return keeper ? &keeper->GetWallet() : nullptr;
}

}  // namespace game
