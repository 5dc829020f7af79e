/*
 * Runs one dining table: its queue, the bills left on it and its unlocking. Each frame Update may
 * start a queue pass, counts the bills and moves the collect icon. The flag waitingClean ties
 * these together: a finished meal sets it and holds back new passes, and once the top has stayed
 * clear long enough SetCleanOk resets it, frees the front place and raises TableCleared. Unlocking
 * is a separate path, from the table manager through 初始化解锁相关 to 解锁, which shows the board and
 * registers the table.
 */
#include "game/dining/LinkDesk.h"

#include <algorithm>
#include <cstdio>
#include <glm/geometric.hpp>
#include <string>

#include "engine/camera/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"
#include "game/core/Collect.h"
#include "game/core/GameManager.h"
#include "game/core/GameServices.h"
#include "game/core/SaveKeys.h"
#include "game/dining/CustomerAI.h"
#include "game/dining/CustomerManager.h"
#include "game/dining/LinearConveyor.h"
#include "game/dining/RadialConveyor.h"
#include "game/dining/TableManager.h"
#include "game/core/Level.h"
#include "game/core/Problems.h"

namespace game {

namespace {
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
}  // namespace

void LinkDesk::Start() {
    // Tweens may start from trigger callbacks later on; the system must exist before that.
    GetScene().System<engine::TweenSystem>();
    GameManager* gm = Level::Of(*this).Game();
    // The curved segment is looked for first, so a table that has both kinds registers only the
    // curved one.
    if (auto* radial = GetObject().GetComponentInChildren<RadialConveyor>(true)) {
        radialConveyor = radial;
        if (gm) gm->AddChuanSongWan(*radial);
    } else if (auto* linear = GetObject().GetComponentInChildren<LinearConveyor>(true)) {
        linearConveyor = linear;
        if (gm) gm->AddChuanSong(*linear);
    }

    const engine::Template* icon = Res(*this).LoadTemplate("Others/collect");
    // Without the icon, infoUI and tiipp stay null, which is why the other methods test them
    // before use.
    if (!icon) return;
    engine::Transform* parent = gm && gm->infoParent ? &gm->infoParent->GetTransform() : nullptr;
    engine::GameObject& ui = GetScene().Instantiate(*icon, parent);
    ui.SetActive(false);
    infoUI = &ui;
    if (auto* collect = ui.GetComponent<Collect>()) tiipp = collect->tipp;
}

void LinkDesk::Update() {
    顾客行为();
    监测是否有钱在桌子上();
    显示收集钱图标();
}

void LinkDesk::AddCustomers(CustomerAI& customerAI) { customers.push_back(&customerAI); }

void LinkDesk::RemoveCustomer(CustomerAI& customerAI, bool eatover) {
    if (eatover) {
        // A second meal before the first one's bills are collected: the earlier
        // eater would otherwise stay queued for good and take a place forever.
        if (CustomerAI* earlier = lastEatCustomer.Get(); earlier && earlier != &customerAI)
            std::erase_if(customers, [earlier](const engine::Ref<CustomerAI>& c) { return c.Get() == earlier; });
        // The eater is kept in customers, so GetEmptySet goes on counting its place until
        // MoneyAllCollected takes it out.
        lastEatCustomer = &customerAI;
        waitingClean = true;
        return;
    }
    auto it = std::find_if(customers.begin(), customers.end(),
                           [&](const engine::Ref<CustomerAI>& c) { return c.Get() == &customerAI; });
    if (it != customers.end()) customers.erase(it);
}

void LinkDesk::CustomerIn() {
    waitingClean = false;
    freeTable = false;
    CheckIfFree();
}

void LinkDesk::CustomerOut(bool cashing) {
    if (!cashing) return;
    if (infoUI) infoUI->SetActive(true);
    engine::PreferenceStore& prefs = Prefs(*this);
    // The tip is started only while its flag is unset and the stored level is 1; the routine sets
    // the flag once the tip has been dealt with.
    if (prefs.GetInt(keys::kCashTip) == 0 && prefs.GetInt(keys::kLevel) == 1) StartRoutine(展示教程提示());
}

// The sizes are unsigned, so they are cast before subtracting: 6 positions and 8 entries give -2
// instead of wrapping to a huge number.
int LinkDesk::GetEmptySet() const { return static_cast<int>(顾客站位.size()) - static_cast<int>(customers.size()); }

void LinkDesk::CheckIfFree() {
    if (!freeSign) return;
    engine::GameObject& sign = *freeSign;
    if (freeTable) {
        sign.SetActive(true);
        // The pop grows from nothing to 1.05, then settles at 0.81, 0.16 s in all.
        sign.GetTransform().SetLocalScale(glm::vec3(0.0f));
        engine::Sequence::Create(GetScene())
            .Append(engine::Tween::Scale(sign, 1.05f, 0.1))
            .Append(engine::Tween::Scale(sign, 0.81f, 0.06))
            .SetLink(sign);
    } else {
        // A pop still running would go on scaling the sign after the reset to zero below, so it is
        // stopped first.
        engine::Tween::KillTweensOf(sign);
        sign.SetActive(false);
        sign.GetTransform().SetLocalScale(glm::vec3(0.0f));
    }
}

void LinkDesk::MoneyAllCollected() {
    if (CustomerAI* eater = lastEatCustomer.Get()) {
        auto it = std::find_if(customers.begin(), customers.end(),
                               [eater](const engine::Ref<CustomerAI>& c) { return c.Get() == eater; });
        if (it != customers.end()) customers.erase(it);
    }
    lastEatCustomer = nullptr;
    // Set before CheckIfFree, which shows or hides the sign by this flag.
    freeTable = true;
    CheckIfFree();
    if (infoUI) infoUI->SetActive(false);
    if (tiipp) tiipp->SetActive(false);
}

void LinkDesk::SetCleanOk() {
    waitingClean = false;
    // The next meal must be able to schedule its own end, even one paid with no bills.
    overing = false;
    // Comes before the event, so that a handler of TableCleared finds the eater out of the queue
    // and the front place free.
    MoneyAllCollected();
    LevelEvent cleared;
    cleared.kind = LevelEventKind::TableCleared;
    cleared.source = Id();
    cleared.at = 桌面点位 ? 桌面点位->GetTransform().Position() : GetTransform().Position();
    cleared.table = defautIndex;
    Level::Of(*this).Raise(cleared);
}

void LinkDesk::初始化解锁相关(int needMoney, int index, int curHave, TableManager& manager, bool init) {
    tableManager = &manager;
    defautIndex = index;
    SetUnlockPadPrice(needMoney);
    // With curHave 2, tables 0 and 1 open, table 2 is offered, and tables from 3 on only get their
    // index and price.
    if (index < curHave)
        解锁(init);
    else if (index == curHave)
        ArmUnlockPad(index);
}

void LinkDesk::解锁我餐桌(bool init) {
    if (tableManager) tableManager->解锁一个餐桌(defautIndex, init);
}

void LinkDesk::解锁(bool init) {
    开启小桌板(init);
    GameManager* gm = Level::Of(*this).Game();
    if (!gm) return;
    if (桌面点位 && 面向位置) gm->增加排队餐桌(*this, *桌面点位, *面向位置);
    else ReportProblem("table '" + GetObject().Name() + "' has no 桌面点位 or 面向位置; it cannot take customers");
    // A table with 8 stand positions passes 3. This runs even if the table could not be registered
    // above.
    if (gm->customerManager) gm->customerManager->设置场内最多顾客(static_cast<int>(顾客站位.size()) - 5);
}

void LinkDesk::开启小桌板(bool init) {
    if (小桌板) {
        engine::GameObject& board = *小桌板;
        // Later re-checks reach this for a table that is already open. Returning avoids a second
        // pop, which would also read a half-grown scale as the final one.
        if (board.ActiveInHierarchy()) return;
        board.SetActive(true);
        // Saved before it is zeroed, since the sequence ends on it: 1.35, 0.9, 1.15 and then 1
        // times s, over 0.52 s.
        glm::vec3 s = board.GetTransform().LocalScale();
        board.GetTransform().SetLocalScale(glm::vec3(0.0f));
        engine::Sequence::Create(GetScene())
            .Append(engine::Tween::Scale(board, 1.35f * s, 0.2))
            .Append(engine::Tween::Scale(board, 0.9f * s, 0.15))
            .Append(engine::Tween::Scale(board, 1.15f * s, 0.1))
            .Append(engine::Tween::Scale(board, s, 0.07))
            .SetLink(board);
    }
    if (!init && niceEfx) niceEfx->SetActive(true);
    if (地毯) 地毯->SetActive(true);
}

void LinkDesk::顾客行为() {
    // Called every frame, so sorting keeps a second pass from starting beside the first.
    // waitingClean is tested only here: a pass already under way runs to its end.
    if (!sorting && !waitingClean && !customers.empty()) StartRoutine(循环遍历当前餐桌排队的顾客行为());
}

void LinkDesk::监测是否有钱在桌子上() {
    // Stays 0 when no bill is near; countedBills is copied in only when one is.
    moneyOnTable = 0;
    if (!桌面点位) return;
    glm::vec3 top = 桌面点位->GetTransform().Position();
    // No physics world means no colliders, so no bills; a table with no bill near its top
    // (the common case) needs no physics query at all.
    auto* physics = GetScene().FindSystem<engine::PhysicsWorld>();
    constexpr float kNear = kMoneyCountDistance + kBillNearSlack;
    Level& level = Level::Of(*this);
    if (physics && level.AnyBillWithin(top, kNear, &nearBillHint)) {
        if (level.BillsStirredNear(*this, top, kNear)) {
            std::vector<engine::Collider*>& found = overlapScratch;
            // Both tests must pass. A bill whose pivot is 0.5 straight above top counts; one at
            // 1.2 is inside the sphere but too far from top.
            physics->OverlapSphere(top + kUp, kMoneySearchRadius, found);
            countedBills = 0;
            for (engine::Collider* c : found) {
                engine::GameObject& o = c->GetObject();
                if (o.CompareTag("Money") && glm::distance(o.GetTransform().Position(), top) < kMoneyCountDistance)
                    ++countedBills;
            }
            // Drops the raw collider pointers, which could dangle by the next query, while the
            // vector keeps its capacity for reuse.
            found.clear();
        }
        // Otherwise nothing has stirred near the top since the world was last asked: the count stands.
        moneyOnTable = countedBills;
    }
    if (!waitingClean) return;
    if (moneyOnTable != 0) {
        // A bill landing during the countdown calls it off; clearing overing lets the next clear
        // frame start a full 0.3 s again.
        overing = false;
        CancelInvoke();
    } else if (!overing) {
        // Without this flag each further clear frame would schedule another SetCleanOk.
        overing = true;
        Invoke("SetCleanOk", kCleanSeconds);
    }
}

void LinkDesk::显示收集钱图标() {
    if (!infoUI || !infoUI->ActiveInHierarchy() || !桌面点位) return;
    engine::Camera* cam = engine::Camera::Main(GetScene());
    if (!cam) return;
    infoUI->GetTransform().SetPosition(cam->WorldToScreenPoint(桌面点位->GetTransform().Position() + 1.2f * kUp));
}

engine::Routine LinkDesk::循环遍历当前餐桌排队的顾客行为() {
    sorting = true;
    // An index is used because customers can grow or shrink during the wait, which would
    // invalidate an iterator.
    std::size_t i = 0;
    for (;;) {
        while (i < customers.size() && !customers[i]) ++i;
        // Gone entries are skipped but still hold their place: for a live, a gone and a live
        // customer, the last is sent to position 2 with number 3.
        if (i >= customers.size()) break;
        co_await engine::WaitSeconds{Rng(*this).Range(0.05f, 0.3f)};
        // The queue may have changed during the wait: re-read it.
        if (i < 顾客站位.size() && i < customers.size() && customers[i] && 顾客站位[i])
            customers[i]->MoveToNewPos(顾客站位[i]->GetTransform().Position(), static_cast<int>(i) + 1);
        // Advances even if nobody was sent. When the queue shifts during the wait, a customer
        // missed here is reached by a later pass.
        ++i;
    }
    sorting = false;
}

engine::Routine LinkDesk::展示教程提示() {
    if (tiipp) tiipp->GetTransform().SetLocalScale(glm::vec3(0.0f));
    co_await engine::WaitSeconds{3.0};
    // Tested again because the tip may have been destroyed during the 3 s wait.
    if (tiipp) {
        engine::GameObject& tip = *tiipp;
        engine::Sequence::Create(GetScene())
            .Append(engine::Tween::Scale(tip, 1.2f, 0.2))
            .Append(engine::Tween::Scale(tip, 1.0f, 0.1))
            .SetLink(tip);
        tip.SetActive(true);
    }
    Prefs(*this).SetInt(keys::kCashTip, 1);
}

void LinkDesk::ArmUnlockPad(int index) {
    Level::ArmTablePad(unlockManager, index);
}

void LinkDesk::SetUnlockPadPrice(int needMoney) {
    Level::PriceTablePad(unlockManager, needMoney);
}

}  // namespace game
