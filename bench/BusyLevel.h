#pragma once
// Level set-up shared by the simulation benchmarks: a level with every pad
// paid and a worker at every station, a supplier that keeps the stations
// busy, counts of what the scene holds, percentiles.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/Runtime.h"
#include "game/core/Level.h"
#include "game/core/SaveManager.h"
#include "game/core/UpgradeStat.h"
#include "game/dining/CustomerAI.h"
#include "game/dining/CustomerManager.h"
#include "game/dining/LinkDesk.h"
#include "game/dining/TableManager.h"
#include "game/player/Money.h"
#include "game/player/PlayerController.h"
#include "game/kitchen/Station.h"
#include "game/kitchen/StationLink.h"
#include "game/progression/UnlockManager.h"
#include "game/progression/UnlockSort.h"

namespace bench {

constexpr double kFrame = 1.0 / 120.0;

/// Runs `seconds` of frames; what drives the stick is up to the caller.
using FrameStepper = std::function<void(double seconds)>;

inline int PlatesOnBelts(const engine::Scene& scene) {
    std::vector<engine::GameObject*> plates;
    scene.FindAllWithTag("Sushi", plates);
    return static_cast<int>(plates.size());
}

/// What a scene holds, for the benchmarks' reports.
struct Crowd {
    int customers = 0, plates = 0, objects = 0, tables = 0, worked = 0, stations = 0;
    int customerCap = 0;          ///< most customers waiting at once (the spawner's cap less one)
    int waiting = 0;              ///< customers the spawner counts as present (not yet done)
    int tablesOpen = 0;           ///< tables the table manager has open
    int bills = 0;                ///< bills in the scene (lying, flying or on belts)
    int agents = 0, walking = 0;  ///< navigation agents enabled; those moving
    int bodies = 0, colliders = 0;  ///< in the physics world at its last step
};

inline Crowd Count(engine::Scene& scene) {
    Crowd c;
    std::vector<game::CustomerAI*> cs;
    scene.FindObjectsOfType(cs);
    c.customers = static_cast<int>(cs.size());
    c.plates = PlatesOnBelts(scene);
    c.objects = static_cast<int>(scene.ObjectCount());
    std::vector<game::LinkDesk*> desks;
    scene.FindObjectsOfType(desks);
    c.tables = static_cast<int>(desks.size());
    std::vector<game::Station*> stations;
    scene.FindObjectsOfType(stations);
    c.stations = static_cast<int>(stations.size());
    for (auto* s : stations) c.worked += s->haveCooker;
    if (auto* spawner = scene.FindObjectOfType<game::CustomerManager>()) {
        c.customerCap = spawner->场内最多顾客上限 - 1;
        c.waiting = spawner->curWait;
    }
    if (auto* tables = scene.FindObjectOfType<game::TableManager>()) c.tablesOpen = tables->获取当前关卡内全部开放餐桌();
    std::vector<game::Money*> bills;
    scene.FindObjectsOfType(bills);
    c.bills = static_cast<int>(bills.size());
    std::vector<engine::NavMeshAgent*> agents;
    scene.FindObjectsOfType(agents);
    for (engine::NavMeshAgent* a : agents) {
        if (!a->Enabled() || !a->GetObject().ActiveInHierarchy()) continue;
        ++c.agents;
        const glm::vec3 v = a->Velocity();
        c.walking += v.x * v.x + v.z * v.z > 0.01f;
    }
    if (auto* physics = scene.FindSystem<engine::PhysicsWorld>()) {
        c.bodies = physics->LastStepStats().bodies;
        c.colliders = physics->LastStepStats().colliders;
    }
    return c;
}

/// One line: "customers 64 (59 waiting, cap 59), ...": customers done and walking away
/// are counted, not waited for.
inline std::string Describe(const Crowd& c) {
    char line[400];
    std::snprintf(line, sizeof line,
                  "customers %d (%d waiting, cap %d), agents %d (%d walking), tables open %d of %d, plates %d, bills %d, "
                  "stations %d (worked %d), bodies %d, colliders %d, objects %d",
                  c.customers, c.waiting, c.customerCap, c.agents, c.walking, c.tablesOpen, c.tables, c.plates, c.bills,
                  c.stations, c.worked, c.bodies, c.colliders, c.objects);
    return line;
}

/// Mean, median and 99th percentile of a list of frame times.
struct Spread {
    std::size_t count = 0;
    double mean = 0, median = 0, p99 = 0, max = 0;
};

/// One player cannot carry for seven stations: a supplier tops up every input
/// shelf between frames, so every station has work, while the belts carry
/// fewer than `plateTarget` plates (the customers eat them down again). Without
/// the cap the kitchen outcooks the customers and plates pile up without end.
inline void Restock(engine::Scene& scene, int plateTarget) {
    if (PlatesOnBelts(scene) >= plateTarget) return;
    std::vector<game::Station*> stations;
    scene.FindObjectsOfType(stations);
    for (game::Station* s : stations)
        for (const auto& ref : s->needStations)
            if (game::StationLink* shelf = ref.Get(); shelf && shelf->curcount < shelf->maxcount)
                shelf->LoadSaveFoods(shelf->needStr, shelf->maxcount - shelf->curcount);
}

/// The spawner sends a customer every few seconds and the kitchen serves them about as
/// fast, so the crowd settles below the cap. The busiest state has the cap reached:
/// up to `perCall` more customers are sent (as the spawner sends them) while below it.
inline void FillToCap(engine::Scene& scene, int perCall) {
    auto* spawner = scene.FindObjectOfType<game::CustomerManager>();
    if (!spawner) return;
    for (int i = 0; i < perCall && spawner->curWait < spawner->场内最多顾客上限 - 1; ++i) {
        const int before = spawner->curWait;
        spawner->SpawnOnePeople();
        if (spawner->curWait == before) break;
    }
}

/// Starts `level` from a store that says so; false when it does not start.
inline bool StartLevel(engine::Runtime& runtime, int level, const FrameStepper& step) {
    runtime.Prefs().SetInt("Level", level);
    runtime.Prefs().Commit();
    runtime.LoadSceneNow(0);
    for (int i = 0; i < 50 && runtime.CurrentBuildIndex() != level; ++i) step(0.1);
    if (runtime.CurrentBuildIndex() == level) return true;
    std::fprintf(stderr, "level %d did not start (scene %d)\n", level, runtime.CurrentBuildIndex());
    return false;
}

/// Pays every offered pad but the lift, as a player standing on each would, and
/// hires as the hire panel does (which offers the next chef pad), until nothing
/// more is offered; cutting stations get their worker too. The lift pad is
/// switched off.
inline void BuyEverything(engine::Runtime& runtime, const FrameStepper& step) {
    for (int round = 0; round < 60; ++round) {
        engine::Scene& scene = *runtime.CurrentScene();
        std::vector<game::UnlockManager*> pads;
        scene.FindObjectsOfType(pads);
        int paid = 0;
        for (game::UnlockManager* pad : pads) {
            if (pad->Unlocked() || pad->电梯) continue;
            runtime.Prefs().SetString(pad->PaidKey(), std::to_string(pad->needVale));
            pad->CheckIfUnlockOk(false);
            ++paid;
        }
        step(0.5);
        bool hired = false;
        const game::Level* level = scene.FindSystem<game::Level>();
        if (game::UnlockSort* sequence = level ? level->Sequence() : nullptr; sequence && sequence->大厨空位()) {
            sequence->雇用一个Craft();
            sequence->开放厨师升级系统(false);
            sequence->解锁二号厨师位();
            hired = true;
        }
        std::vector<game::Station*> stations;
        scene.FindObjectsOfType(stations);
        for (game::Station* s : stations)
            if (s->craft && !s->haveCooker) {
                s->刷新雇用厨师();
                hired = true;
            }
        step(0.5);
        if (paid == 0 && !hired) break;
    }
    // The lift stays out of reach: paying it would end the level under measurement.
    std::vector<game::UnlockManager*> pads;
    runtime.CurrentScene()->FindObjectsOfType(pads);
    for (game::UnlockManager* pad : pads)
        if (pad->电梯) pad->GetObject().SetActive(false);
}

/// Raises every upgrade to its top step, as a player who has bought them all: the
/// player's and the belts' at every level, each station's chef at every station.
/// The late game is busier than the first purchases: a fast kitchen outcooks the
/// diners, so the belts fill up to the restocking cap and stay there.
inline void BuyEveryUpgrade(engine::Scene& scene) {
    game::Level* level = scene.FindSystem<game::Level>();
    game::SaveManager* store = level ? level->Save() : nullptr;
    if (!store) return;
    auto top = [&](game::UpgradeStat stat, int index) {
        const std::vector<float>* values = store->Values(stat);
        for (std::size_t i = 0; values && i < values->size(); ++i) store->SetValue(stat, index);
    };
    top(game::UpgradeStat::PlayerStack, -1);
    top(game::UpgradeStat::PlayerSpeed, -1);
    top(game::UpgradeStat::BeltSpeed, -1);
    std::vector<game::Station*> stations;
    scene.FindObjectsOfType(stations);
    for (game::Station* s : stations)
        for (game::UpgradeStat stat : {game::UpgradeStat::ChefStack, game::UpgradeStat::ChefSpeed,
                                       game::UpgradeStat::ChefOutput})
            top(stat, s->indexx);
}

/// A player at the busiest time cannot stand at every table at once: bills pile up
/// on some while he serves the others. The supplier collects, as the player does by
/// standing there, what a table holds beyond `perTable` bills, so the piles stay
/// the same height from run to run and build to build.
inline void CollectBillsAbove(engine::Scene& scene, int perTable) {
    auto* player = scene.FindObjectOfType<game::PlayerController>();
    if (!player) return;
    std::vector<game::LinkDesk*> desks;
    scene.FindObjectsOfType(desks);
    std::vector<game::Money*> bills, near;
    scene.FindObjectsOfType(bills);
    for (game::LinkDesk* desk : desks) {
        engine::GameObject* top = desk->桌面点位.Get();
        if (!top) continue;
        const glm::vec3 at = top->GetTransform().Position();
        near.clear();
        for (game::Money* bill : bills)
            if (!bill->canadd && bill->GetObject().ActiveInHierarchy() &&
                glm::distance(bill->GetTransform().Position(), at) < game::LinkDesk::kMoneyCountDistance)
                near.push_back(bill);
        for (std::size_t i = static_cast<std::size_t>(std::max(perTable, 0)); i < near.size(); ++i)
            near[i]->FlyToPlayer(player->GetObject());
    }
}

/// Changes when an object is created (appended) or destroyed (count).
inline std::pair<std::size_t, const engine::GameObject*> Population(const engine::Scene& scene) {
    const auto& all = scene.Objects();
    return {all.size(), all.empty() ? nullptr : all.back().get()};
}

/// The p-quantile (0..1) of `v`, nearest rank.
inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

inline Spread SpreadOf(const std::vector<double>& v) {
    Spread s;
    s.count = v.size();
    if (v.empty()) return s;
    for (double x : v) s.mean += x;
    s.mean /= static_cast<double>(v.size());
    s.median = Percentile(v, 0.5);
    s.p99 = Percentile(v, 0.99);
    s.max = Percentile(v, 1.0);
    return s;
}

}  // namespace bench
