#pragma once
// The customer spawner: creates customers on a ring around the world origin
// at an interval that depends on how many tables are open, up to one fewer
// than the cap of customers present, and sends each to the open table with
// the most free places (or, when all are full, to a random registered one).
// Tables register here through the game manager each time they (re)open.

#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace game {

class LinkDesk;
class TableManager;

class CustomerManager : public engine::Component {
public:
    /// Spawning starts on creation when true.
    bool 开启顾客 = true;
    /// Parent of new customers: the object tagged "cuspool".
    engine::Ref<engine::GameObject> cusomPool;
    /// Parent of the customers' bills: the object tagged "cashpool".
    engine::Ref<engine::GameObject> cashPool;
    /// Parent of the face emotes: the object tagged "UIRoot2".
    engine::Ref<engine::GameObject> uiPool;
    /// Cap of customers present; at most cap − 1 are present at once. Raised by tables.
    int 场内最多顾客上限 = 10;
    /// Inner radius of the spawn ring, world units.
    int 顾客生成时距离 = 30;
    /// Seconds between spawn attempts; overwritten by the interval refresh.
    float 生成顾客间隔 = 2.0f;
    /// Base patience handed to every customer, seconds.
    float 最多等待时间 = 60.0f;
    /// Customers present (spawned, not yet finished or given up).
    int curWait = 0;
    /// Seconds left until the next spawn attempt.
    float cursptime = 0.0f;
    /// Spawning is running.
    bool canSpawn = false;
    /// Set by MoreCheck; nothing reads it.
    bool more = false;
    /// Facing position of each registered table, same index as linkDesks.
    std::vector<engine::Ref<engine::GameObject>> 看向点;
    /// Registered tables in registration order, once per registration.
    std::vector<engine::Ref<LinkDesk>> linkDesks;
    /// The table manager on the same object.
    engine::Ref<TableManager> tableManager;
    /// Spawn interval by open tables: entry k − 1 applies with k open tables. Scene.
    std::vector<float> 时间间隔;

    /// Seconds from the start of spawning to the first attempt.
    static constexpr float kFirstSpawnSeconds = 7.0f;
    /// Number of customer templates, "Customers/guke1" to "Customers/guke30".
    static constexpr int kCustomerTemplates = 30;

    /// Creation: pools, table manager, spawning, the interval refresh timer.
    void Awake() override;
    /// Per frame: the spawn countdown.
    void Update() override;

    /// Starts spawning, first attempt in 7 s.
    void SetCanSpawn();
    /// Repeating timer: the spawn interval by open tables (3 s beyond the list).
    void 刷新顾客来时间间隔();
    /// One customer fewer (not below 0).
    void 减少场内顾客();
    /// Raises the cap by num (num may be 0 or negative).
    void 设置场内最多顾客(int num);
    /// One spawn attempt.
    void SpawnOnePeople();
};

}  // namespace game
