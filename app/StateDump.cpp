#include "app/StateDump.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "game/core/GameManager.h"
#include "game/core/Item.h"
#include "game/core/Items.h"
#include "game/core/SaveManager.h"
#include "game/dining/CustomerAI.h"
#include "game/dining/CustomerManager.h"
#include "game/dining/LinkDesk.h"
#include "game/dining/TableManager.h"
#include "game/kitchen/Station.h"
#include "game/kitchen/StationLink.h"
#include "game/player/PickManager.h"
#include "game/player/PlayerController.h"
#include "game/progression/UnlockManager.h"

namespace app {

using nlohmann::json;

namespace {

json Vec(const glm::vec3& v) { return json::array({v.x, v.y, v.z}); }

const char* const kStats[] = {"玩家堆叠",     "玩家速度",     "传送带速度",   "厨师堆叠高度",
                              "厨师做菜速度", "厨师产出数量", "雇用厨师",     "雇用切菜工"};

const char* StateName(game::CustomerAI::State state) {
    switch (state) {
    case game::CustomerAI::State::Idle: return "standing";
    case game::CustomerAI::State::Move: return "walking";
    case game::CustomerAI::State::Back: return "leaving";
    case game::CustomerAI::State::WaitDie: return "waiting_off_screen";
    }
    return "unknown";
}


json Shelf(const game::StationLink& link, bool output) {
    json j;
    j["item"] = output ? link.outStr : link.needStr;
    j["count"] = link.curcount;
    if (!output) j["capacity"] = link.maxcount;
    return j;
}

}  // namespace

json VisibleState(engine::Runtime& runtime) {
    json state;
    engine::Scene* scene = runtime.CurrentScene();
    engine::PreferenceStore& prefs = runtime.Prefs();
    int level = prefs.GetInt("Level");
    state["frame"] = scene ? scene->FrameCount() : 0;
    state["time"] = scene ? scene->Time() : 0.0;
    state["seed"] = runtime.Seed();
    state["level"] = level;
    state["scene"] = runtime.CurrentBuildIndex();

    json wallet;
    if (game::SaveManager* save = game::SaveManager::instance.Get()) {
        wallet["money"] = save->MyMoney();
        wallet["text"] = game::SaveManager::NumDispose(save->MyMoney(), 1);
        json upgrades = json::object();
        for (const char* stat : kStats) upgrades[stat] = save->GetLevel(stat, -1);
        state["upgrades"] = upgrades;
    } else {
        wallet["money"] = 0;
        wallet["text"] = "";
    }
    state["wallet"] = wallet;

    json player;
    if (game::PlayerController* pc = game::PlayerController::instance.Get()) {
        player["position"] = Vec(pc->GetTransform().Position());
        player["speed"] = pc->speed;
        json carrying = json::array();
        bool working = false;
        if (game::PickManager* pm = pc->pickManager.Get()) {
            for (const auto& item : pm->itemList)
                if (item) carrying.push_back(game::NameOf(item->type));
            working = pm->indrop;
        }
        player["carrying"] = carrying;
        player["working"] = working;
        player["capacity"] = game::GameManager::instance ? game::GameManager::instance->最多徒手搬运 : 0;
    }
    state["player"] = player;

    json stations = json::array();
    json belts;
    int customers = 0;
    json customerList = json::array();
    json tables = json::array();
    json pads = json::array();
    if (scene) {
        std::vector<game::Station*> list;
        scene->FindObjectsOfType(list);
        for (game::Station* s : list) {
            json j;
            j["savestr"] = s->savestr;
            bool cutting = true;
            json inputs = json::array();
            for (const auto& link : s->needStations)
                if (link) inputs.push_back(Shelf(*link, false));
            for (const auto& link : s->outStation)
                if (link && !link->canbepick) cutting = false;
            j["kind"] = cutting ? "cutting" : "assembling";
            j["inputs"] = inputs;
            if (s->outStationLink) {
                j["output"] = Shelf(*s->outStationLink, true);
                j["product"] = s->outStationLink->outStr;
            }
            j["worker"] = s->haveCooker;
            j["progress"] = s->allProgress > 0 ? s->curCookProgress / s->allProgress : 0.0f;
            stations.push_back(j);
        }

        std::vector<game::CustomerAI*> cs;
        scene->FindObjectsOfType(cs);
        customers = static_cast<int>(cs.size());

        // A table's place in the manager's list is its index, also before the
        // manager has handed the tables their numbers (no chef place yet).
        game::TableManager* tm = game::TableManager::instance.Get();
        auto indexOf = [tm](const game::LinkDesk& d) {
            int index = d.defautIndex;
            if (tm)
                for (std::size_t i = 0; i < tm->本关全部餐桌.size(); ++i)
                    if (tm->本关全部餐桌[i].Get() == &d) index = static_cast<int>(i);
            return index;
        };
        // Open is what the table manager made of it: registered for customers. The saved
        // key alone says nothing until the manager has run (no chef station yet, none).
        game::GameManager* manager = game::GameManager::instance.Get();
        game::CustomerManager* spawner = manager ? manager->customerManager.Get() : nullptr;
        auto opened = [spawner](const game::LinkDesk& d) {
            if (!spawner) return false;
            for (const auto& desk : spawner->linkDesks)
                if (desk.Get() == &d) return true;
            return false;
        };

        // Customers are numbered in scene order: an engine object id would depend on the
        // order slots were freed, which differs between C++ libraries (desktop and browser
        // builds give the same dump).
        std::vector<game::CustomerAI*> customers;
        for (const auto& object : scene->Objects()) {
            if (object->IsDestroying()) continue;
            std::vector<game::CustomerAI*> own;
            object->GetComponents(own);
            customers.insert(customers.end(), own.begin(), own.end());
        }
        auto IdOf = [&](const game::CustomerAI* customer) -> json {
            for (std::size_t i = 0; i < customers.size(); ++i)
                if (customers[i] == customer) return json(i);
            return json(nullptr);
        };

        std::vector<game::LinkDesk*> desks;
        scene->FindObjectsOfType(desks);
        for (game::LinkDesk* d : desks) {
            json j;
            int index = indexOf(*d);
            j["index"] = index;
            bool open = opened(*d);
            bool offered = !open && d->unlockManager && d->unlockManager->GetObject().ActiveInHierarchy();
            j["state"] = open ? "open" : offered ? "offered" : "closed";
            j["saved_open"] = prefs.GetInt(game::TableManager::DeskKey(level, index)) == 1;
            int queue = 0;
            json queueIds = json::array();
            for (const auto& c : d->customers)
                if (game::CustomerAI* customer = c.Get()) {
                    ++queue;
                    queueIds.push_back(IdOf(customer));
                }
            j["queue"] = queue;
            j["queue_customers"] = queueIds;
            j["places"] = d->顾客站位.size();
            j["free_sign"] = d->freeSign ? d->freeSign->ActiveInHierarchy() : false;
            j["bills"] = d->MoneyOnTable();
            j["waiting_for_bills"] = d->waitingClean;
            game::CustomerAI* last = d->lastEatCustomer.Get();
            j["last_eater"] = IdOf(last);
            j["last_eater_waiting"] = last && last->state == game::CustomerAI::State::WaitDie;
            tables.push_back(j);
        }

        // Every customer, also the last eaters waiting switched off for their bills to be collected.
        for (game::CustomerAI* c : customers) {
            {
                const engine::GameObject& object = c->GetObject();
                json j;
                j["id"] = IdOf(c);
                j["table"] = c->linkDesk ? json(indexOf(*c->linkDesk)) : json(nullptr);
                j["place"] = c->curIndex;
                j["state"] = StateName(c->state);
                j["visible"] = object.ActiveInHierarchy();
                j["can_eat"] = c->canEat;
                j["ate_or_gave_up"] = c->eating;
                j["waited"] = c->t;
                j["position"] = Vec(c->GetTransform().Position());
                customerList.push_back(j);
            }
        }

        std::vector<game::UnlockManager*> unlocks;
        scene->FindObjectsOfType(unlocks);
        for (game::UnlockManager* u : unlocks) {
            if (u->Unlocked()) continue;
            json j;
            j["savestr"] = u->savestr;
            j["kind"] = u->电梯 ? "lift" : u->餐桌解锁 ? "table" : u->菜架解锁 ? "shelf" : "station";
            j["visible"] = u->GetObject().ActiveInHierarchy();
            j["price"] = u->needVale;
            j["paid"] = u->Paid();
            j["position"] = Vec(u->GetTransform().Position());
            pads.push_back(j);
        }

        std::vector<engine::GameObject*> plates;
        scene->FindAllWithTag("Sushi", plates);
        game::GameManager* gm = game::GameManager::instance.Get();
        belts["count"] = gm ? gm->chuansong.size() + gm->chuansongwan.size() : 0;
        belts["speed"] = gm ? gm->传送带速度 : 0.0f;
        belts["plates"] = plates.size();
    }
    state["stations"] = stations;
    state["tables"] = tables;
    state["customers"] = customers;
    state["customer_list"] = customerList;
    state["pads"] = pads;
    state["belts"] = belts;

    std::string L = std::to_string(level);
    state["systems"] = {{"hiring", prefs.GetInt("雇人系统" + L) == 1},
                        {"player_upgrade", prefs.GetInt("玩家升级系统" + L) == 1},
                        {"chef_upgrade", prefs.GetInt("厨师升级系统" + L) == 1},
                        {"stairs", prefs.GetInt("楼梯" + L) == 1}};
    return state;
}

bool WriteVisibleState(engine::Runtime& runtime, const std::string& path) {
    std::string text = VisibleState(runtime).dump(2) + "\n";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "sushiya: --state-json: cannot write '%s': %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // A full disk shows at the write, the flush or the close: each is checked.
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
    int error = errno;
    if (std::fclose(out) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        std::fprintf(stderr, "sushiya: --state-json: writing '%s' failed: %s\n", path.c_str(), std::strerror(error));
    return written;
}

}  // namespace app
