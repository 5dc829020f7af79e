#pragma once
// The engine's recycling block allocator. Bullet, SQLite and the routine frames all
// free and take back blocks of the same few sizes every frame (a broad-phase proxy,
// a statement's cursor, a flying bill's routine); kept by size and handed out
// again, a steady frame reaches the system allocator only when it needs more than
// the program ever held at once.
//
// Every block starts with a 16-byte header (its usable size and a mark), so a block
// can be freed without its size and asked for its size. Blocks up to LargestKept
// bytes are sized in steps of Grain and kept on one free list per step when freed;
// larger ones come from and go back to the system allocator. Kept blocks are never
// given back to the system while the pool lives. One lock guards the lists: the
// store's background checkpoint allocates on its own thread.

#include "engine/platform/Sanitizers.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace engine::platform {

class BlockPool {
public:
    /// Every block's address is a multiple of this, on every platform (the browser's
    /// malloc gives only 8).
    static constexpr std::size_t Alignment = 16;
    /// Kept blocks' usable sizes are multiples of this, in bytes.
    static constexpr std::size_t Grain = 16;
    /// Largest usable size, in bytes, of a block that is kept when freed: an SQLite
    /// page and its cache header fit.
    static constexpr std::size_t LargestKept = 10240;
    /// False in a sanitizer build: the users keep the system allocator then, so the
    /// sanitizer sees every block (a kept block hides a use after free).
#if defined(SUSHIYA_ASAN) || defined(SUSHIYA_TSAN)
    static constexpr bool Enabled = false;
#else
    static constexpr bool Enabled = true;
#endif

    /// The process's pool, shared by Bullet, SQLite and the routine frames. Usable
    /// from any thread, before main and during static destruction; never destroyed.
    static BlockPool& Shared();

    constexpr BlockPool() = default;
    /// Gives the kept blocks back to the system. Blocks still out must not be freed
    /// into this pool afterwards.
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    /// A block of at least `size` bytes (also for 0), aligned to Alignment; null when
    /// the system has no memory for it.
    void* Allocate(std::size_t size) noexcept;
    /// Takes back a block from Allocate or Reallocate of this pool; null is ignored.
    void Free(void* block) noexcept;
    /// A block of at least `size` bytes holding the first min(size, Size(block)) bytes
    /// of `block`, which is then no longer valid; `block` itself when it already fits
    /// (same size step, or a large block shrinking). Null `block`: Allocate(size). On
    /// failure null, and `block` stays valid, as with realloc.
    void* Reallocate(void* block, std::size_t size) noexcept;
    /// Usable bytes of a block from this pool: at least what was asked for. 0 for null.
    static std::size_t Size(const void* block) noexcept;
    /// The usable size Allocate(size) gives, in bytes.
    static std::size_t Roundup(std::size_t size) noexcept;
    /// Whether a block carries the pool's header. Only for blocks of this pool or of
    /// the system allocator (it reads the 8 bytes before the block): it tells a block
    /// that was made before a pool was put in place from one of the pool's.
    static bool Owns(const void* block) noexcept;

private:
    static constexpr std::size_t Classes = LargestKept / Grain + 1;  // index: usable size / Grain
    struct FreeBlock {
        FreeBlock* next;
    };

    std::mutex lock;
    FreeBlock* freeLists[Classes] = {};
};

}  // namespace engine::platform
