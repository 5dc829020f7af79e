/*
 * Creates customers on a countdown and hands each one to a table. Awake finds the parent objects
 * and starts the countdown, Update runs it down and calls SpawnOnePeople, and a timer running
 * every half second adapts the interval to the number of open tables. The count curWait rises with
 * each spawn and falls when a customer reports through 减少场内顾客 that it has eaten or given up, which
 * makes room for the next.
 */
#include "game/dining/CustomerManager.h"

#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <string>

#include "game/core/GameServices.h"
#include "game/dining/CustomerAI.h"
#include "game/dining/LinkDesk.h"
#include "game/dining/TableManager.h"
#include "game/core/Problems.h"

namespace game {

namespace {
engine::GameObject* Tagged(engine::Scene& scene, const char* tag) { return scene.FindWithTag(tag); }

/// Uniform point inside the unit disc, by rejection (the source only draws ranges).
glm::vec2 InsideUnitCircle(engine::Random& rng) {
    // The disc covers about 79% of the square, so a point is found after 1.3 draws on average.
    for (;;) {
        glm::vec2 v{rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f)};
        if (glm::dot(v, v) <= 1.0f) return v;
    }
}
}  // namespace

void CustomerManager::Awake() {
    tableManager = GetObject().GetComponent<TableManager>();
    engine::Scene& scene = GetScene();
    cusomPool = Tagged(scene, "cuspool");
    cashPool = Tagged(scene, "cashpool");
    uiPool = Tagged(scene, "UIRoot2");
    if (开启顾客) {
        canSpawn = true;
        cursptime = kFirstSpawnSeconds;
    }
    InvokeRepeating("刷新顾客来时间间隔", 1.0, 0.5);
}

void CustomerManager::Update() {
    if (!canSpawn) return;
    cursptime -= DeltaTime(*this);
    if (cursptime <= 0.0f) {
        // Restarted before the attempt, so one refused because the room is full waits a whole
        // interval for the next try.
        cursptime = 生成顾客间隔;
        SpawnOnePeople();
    }
}

void CustomerManager::SetCanSpawn() {
    canSpawn = true;
    cursptime = kFirstSpawnSeconds;
}

void CustomerManager::刷新顾客来时间间隔() {
    if (!tableManager) return;
    int k = tableManager->获取当前关卡内全部开放餐桌();
    // With no open table the last interval stays, and the index k - 1 below cannot become
    // negative.
    if (k < 1) return;
    // With the list {5, 4}, two open tables give 4 s and three give 3 s.
    生成顾客间隔 = static_cast<int>(时间间隔.size()) >= k ? 时间间隔[k - 1] : 3.0f;
}

void CustomerManager::减少场内顾客() {
    if (curWait > 0) --curWait;
}

void CustomerManager::设置场内最多顾客(int num) { 场内最多顾客上限 += num; }

void CustomerManager::SpawnOnePeople() {
    if (curWait >= 场内最多顾客上限 - 1 || linkDesks.empty()) return;
    engine::Random& rng = Rng(*this);
    int n = rng.Range(1, kCustomerTemplates + 1);
    // A missing template has been reported by the loader; no customer comes this time.
    const engine::Template* tmpl = Res(*this).LoadTemplate("Customers/guke" + std::to_string(n));
    if (!tmpl) return;
    ++curWait;
    engine::GameObject& guest = GetScene().Instantiate(*tmpl, cusomPool ? &cusomPool->GetTransform() : nullptr);
    glm::vec2 v = InsideUnitCircle(rng);
    float length = glm::length(v);
    // A point exactly at the centre has no direction, so +x is used instead of dividing by zero.
    // Adding the length to the radius puts customers between 30 and 31 units out at the default
    // distance: a length of 0.5 gives 30.5.
    glm::vec2 direction = length > 0.0f ? v / length : glm::vec2(1.0f, 0.0f);
    glm::vec2 at = direction * (length + static_cast<float>(顾客生成时距离));
    guest.GetTransform().SetPosition({at.x, 0.0f, at.y});

    CustomerAI* ai = guest.GetComponent<CustomerAI>();
    if (!ai) {
        ReportProblem("template '" + tmpl->ResourcePath() + "' has no CustomerAI");
        GetScene().Destroy(guest);
        // Takes back the count made above, as this guest will never report that it has left.
        --curWait;
        return;
    }
    auto lookAt = [this](std::size_t i) { return i < 看向点.size() ? 看向点[i].Get() : nullptr; };
    LinkDesk* best = tableManager ? tableManager->获取最好的餐桌() : nullptr;
    bool matched = false;
    for (std::size_t i = 0; i < linkDesks.size(); ++i) {
        // A table registered several times matches more than once; Init ignores the repeats, so
        // the first entry's facing position counts.
        if (!best || linkDesks[i].Get() != best) continue;
        matched = true;
        float speed = rng.Range(3.0f, 4.0f);
        ai->Init(*this, speed, lookAt(i), cashPool.Get(), uiPool.Get(), 最多等待时间, *best);
    }
    if (matched) return;
    int a = rng.Range(0, static_cast<int>(linkDesks.size()));
    float speed = rng.Range(3.0f, 4.0f);
    if (LinkDesk* desk = linkDesks[a].Get())
        ai->Init(*this, speed, lookAt(a), cashPool.Get(), uiPool.Get(), 最多等待时间, *desk);
}

}  // namespace game
