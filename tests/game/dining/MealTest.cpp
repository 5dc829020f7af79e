// One meal from belt to bills: a plate rides the belt past the stand
// positions, the customer at place 1 takes it, eats, pays on the nearest
// table top, and the table's queue waits for the bills to be collected.

#include <algorithm>
#include <map>

#include "game/core/Level.h"
#include "tests/game/dining/DiningFixture.h"

namespace diningtest {
namespace {

using State = game::CustomerAI::State;

// Fixture with two customers queued at table 0 and one at table 1. Tests let the front one eat,
// then follow the bills, the table's wait and the queue behind it.
class Meal : public DiningScene {
protected:
    void SetUp() override {
        // Has to be stored before the scene loads, because the table manager makes its first check
        // in the frame that Begin runs.
        prefs->SetInt("desk11", 1);  // both tables open, so "nearest table top" has a choice
        Load(kDining);
        Begin();
        Spawner().canSpawn = false;  // customers come when the test sends them
        Game().付款数量倍率 = 2;     // plates are worth 3: six bills
        // Best table first, lowest index on ties: table 0, table 1, table 0.
        front = &SpawnCustomer();
        // The order of the calls decides the places: with five free at each table the first goes
        // to table 0, then table 1 has more room (5 against 4), then both have 4 and the tie goes
        // back to table 0.
        other = &SpawnCustomer();
        second = &SpawnCustomer();
        // Both customers of table 0 must stand in place before a plate is released; the one at
        // table 1 may still be walking, as no test feeds it.
        EXPECT_TRUE(WaitSeated(*front));
        EXPECT_TRUE(WaitSeated(*second));
    }

    /// One frame; records where each new bill was created (before physics moves it).
    void FrameRecordingBills() {
        runtime.Frame(kFrame);
        // Only the first sighting of a bill is kept, so later frames, in which it falls or is
        // pushed, don't overwrite where it was created.
        for (engine::GameObject* bill : Bills())
            if (!created.count(bill->Id().index)) created[bill->Id().index] = bill->GetTransform().Position();
    }
    /// Runs until the table's front customer has eaten and its table waits for collection.
    void EatAtFront() {
        engine::Ref<game::CustomerAI> eater = front;
        ReleasePlate();
        ASSERT_TRUE(RunUntil([&] { return eater->eating; }, 10.0));
        // At most 600 frames, five seconds, which covers the hand-over and the three-second meal.
        // Going through the recording frame keeps the creation points of the bills.
        for (int i = 0; i < 600 && !Table(0).waitingClean; ++i) FrameRecordingBills();
        ASSERT_TRUE(Table(0).waitingClean);
        RunSeconds(1.0);  // the bills settle on the counter
    }
    /// Collects every bill on table 0, one every half second; returns with the last one just collected.
    void CollectAll() {
        // The list is taken once at the start, so a bill that appears later is not collected. Six
        // bills take five pauses, 2.5 s.
        std::vector<engine::GameObject*> bills = Bills();
        for (std::size_t i = 0; i < bills.size(); ++i) {
            // The pause comes before each bill but the first, so none follows the last one and
            // callers can time the table's wait from the moment this returns.
            if (i > 0) RunSeconds(0.5);
            Collect(*bills[i]);
        }
    }

    game::CustomerAI* front = nullptr;   // table 0, place 1
    game::CustomerAI* other = nullptr;   // table 1, place 1
    game::CustomerAI* second = nullptr;  // table 0, place 2
    std::map<std::uint32_t, glm::vec3> created;
};

// Follows a single meal through its timing, the places where the bills are created and the state
// of the table afterwards.
TEST_F(Meal, FrontCustomerTakesThePlateEatsAndStacksBillsOnTheNearestTableTop) {
    engine::Ref<game::CustomerAI> eater = front;
    engine::Ref<engine::GameObject> plate = &ReleasePlate();
    ASSERT_TRUE(RunUntil([&] { return eater->eating; }, 10.0));
    EXPECT_EQ(front->curIndex, 1);
    EXPECT_FALSE(second->eating) << "the plate reached place 1 first and was taken there";
    EXPECT_TRUE(second->canEat);
    EXPECT_EQ(front->foodValue, 3);

    // Eats for 3 s after the 0.4 s hand-over; the plate goes then.
    RunSeconds(3.35);
    EXPECT_TRUE(plate) << "the plate is destroyed when the meal ends, not before";
    EXPECT_EQ(front->state, State::Idle);
    // The meal ends 3.4 s after it began; 3.35 s have passed, and these twelve frames of 1/120 s
    // bring it to 3.45 s.
    for (int i = 0; i < 12; ++i) FrameRecordingBills();
    EXPECT_FALSE(plate);
    EXPECT_EQ(front->state, State::Back);

    // Half a second for the payment, recorded frame by frame because the bills start to move as
    // soon as physics has them.
    for (int i = 0; i < 60; ++i) FrameRecordingBills();
    glm::vec3 top = Table(0).桌面点位->GetTransform().Position();
    ASSERT_EQ(created.size(), 6u) << "value 3 × multiplier 2";
    std::vector<float> heights;
    for (auto& [id, at] : created) {
        EXPECT_NEAR(at.x, top.x, 1e-4f);
        EXPECT_NEAR(at.z, top.z, 1e-4f);
        heights.push_back(at.y - top.y);
    }
    // The map is ordered by object id, which says nothing about height. Sorted, six bills must
    // stand at 0, 0.25, 0.5 and so on up to 1.25 above the money point.
    std::sort(heights.begin(), heights.end());
    for (std::size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(heights[i], 0.25f * static_cast<float>(i), 1e-4f);

    EXPECT_TRUE(Table(0).waitingClean);
    EXPECT_EQ(Table(0).lastEatCustomer.Get(), front);
    EXPECT_TRUE(Table(0).infoUI->ActiveSelf()) << "the front customer paid: collect-money icon";
    RunSeconds(1.0);
    EXPECT_EQ(Table(0).MoneyOnTable(), 6);
    // Every bill went to the top nearest to the eater, so the other open table counts none.
    EXPECT_EQ(Table(1).MoneyOnTable(), 0);
}

// The table's wait ends a third of a second after its top is clear, and that one moment releases
// the eater, swaps the signs and lets the queue move.
TEST_F(Meal, QueueStaysFrozenUntilEveryBillIsCollectedAndForAFurtherThirdOfASecond) {
    EatAtFront();
    engine::Ref<game::CustomerAI> eater = front;
    glm::vec3 place2 = Table(0).顾客站位[1]->GetTransform().Position();

    // Back at its spawn point the eater switches off and waits for its table.
    ASSERT_TRUE(RunUntil([&] { return eater->state == State::WaitDie; }, 20.0));
    EXPECT_FALSE(eater->GetObject().ActiveSelf());
    RunSeconds(2.0);
    EXPECT_TRUE(eater) << "still its table's last eater: it waits while switched off";
    EXPECT_EQ(second->curIndex, 2) << "nobody moves up while bills lie on the table";
    EXPECT_LT(Distance(second->GetObject(), place2), 0.3f);

    CollectAll();
    // 0.25 s is short of the third of a second and 0.35 s is past it, so the two checks enclose
    // the moment the wait ends.
    RunSeconds(0.25);
    EXPECT_TRUE(Table(0).waitingClean);
    EXPECT_TRUE(eater);
    EXPECT_EQ(second->curIndex, 2);
    RunSeconds(0.1);
    EXPECT_FALSE(Table(0).waitingClean);
    EXPECT_FALSE(Table(0).lastEatCustomer);
    EXPECT_FALSE(eater) << "released by its table, the waiting eater is destroyed";
    EXPECT_TRUE(Table(0).freeSign->ActiveSelf());
    EXPECT_FALSE(Table(0).infoUI->ActiveSelf());
    ASSERT_TRUE(RunUntil([&] { return second->curIndex == 1; }, 0.35)) << "the next pass moves it up";
    ASSERT_TRUE(WaitSeated(*second, 5.0));
    EXPECT_FALSE(Table(0).freeTable) << "the new front customer has arrived";
}

TEST_F(Meal, TheLevelHearsEachBillLandAndTheTableClearedOnceItsQueueMovesOn) {
    std::vector<game::LevelEvent> heard;
    game::Level& level = game::Level::Of(Table(1));
    // Listening starts before the meal so that no landing is missed. The listeners are registered
    // with table 1 while the meal is at table 0: events reach them from anywhere in the level.
    for (game::LevelEventKind kind : {game::LevelEventKind::BillLanded, game::LevelEventKind::TableCleared})
        level.Listen(kind, Table(1), [&](const game::LevelEvent& e) { heard.push_back(e); });
    auto count = [&](game::LevelEventKind kind) {
        return static_cast<std::size_t>(
            std::count_if(heard.begin(), heard.end(), [kind](const game::LevelEvent& e) { return e.kind == kind; }));
    };
    EatAtFront();
    const std::vector<engine::GameObject*> bills = Bills();
    ASSERT_FALSE(bills.empty());
    EXPECT_EQ(count(game::LevelEventKind::BillLanded), bills.size()) << "one for each bill laid on the table";
    // Nothing has been cleared yet, so each event heard so far must name one of the bills as its
    // source.
    for (const game::LevelEvent& e : heard)
        EXPECT_TRUE(std::any_of(bills.begin(), bills.end(), [&](const engine::GameObject* b) {
            return b->GetComponent<game::Money>()->Id() == e.source;
        }));

    CollectAll();
    RunSeconds(0.25);
    EXPECT_EQ(count(game::LevelEventKind::TableCleared), 0u) << "the table top must stay clear a third of a second";
    RunSeconds(0.1);
    ASSERT_FALSE(Table(0).waitingClean);
    ASSERT_EQ(count(game::LevelEventKind::TableCleared), 1u);
    // The clearing comes after all the landings, so it is the last event heard.
    const game::LevelEvent& cleared = heard.back();
    EXPECT_EQ(cleared.table, Table(0).defautIndex);
    EXPECT_EQ(cleared.source, Table(0).Id());
    RunSeconds(1.0);
    EXPECT_EQ(count(game::LevelEventKind::TableCleared), 1u) << "once per meal";
}

// Here the table lets go of the eater while it is still walking back, so it must vanish on arrival
// without the switched-off wait.
TEST_F(Meal, BillCollectedBeforeTheEaterIsBackLetsItGoAtOnce) {
    EatAtFront();
    engine::Ref<game::CustomerAI> eater = front;
    CollectAll();
    RunSeconds(0.5);
    EXPECT_FALSE(Table(0).lastEatCustomer);
    ASSERT_TRUE(eater);
    bool wentInactive = false;
    RunUntil([&] {
        // Looked at in every frame, since a switched-off spell could be over before a single check
        // at the end.
        if (eater && !eater->GetObject().ActiveSelf()) wentInactive = true;
        return !eater;
    }, 20.0);
    EXPECT_FALSE(eater);
    EXPECT_FALSE(wentInactive);
}

TEST_F(Meal, BillLandingWithinTheThirdOfASecondPostponesTheEnd) {
    EatAtFront();
    CollectAll();
    // Still inside the third of a second, so the end is scheduled but has not come when the late
    // bill appears.
    RunSeconds(0.2);
    ASSERT_TRUE(Table(0).waitingClean);
    glm::vec3 top = Table(0).桌面点位->GetTransform().Position();
    engine::GameObject& late = Scene().Instantiate(runtime.GetResources().RequireTemplate("Others/bill"));
    late.GetTransform().SetPosition(top);
    RunSeconds(1.0);
    EXPECT_TRUE(Table(0).waitingClean) << "a bill on the table cancels the scheduled end";
    Collect(late);
    // The wait starts afresh from this collection: still on at 0.25 s, over at 0.35 s.
    RunSeconds(0.25);
    EXPECT_TRUE(Table(0).waitingClean);
    RunSeconds(0.1);
    EXPECT_FALSE(Table(0).waitingClean);
}

// A table remembers one last eater. When the second customer pays, it takes that role and the
// first is no longer held, though no bill has been collected.
TEST_F(Meal, SecondMealBeforeCollectionReleasesTheEarlierEater) {
    EatAtFront();
    engine::Ref<game::CustomerAI> first = front, later = second;
    ReleasePlate();  // passes the eating front customer and reaches place 2
    ASSERT_TRUE(RunUntil([&] { return later->eating; }, 10.0));
    ASSERT_TRUE(RunUntil([&] { return Table(0).lastEatCustomer.Get() == later.Get(); }, 5.0));
    EXPECT_EQ(Table(0).customers.size(), 1u) << "the earlier eater has left the queue";
    RunSeconds(1.0);
    CollectAll();
    RunSeconds(0.5);
    ASSERT_TRUE(RunUntil([&] { return !first && !later; }, 30.0)) << "both walk off and go";
    EXPECT_TRUE(Table(0).customers.empty());
    // All five stand positions are free again, so neither eater left its place marked as taken.
    EXPECT_EQ(Table(0).GetEmptySet(), 5) << "no place stays taken by a gone eater";
}

TEST_F(Meal, MealPaidWithNoBillsStillHoldsTheQueueForAThirdOfASecond) {
    EatAtFront();
    CollectAll();
    RunSeconds(0.5);
    ASSERT_FALSE(Table(0).waitingClean);
    // Value 3 times -1 gives -3 bills, so the table top stays empty and no collection can start
    // the end of the wait.
    Game().付款数量倍率 = -1;  // a negative payment leaves no bill at all
    engine::Ref<game::CustomerAI> next = second;
    ASSERT_TRUE(WaitSeated(*second));
    ReleasePlate();
    ASSERT_TRUE(RunUntil([&] { return next->eating; }, 10.0));
    ASSERT_TRUE(RunUntil([&] { return Table(0).waitingClean; }, 5.0));
    EXPECT_TRUE(Bills().empty());
    RunSeconds(0.25);
    EXPECT_TRUE(Table(0).waitingClean);
    RunSeconds(0.1);
    EXPECT_FALSE(Table(0).waitingClean) << "the second meal ends its wait too, not only the first";
    EXPECT_FALSE(Table(0).lastEatCustomer);
}

// Both disturbances come in the middle of the meal: maxtime drops to zero and the customer is
// moved two units off its place. It must stay Idle, finish, and pay the full 3 × 2 = 6 bills.
TEST_F(Meal, EatingCustomerNeitherGivesUpNorLeavesUnpaid) {
    engine::Ref<game::CustomerAI> eater = front;
    ReleasePlate();
    ASSERT_TRUE(RunUntil([&] { return eater->eating; }, 10.0));
    front->maxtime = 0.0f;
    front->navMeshAgent->Warp(front->GetTransform().Position() + glm::vec3(0.0f, 0.0f, -2.0f));
    Frames(2);
    EXPECT_EQ(front->state, State::Idle) << "still at its meal";
    ASSERT_TRUE(RunUntil([&] { return Table(0).waitingClean; }, 5.0));
    RunSeconds(1.0);
    EXPECT_EQ(Bills().size(), 6u);
}

TEST_F(Meal, FirstPaidMealOnLevelOneShowsTheMoneyTipOnce) {
    ASSERT_EQ(prefs->GetInt("cashtip"), 0);
    EatAtFront();  // the icon came up a second ago
    engine::GameObject& tip = *Table(0).tiipp;
    // The icon has been up for one second, so these checks fall at 2.9 s and 3.1 s, around the
    // tip's delay of three seconds.
    RunSeconds(1.9);
    EXPECT_FALSE(tip.ActiveSelf());
    RunSeconds(0.2);
    EXPECT_TRUE(tip.ActiveSelf());
    EXPECT_EQ(prefs->GetInt("cashtip"), 1);
    CollectAll();
    RunSeconds(0.5);
    EXPECT_FALSE(tip.ActiveSelf()) << "collected: icon and tip go";

    ASSERT_TRUE(WaitSeated(*second));
    ReleasePlate();
    ASSERT_TRUE(RunUntil([&] { return Table(0).waitingClean; }, 15.0));
    EXPECT_TRUE(Table(0).infoUI->ActiveSelf());
    // Four seconds is well past the three-second delay, so the tip is held back by the stored
    // cashtip flag and not by time.
    RunSeconds(4.0);
    EXPECT_FALSE(tip.ActiveSelf()) << "once per installation";
}

}  // namespace
}  // namespace diningtest
