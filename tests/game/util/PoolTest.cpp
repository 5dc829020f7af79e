// Object and list pools: reuse, counts, callbacks, and the guard against an
// element coming back twice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/util/ListPool.h"
#include "game/util/ObjectPool.h"

namespace {

// Lends and returns elements and checks which one comes out next, how the counts move, and that a
// wrong Release() is reported on stderr without spoiling the pool. Get() returns references, so
// the tests tell elements apart by address. The ObjectPool tests each own a local pool, while
// ListPool is used through static functions and keeps its lists between calls.
struct Scratch {
    int uses = 0;
};

TEST(ObjectPool, ReleasedElementIsHandedOutAgainBeforeANewOne) {
    Kiv::ObjectPool<Scratch> pool;
    Scratch& first = pool.Get();
    EXPECT_EQ(pool.countAll, 1);
    EXPECT_EQ(pool.countActive(), 1);
    pool.Release(first);
    EXPECT_EQ(pool.countInactive(), 1);
    EXPECT_EQ(pool.countActive(), 0);

    Scratch& again = pool.Get();
    EXPECT_EQ(&again, &first);
    EXPECT_EQ(pool.countAll, 1);

    // The only other element is still lent out, so the pool has to create one and countAll rises
    // to 2.
    Scratch& second = pool.Get();
    EXPECT_NE(&second, &first);
    EXPECT_EQ(pool.countAll, 2);
    EXPECT_EQ(pool.countActive(), 2);
}

TEST(ObjectPool, LastReleasedComesBackFirst) {
    Kiv::ObjectPool<Scratch> pool;
    Scratch& a = pool.Get();
    Scratch& b = pool.Get();
    pool.Release(a);
    pool.Release(b);
    EXPECT_EQ(&pool.Get(), &b);
    EXPECT_EQ(&pool.Get(), &a);
    EXPECT_EQ(pool.countAll, 2);
}

TEST(ObjectPool, CallbacksSeeEveryHandOutAndReturn) {
    std::vector<std::string> log;
    // The counter lives in the element, so "get 2" in the log proves that the same element came
    // back; a new one would log "get 1" again.
    Kiv::ObjectPool<Scratch> pool([&](Scratch& s) { log.push_back("get " + std::to_string(++s.uses)); },
                                  [&](Scratch& s) { log.push_back("release " + std::to_string(s.uses)); });
    Scratch& s = pool.Get();
    pool.Release(s);
    pool.Release(pool.Get());
    EXPECT_EQ(log, (std::vector<std::string>{"get 1", "release 1", "get 2", "release 2"}));
}

TEST(ObjectPool, ElementReleasedTwiceIsReportedAndNotLentTwice) {
    struct Case {
        const char* name;
        bool otherReleasedInBetween;
    };
    // In the first case the element is the latest one returned; in the second another lies above
    // it, so a check of the latest return alone would miss the duplicate.
    for (const Case& c : {Case{"right after", false}, Case{"with another release in between", true}}) {
        SCOPED_TRACE(c.name);
        int releases = 0;
        Kiv::ObjectPool<Scratch> pool({}, [&](Scratch&) { ++releases; });
        Scratch& twice = pool.Get();
        Scratch& other = pool.Get();
        pool.Release(twice);
        if (c.otherReleasedInBetween) pool.Release(other);

        testing::internal::CaptureStderr();
        pool.Release(twice);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Internal error. Trying to destroy object that is already released to pool.\n");
        // The refused release must not run the callback: only the valid returns count, one or two
        // of them.
        EXPECT_EQ(releases, c.otherReleasedInBetween ? 2 : 1);

        // Two borrowers must never share one element.
        Scratch* lentA = &pool.Get();
        // In the first case the other element was never returned, so it is itself the second loan
        // and only one Get() is needed.
        Scratch* lentB = c.otherReleasedInBetween ? &pool.Get() : &other;
        EXPECT_NE(lentA, lentB);
        // A duplicate entry would show up here: two returns of one element would leave one entry
        // waiting after these loans, even if the two addresses above differ.
        EXPECT_EQ(pool.countInactive(), 0);
        EXPECT_EQ(pool.countAll, 2);
    }
}

TEST(ObjectPool, ElementFromElsewhereIsRefused) {
    Kiv::ObjectPool<Scratch> pool;
    Scratch stranger;
    testing::internal::CaptureStderr();
    pool.Release(stranger);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("did not create it"), std::string::npos);
    EXPECT_EQ(pool.countInactive(), 0);
    EXPECT_EQ(pool.Get().uses, 0);
    // The refused element was neither stored nor counted, so Get() had to create the pool's first
    // one.
    EXPECT_EQ(pool.countAll, 1);
}

// A type of its own, so no other test shares this pool.
struct ListEntry {
    float value = 0.0f;
};

TEST(ListPool, ListComesBackEmptyButKeepsItsCapacity) {
    using Pool = Kiv::ListPool<ListEntry>;
    std::vector<ListEntry>& list = Pool::Get();
    // Gives the list storage to keep; the capacity is read before the release and compared after
    // the next Get().
    list.resize(30);
    const std::size_t capacity = list.capacity();
    Pool::Release(list);

    std::vector<ListEntry>& again = Pool::Get();
    EXPECT_EQ(&again, &list);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(again.capacity(), capacity);

    // Two lists out at once: the pool grows to two and keeps both.
    std::vector<ListEntry>& second = Pool::Get();
    EXPECT_NE(&second, &again);
    Pool::Release(second);
    Pool::Release(again);
    // The first list was reused and only the second Get() of the overlapping pair created another,
    // hence two in total.
    EXPECT_EQ(Pool::m_ListPool().countAll, 2);
    EXPECT_EQ(Pool::m_ListPool().countInactive(), 2);
}

}  // namespace
