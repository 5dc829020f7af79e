#pragma once
// A dining table: a place at the sushi belt plus an ordered row of stand
// positions for the customers who queue for it.
//
// The queue is front first; the k-th queued customer (k from 0) is sent to
// stand position k and has place number k + 1. Customers beyond the stand
// positions keep waiting where they are until someone ahead leaves. When a
// customer has eaten, its bills land on the nearest table top and the queue
// stays frozen until every bill there has been collected, and 0.3 s more.
// A bill counts as on the table when its collider reaches into a sphere of
// radius 0.7 centred 1 above the table-top point and its pivot lies within 1
// of that point: the point sits below the surface the bills rest on. The
// physics world is asked again only when a bill has stirred near the top
// since it was last asked (the level keeps watch); the count stands otherwise.
//
// Unlock state comes from the table manager: closed, offered (its unlock pad
// shown) or open (board and carpet shown, registered with the game manager so
// that customers are sent to it). Opening registers the table again on every
// re-check of the table manager, which is how the level has always worked.

#include <cstdint>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/time/Routine.h"

namespace engine {
class Collider;
}  // namespace engine

namespace game {

class CustomerAI;
class LinearConveyor;
class RadialConveyor;
class TableManager;
class UnlockManager;

class LinkDesk : public engine::Component {
public:
    /// The first stand position is free; drives the free sign.
    bool freeTable = false;
    /// The table's board, popped in when the table opens. Scene.
    engine::Ref<engine::GameObject> 小桌板;
    /// The "free" sign. Scene.
    engine::Ref<engine::GameObject> freeSign;
    /// Effect shown when the player buys the table (not when an open table is restored). Scene.
    engine::Ref<engine::GameObject> niceEfx;
    /// Carpet, shown when the table opens. Scene.
    engine::Ref<engine::GameObject> 地毯;
    /// Where plates and bills land and where money is looked for. Scene.
    engine::Ref<engine::GameObject> 桌面点位;
    /// The point this table's waiting customers turn to. Scene.
    engine::Ref<engine::GameObject> 面向位置;
    /// The collect-money icon, created on first activation under the game manager's infoParent.
    engine::Ref<engine::GameObject> infoUI;
    /// The tutorial tip inside the icon.
    engine::Ref<engine::GameObject> tiipp;
    /// The table's straight belt segment, if it has one (found on first activation).
    engine::Ref<LinearConveyor> linearConveyor;
    /// The table's curved belt segment, if it has one (found on first activation).
    engine::Ref<RadialConveyor> radialConveyor;
    /// The table's unlock pad. Scene.
    engine::Ref<UnlockManager> unlockManager;
    /// The queue, front first. Entries whose customer is gone stay until taken out.
    std::vector<engine::Ref<CustomerAI>> customers;
    /// A queue pass is running.
    bool sorting = false;
    /// A customer has eaten here and its bills have not all been collected.
    bool waitingClean = false;
    /// The end of the clean-up ("SetCleanOk") is scheduled.
    bool overing = false;
    /// The customer that most recently finished eating here; cleared when its bills are collected.
    engine::Ref<CustomerAI> lastEatCustomer;
    /// This table's index in the table manager's list.
    int defautIndex = 0;
    /// The table manager that set this table up.
    engine::Ref<TableManager> tableManager;
    /// Stand positions, front first: position k belongs to place number k + 1. Scene.
    std::vector<engine::Ref<engine::GameObject>> 顾客站位;

    /// Radius of the money search sphere, world units, centred 1 above the table-top point.
    static constexpr float kMoneySearchRadius = 0.7f;
    /// Bills count when closer than this to the table-top point, world units.
    static constexpr float kMoneyCountDistance = 1.0f;
    /// Bills further than kMoneyCountDistance + this from the top are not looked for.
    static constexpr float kBillNearSlack = 1.0f;
    /// Seconds the table top must stay clear before the queue moves on.
    static constexpr double kCleanSeconds = 0.3;

    /// First activation: registers the belt segment, creates the collect-money icon.
    void Start() override;
    /// Per frame: 顾客行为, 监测是否有钱在桌子上, 显示收集钱图标.
    void Update() override;

    /// Appends a customer to the end of the queue.
    void AddCustomers(CustomerAI& customerAI);
    /// eatover: the customer becomes lastEatCustomer and the table waits for
    /// collection (an earlier eater it replaces leaves the queue). Otherwise the
    /// customer leaves the queue.
    void RemoveCustomer(CustomerAI& customerAI, bool eatover);
    /// The customer at place 1 has arrived.
    void CustomerIn();
    /// The customer at place 1 leaves; cashing = it ate and paid.
    void CustomerOut(bool cashing);
    /// Free places: stand positions minus queue entries (gone ones included); may be negative.
    int GetEmptySet() const;
    /// Shows (with a pop) or hides the free sign by freeTable.
    void CheckIfFree();
    /// Ends the wait for collection: the last eater leaves the queue, the front is free.
    void MoneyAllCollected();
    /// Scheduled "SetCleanOk", 0.3 s after the table top was last seen clear.
    void SetCleanOk();
    /// Unlock state from the table manager: open below curHave, offered at curHave.
    void 初始化解锁相关(int needMoney, int defautIndex, int curHave, TableManager& tableManager, bool init);
    /// The table's pad has been paid in full: asks the table manager to open it.
    void 解锁我餐桌(bool init);
    /// Opens the table: board, registration with the game manager, customer cap.
    void 解锁(bool init);
    /// Pops the board in (once) and shows the carpet; the buying effect unless init.
    void 开启小桌板(bool init);

    /// Starts a queue pass when none runs, nobody's bills are waiting and the queue is not empty.
    void 顾客行为();
    /// Counts bills on the table top; schedules or cancels the end of the clean-up.
    void 监测是否有钱在桌子上();
    /// Keeps the collect-money icon over the table top on the screen.
    void 显示收集钱图标();
    /// One queue pass: sends each live customer to its stand position, 0.05 to 0.3 s apart.
    engine::Routine 循环遍历当前餐桌排队的顾客行为();
    /// Shows the tutorial tip 3 s later and marks it shown in the store.
    engine::Routine 展示教程提示();

    /// Bills counted on the table top by the latest check.
    int MoneyOnTable() const { return moneyOnTable; }

private:
    int moneyOnTable = 0;
    // What the physics world last found on the top; it holds until a bill stirs near it.
    int countedBills = 0;
    std::size_t nearBillHint = 0;
    std::vector<engine::Collider*> overlapScratch;
    // Calls into the unlock pad, one place each.
    void ArmUnlockPad(int index);
    void SetUnlockPadPrice(int needMoney);
};

}  // namespace game
