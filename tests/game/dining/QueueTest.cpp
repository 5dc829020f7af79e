// A table's queue: passes that move customers up, places beyond the stand
// positions, patience and anger, and customers pushed off their place.

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/nav/NavComponents.h"
#include "tests/game/dining/DiningFixture.h"

namespace diningtest {
namespace {

using State = game::CustomerAI::State;

// Fills one table's queue and watches what happens when customers wait, lose patience, get pushed
// or leave. The fixture switches the spawner off, so the customers come from SpawnCustomer and
// stay in the vector in spawn order: queue[i] starts out bound for place i + 1. A test first calls
// FillQueue, then bends a customer through its fields or warps it, steps frames, and reads back
// its state, curIndex and clock t. The pointers are raw, so one must not be used after its
// customer has left the scene.
class Queue : public DiningScene {
protected:
    void SetUp() override {
        Load(kDining);
        Begin();
        Spawner().canSpawn = false;
    }
    /// Seven customers for table 0 (the only open table), which has five stand positions.
    void FillQueue() {
        // Seven are spawned for five places before the first wait, so the last two are already
        // queued behind a full row when the first five arrive.
        for (int i = 0; i < 7; ++i) queue.push_back(&SpawnCustomer());
        // Waits in place order. ASSERT_TRUE needs a void function and returns from this helper
        // only, so the calling test carries on after a failure here.
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(WaitSeated(*queue[i])) << "place " << i + 1;
    }
    // The offset is added to where the customer stands now, not to its assigned place, so the
    // total distance from the place also includes how far off it stopped.
    void Push(game::CustomerAI& c, const glm::vec3& by) {
        c.navMeshAgent->Warp(c.GetTransform().Position() + by);
    }
    std::vector<game::CustomerAI*> queue;
};

TEST_F(Queue, CustomersBeyondTheStandPositionsWaitWhereTheyWereCreated) {
    FillQueue();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(queue[i]->curIndex, i + 1);
    RunSeconds(20.0);
    // Indexes 5 and 6 are the sixth and seventh customers, the two for whom the five stand
    // positions leave no room.
    for (int i : {5, 6}) {
        game::CustomerAI& c = *queue[i];
        SCOPED_TRACE(i);
        EXPECT_FALSE(c.initWalk);
        // Move does not mean walking: a customer without a place holds this state while standing
        // still at backpos. initWalk is what tells the two apart.
        EXPECT_EQ(c.state, State::Move);
        EXPECT_LT(Distance(c.GetObject(), c.backpos), 0.05f);
        EXPECT_EQ(c.t, 0.0f) << "no patience clock without a place";
    }
    // These customers were standing before the 20 s run began, so a limit of 15 s leaves five
    // seconds of slack.
    for (int i = 0; i < 4; ++i) EXPECT_GT(queue[i]->t, 15.0f) << "places 1 to 4 count their waiting time";
    EXPECT_EQ(queue[4]->t, 0.0f) << "place 5 waits without a patience clock";
    EXPECT_EQ(Spawner().curWait, 7);
    // Free places are stand positions minus queued customers, and the result may go negative: 5 -
    // 7 = -2.
    EXPECT_EQ(Table(0).GetEmptySet(), -2);
}

TEST_F(Queue, FrontGivingUpMovesEveryoneUpAndGivesTheNextOneAPlace) {
    FillQueue();
    game::CustomerAI& leaver = *queue[0];
    // Lowering the limit to the present clock value ends the wait on the next frame, whatever
    // limit was drawn for this customer.
    leaver.maxtime = leaver.t;  // patience used up
    Frames(1);
    EXPECT_EQ(leaver.state, State::Back);
    // eating is set on giving up too, although this customer was never served, so the flag alone
    // does not prove a meal.
    EXPECT_TRUE(leaver.eating);
    EXPECT_EQ(Table(0).customers.size(), 6u) << "it leaves the queue at once";
    EXPECT_EQ(Spawner().curWait, 6);
    EXPECT_FALSE(Table(0).waitingClean) << "no payment to wait for";

    game::CustomerAI& next = *queue[1];
    // Moving up is polled with a 3 s limit because the test does not depend on the exact frame in
    // which a queue pass runs.
    ASSERT_TRUE(RunUntil([&] { return next.curIndex == 1; }, 3.0));
    Frames(1);
    EXPECT_EQ(next.state, State::Move);
    EXPECT_EQ(next.t, 0.0f) << "walking to its new place clears the waiting time";
    ASSERT_TRUE(RunUntil([&] { return queue[5]->initWalk; }, 3.0)) << "the first one without a place gets place 5";
    EXPECT_EQ(queue[5]->curIndex, 5);
    EXPECT_FALSE(queue[6]->initWalk);
    // The leaver was index 0, so after everyone moves up index and place agree: queue[1] went from
    // place 2 to 1, and queue[5] now has place 5.
    for (int i = 1; i < 6; ++i) ASSERT_TRUE(WaitSeated(*queue[i])) << "place " << i;
    for (int i = 1; i < 6; ++i) EXPECT_EQ(queue[i]->curIndex, i);
    EXPECT_FALSE(Table(0).freeTable) << "the new front customer has arrived";
}

TEST_F(Queue, AngerComesOnceThenPatienceRunsOut) {
    FillQueue();
    game::CustomerAI& c = *queue[0];
    // Both limits are set relative to the current clock, since the customer has already waited an
    // unknown time. The checks then fall at about 0.95, 1.05, 1.90 and 2.05 s, just before and
    // just after the limits at 1 s and 2 s.
    c.engrytime = c.t + 1.0f;
    c.maxtime = c.t + 2.0f;
    RunSeconds(0.95);
    EXPECT_FALSE(c.engry);
    RunSeconds(0.1);
    EXPECT_TRUE(c.engry);
    EXPECT_TRUE(c.anim->IsTriggerSet("engry")) << "the trigger fires whether or not the face shows";
    // The trigger is cleared by hand so that a second firing would be visible at the next check.
    c.anim->ResetTrigger("engry");
    RunSeconds(0.85);
    EXPECT_EQ(c.state, State::Idle);
    EXPECT_FALSE(c.anim->IsTriggerSet("engry")) << "anger shows once";
    RunSeconds(0.15);
    EXPECT_EQ(c.state, State::Back);
}

// Shows the tolerance from both sides: a push of 1.5 makes a customer give up, one of 0.6 does
// not. The cases share one queue and run a frame apart.
TEST_F(Queue, PushedOffItsPlaceACustomerGivesUpEvenWithoutAPatienceClock) {
    FillQueue();
    struct Case {
        int place;
        glm::vec3 push;
        bool givesUp;
    } cases[] = {
        {5, {1.5f, 0.0f, 0.0f}, true},   // place 5 never runs out of patience but can be pushed away
        {2, {0.0f, 0.0f, -1.5f}, true},
        {3, {0.0f, 0.0f, -0.6f}, false},  // nudged, still near where it stopped
    };
    for (const Case& k : cases) {
        // The place is the one held after FillQueue and serves as a spawn-order index, so place 5
        // is queue[4], even if earlier cases have since changed the line.
        game::CustomerAI& c = *queue[k.place - 1];
        Push(c, k.push);
        Frames(1);
        EXPECT_EQ(c.state == State::Back, k.givesUp) << "place " << k.place;
        EXPECT_EQ(c.eating, k.givesUp) << "place " << k.place;
    }
}

TEST_F(Queue, CustomerOnItsWayOutIsNotTurnedRoundByALaterPass) {
    FillQueue();
    game::CustomerAI& leaver = *queue[1];
    Push(leaver, {0.0f, 0.0f, -2.0f});
    Frames(1);
    ASSERT_EQ(leaver.state, State::Back);
    // A pass that was already under way reaches it with the place it had.
    glm::vec3 place1 = Table(0).顾客站位[0]->GetTransform().Position();
    // Calling the method directly replaces the timing of a real pass, which could not be made to
    // hit this moment reliably.
    leaver.MoveToNewPos(place1, 1);
    Frames(1);
    EXPECT_EQ(leaver.state, State::Back) << "turned round, it could neither eat nor give up again";
    // The reference turns false once the customer is destroyed, so it can be polled to the end of
    // the walk out, which the plain pointer cannot.
    engine::Ref<game::CustomerAI> gone = &leaver;
    EXPECT_TRUE(RunUntil([&] { return !gone; }, 20.0));
}

// Takes 400 draws per base and keeps the extremes. Patience is the base plus or minus 10, even for
// a base of 0 or less. Anger lies between 0.8 * 0.3 and 1.05 * 0.9 of the base: 14.4 to 56.7 s for
// 60, and 1.2 to 4.725 s where 5 replaces a base of 0 or -4.
TEST_F(Queue, PatienceAndAngerAreDrawnAroundTheBaseWaitingTime) {
    struct Case {
        float base;
        float maxLow, maxHigh;
        float angerLow, angerHigh;
    } cases[] = {
        {60.0f, 50.0f, 70.0f, 60 * 0.8f * 0.3f, 60 * 1.05f * 0.9f},
        {0.0f, -10.0f, 10.0f, 5 * 0.8f * 0.3f, 5 * 1.05f * 0.9f},  // no base: anger from 5 s
        {-4.0f, -14.0f, 6.0f, 5 * 0.8f * 0.3f, 5 * 1.05f * 0.9f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.base);
        float maxLo = 1e9f, maxHi = -1e9f, angLo = 1e9f, angHi = -1e9f;
        for (int i = 0; i < 400; ++i) {
            engine::GameObject& o = Scene().CreateObject("guest");
            auto& c = o.AddComponent<game::CustomerAI>();
            c.Init(Spawner(), 3.5f, nullptr, nullptr, nullptr, k.base, Table(0));
            // Had this second call taken effect, maxtime would land near 1000 and break the upper
            // bound, and the customer would be in the queue twice.
            c.Init(Spawner(), 3.5f, nullptr, nullptr, nullptr, 1000.0f, Table(0));  // ignored
            maxLo = std::min(maxLo, c.maxtime), maxHi = std::max(maxHi, c.maxtime);
            angLo = std::min(angLo, c.engrytime), angHi = std::max(angHi, c.engrytime);
            Scene().Destroy(o);
        }
        EXPECT_GE(maxLo, k.maxLow - 1e-4f);
        EXPECT_LE(maxHi, k.maxHigh + 1e-4f);
        EXPECT_GE(angLo, k.angerLow - 1e-4f);
        EXPECT_LE(angHi, k.angerHigh + 1e-4f);
        // The draws cover their ranges, not one point of them.
        EXPECT_LT(maxLo, k.maxLow + 2.0f);
        EXPECT_GT(maxHi, k.maxHigh - 2.0f);
        // For base 60 the lowest anger must fall below 21.6 and the highest above 45.36, so a
        // constant or a narrow draw fails.
        EXPECT_LT(angLo, k.angerLow * 1.5f);
        EXPECT_GT(angHi, k.angerHigh * 0.8f);
        Frames(1);
    }
    // Three bases times 400 guests make 1200 entries; a join on the second Init would make 2400.
    EXPECT_EQ(Table(0).customers.size(), 3u * 400u) << "each joined the queue once (gone ones stay listed)";
}

}  // namespace
}  // namespace diningtest
