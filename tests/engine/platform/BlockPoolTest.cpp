/*
 * Checks a memory pool that rounds requests up in steps of 16 bytes to a largest kept size and
 * gives bigger blocks at exactly the size asked. The tests allocate blocks, compare their usable
 * size with the expected step, fill them with a seeded pattern, then free or reallocate them and
 * read the pattern back, so a lost or doubly used block shows as wrong bytes. One test shares a
 * pool between two threads. The last reaches the process-wide pool through SQLite and the routine
 * frame calls, so it depends on the heap being installed before SQLite starts.
 */
#include "engine/platform/BlockPool.h"
#include "engine/prefs/SqliteHeap.h"
#include "engine/time/Routine.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

using engine::platform::BlockPool;

bool Aligned(const void* block) { return reinterpret_cast<std::uintptr_t>(block) % BlockPool::Alignment == 0; }

// Fills a block with bytes that depend on a seed, so a block handed out twice or
// copied short shows.
void Fill(void* block, std::size_t bytes, unsigned seed) {
    // The arithmetic wraps to one byte, so only the low eight bits of the seed matter. Seed 1
    // gives 31, 38, 45 and so on; Holds must use the same formula.
    auto* p = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(seed * 31u + i * 7u);
}
bool Holds(const void* block, std::size_t bytes, unsigned seed) {
    const auto* p = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        if (p[i] != static_cast<unsigned char>(seed * 31u + i * 7u)) return false;
    return true;
}

TEST(BlockPool, SizesAtEachEdgeOfTheSteps) {
    constexpr std::size_t kLargest = BlockPool::LargestKept;
    const struct {
        std::size_t asked;
        std::size_t usable;
    } cases[] = {
        {0, 16},  // still room for the free list's link
        {1, 16},
        {16, 16},
        {17, 32},
        {32, 32},
        {4095, 4096},
        {4096, 4096},
        {4097, 4112},
        {kLargest - 1, kLargest},
        {kLargest, kLargest},
        {kLargest + 1, kLargest + 1},  // large: exactly what was asked
        {1 << 20, 1 << 20},
    };
    BlockPool pool;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        void* block = pool.Allocate(c.asked);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(Aligned(block));
        EXPECT_EQ(BlockPool::Size(block), c.usable);
        // Roundup predicts the size without allocating, so it has to agree with what Size reports
        // for a real block: 4097 gives 4112, which is 257 steps of 16.
        EXPECT_EQ(BlockPool::Roundup(c.asked), c.usable);
        EXPECT_TRUE(BlockPool::Owns(block));
        // Every usable byte is the caller's (a sanitizer build sees a short block).
        Fill(block, c.usable, 1);
        EXPECT_TRUE(Holds(block, c.usable, 1));
        pool.Free(block);
    }
    EXPECT_EQ(BlockPool::Size(nullptr), 0u);
    pool.Free(nullptr);
}

TEST(BlockPool, RequestsTooLargeForTheAddressSpaceFailInsteadOfWrapping) {
    BlockPool pool;
    // Adding Grain - 1 to the third value gives exactly SIZE_MAX; for the first two the same sum
    // wraps round to a tiny number, which would yield a block far too small.
    for (std::size_t asked : {SIZE_MAX, SIZE_MAX - 1, SIZE_MAX - (BlockPool::Grain - 1), SIZE_MAX - 20}) {
        SCOPED_TRACE(asked);
        EXPECT_EQ(pool.Allocate(asked), nullptr);
        // A size that cannot be served comes back unchanged instead of as a small wrapped value.
        EXPECT_EQ(BlockPool::Roundup(asked), asked);
    }
    void* block = pool.Allocate(40);
    ASSERT_NE(block, nullptr);
    Fill(block, 40, 2);
    // On failure the caller still owns the old block, which is why it is checked and freed
    // afterwards.
    EXPECT_EQ(pool.Reallocate(block, SIZE_MAX), nullptr);
    EXPECT_TRUE(Holds(block, 40, 2)) << "a failed reallocation keeps the block";
    pool.Free(block);
}

TEST(BlockPool, FreedBlocksComeBackForTheirOwnStepOnly) {
    BlockPool pool;
    void* a = pool.Allocate(100);  // step of 112
    void* b = pool.Allocate(100);
    ASSERT_NE(a, b);
    pool.Free(a);
    pool.Free(b);
    // Last freed first; any request of the same step takes them.
    EXPECT_EQ(pool.Allocate(112), b);
    // Sizes 97 to 112 share one step, so this request takes the remaining freed block although it
    // was first allocated for 100 bytes.
    EXPECT_EQ(pool.Allocate(97), a);
    // Both freed blocks are in use again, so a third request must get memory of its own.
    void* other = pool.Allocate(100);
    EXPECT_NE(other, a);
    EXPECT_NE(other, b);

    // Now one block of 112 is waiting. A request for 96 fits its own step exactly and 113 needs
    // 128, so neither may take it.
    pool.Free(a);
    void* smaller = pool.Allocate(96);
    void* larger = pool.Allocate(113);
    EXPECT_NE(smaller, a);
    EXPECT_NE(larger, a);
    EXPECT_EQ(BlockPool::Size(smaller), 96u);
    EXPECT_EQ(BlockPool::Size(larger), 128u);
    // The block named a is left out because it was already freed above and not handed out since.
    for (void* block : {b, other, smaller, larger}) pool.Free(block);
}

TEST(BlockPool, ReallocationKeepsTheBytes) {
    constexpr std::size_t kLargest = BlockPool::LargestKept;
    const struct {
        std::size_t from, to;
        bool inPlace;
    } cases[] = {
        {20, 32, true},  // the same step
        {32, 17, true},
        {32, 33, false},  // growing to the next step
        {200, 40, false},  // shrinking to a smaller step gives the room back
        {1000, kLargest, false},
        {kLargest, kLargest + 1, false},  // into a large block
        {kLargest + 100, kLargest + 50, true},  // a large block shrinks where it is
        {kLargest + 100, 64, true},
        {kLargest + 100, 3 * kLargest, false},
    };
    BlockPool pool;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        void* block = pool.Allocate(c.from);
        ASSERT_NE(block, nullptr);
        Fill(block, c.from, 3);
        void* moved = pool.Reallocate(block, c.to);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved == block, c.inPlace);
        EXPECT_TRUE(Aligned(moved));
        // At least, not equal: going from 32 to 17 stays in the same block, which still has 32
        // usable bytes.
        EXPECT_GE(BlockPool::Size(moved), c.to);
        // Only the smaller of the two sizes can survive: after 200 to 40 the first 40 bytes are
        // compared.
        EXPECT_TRUE(Holds(moved, c.from < c.to ? c.from : c.to, 3));
        Fill(moved, BlockPool::Size(moved), 4);
        pool.Free(moved);
    }
    // Reallocating null acts as a plain allocation, here 50 bytes rounded up to 64.
    void* fresh = pool.Reallocate(nullptr, 50);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(BlockPool::Size(fresh), 64u);
    pool.Free(fresh);
}

TEST(BlockPool, TellsItsBlocksFromOthers) {
    BlockPool pool;
    void* block = pool.Allocate(24);
    EXPECT_TRUE(BlockPool::Owns(block));
    EXPECT_FALSE(BlockPool::Owns(nullptr));
    // What a system allocator leaves before its blocks: anything but the pool's header.
    alignas(16) unsigned char foreign[64];
    for (int filler : {0x00, 0xff, 0x41}) {
        std::memset(foreign, filler, sizeof foreign);
        EXPECT_FALSE(BlockPool::Owns(foreign + 32)) << filler;
    }
    pool.Free(block);
}

TEST(BlockPool, TwoThreadsNeverShareABlock) {
    BlockPool pool;
    // Each thread keeps its own list of live blocks and shares only the pool. If both were given
    // the same block, one would overwrite the other's pattern and Holds would fail.
    auto work = [&pool](unsigned seed, bool& ok) {
        std::mt19937 random(seed);
        // The range passes the largest kept size, so threads mix stepped and large blocks.
        std::uniform_int_distribution<std::size_t> size(1, BlockPool::LargestKept + 2000);
        struct Live {
            void* block;
            std::size_t bytes;
            unsigned tag;
        };
        std::vector<Live> live;
        for (unsigned i = 0; i < 20000 && ok; ++i) {
            // Two draws in three allocate until 64 blocks are live. The test for an empty list
            // also keeps the modulo below from dividing by zero.
            if (live.size() < 64 && (live.empty() || random() % 3 != 0)) {
                const std::size_t bytes = size(random);
                // A quarter of the blocks start at 8 bytes and are reallocated, so that path runs
                // under contention too.
                void* block = random() % 4 == 0 ? pool.Reallocate(pool.Allocate(8), bytes) : pool.Allocate(bytes);
                if (!block || !Aligned(block) || BlockPool::Size(block) < bytes) {
                    ok = false;
                    break;
                }
                // With i below 20000 the threads use separate ranges, 100000 to 119999 and 200000
                // to 219999.
                const unsigned tag = seed * 100000u + i;
                Fill(block, bytes, tag);
                live.push_back({block, bytes, tag});
            } else {
                const std::size_t at = random() % live.size();
                if (!Holds(live[at].block, live[at].bytes, live[at].tag)) ok = false;
                pool.Free(live[at].block);
                // Order does not matter, so the last entry fills the gap instead of shifting the
                // rest.
                live[at] = live.back();
                live.pop_back();
            }
        }
        for (const Live& l : live) {
            if (!Holds(l.block, l.bytes, l.tag)) ok = false;
            pool.Free(l.block);
        }
    };
    bool firstOk = true, secondOk = true;
    // Each thread writes its own flag, and the flags are read only after both joins, so they need
    // no lock.
    std::thread first(work, 1u, std::ref(firstOk));
    std::thread second(work, 2u, std::ref(secondOk));
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
}

TEST(BlockPool, TheStoreAndTheRoutineFramesDrawFromTheSharedPool) {
    if (!BlockPool::Enabled) GTEST_SKIP() << "a sanitizer build keeps the system allocator";
    // SQLite accepts another allocator only before it is initialised, so this call has to come
    // first.
    ASSERT_TRUE(engine::prefs::InstallSqliteHeap());
    ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
    void* row = sqlite3_malloc(100);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(BlockPool::Owns(row));
    EXPECT_TRUE(Aligned(row));
    EXPECT_EQ(sqlite3_msize(row), 112u);
    Fill(row, 100, 5);
    row = sqlite3_realloc(row, 5000);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(Holds(row, 100, 5));
    // 5000 rounds up to 5008, or 313 steps of 16. Only the first 100 bytes were filled, so only
    // those are compared.
    EXPECT_EQ(sqlite3_msize(row), 5008u);
    sqlite3_free(row);

    void* frame = engine::routine_frames::Allocate(300);
    EXPECT_TRUE(BlockPool::Owns(frame));
    EXPECT_TRUE(Aligned(frame));
    engine::routine_frames::Free(frame, 300);
    // The pool returns the last freed block of a step first, so getting the same address back
    // shows that the frame went to the shared pool.
    EXPECT_EQ(BlockPool::Shared().Allocate(300), frame) << "a frame given back is kept";
    BlockPool::Shared().Free(frame);
}

}  // namespace
