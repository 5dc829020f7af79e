#include "engine/platform/BlockPool.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

namespace engine::platform {

namespace {

// In front of every block. The mark sits right before the block, where a block of
// the system allocator has its own bookkeeping (glibc: the chunk's size, which
// never reaches such a value).
struct Header {
    std::uint64_t size;  // usable bytes; above LargestKept: a large block
    std::uint64_t mark;
};
static_assert(sizeof(Header) == BlockPool::Alignment, "the header keeps blocks aligned");
static_assert(BlockPool::Grain % BlockPool::Alignment == 0 && BlockPool::LargestKept % BlockPool::Grain == 0);

constexpr std::uint64_t kMark = 0x5355534849484541ull;

Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }
const Header* HeaderOf(const void* block) { return static_cast<const Header*>(block) - 1; }

// Size step of a request: 1 upwards (a kept block must hold the free list's link).
// Written so a request near SIZE_MAX cannot wrap round to a small step.
std::size_t StepOf(std::size_t size) {
    std::size_t step = size / BlockPool::Grain;
    if (size % BlockPool::Grain != 0) ++step;
    return step == 0 ? 1 : step;
}

constexpr std::size_t kLargestStep = BlockPool::LargestKept / BlockPool::Grain;

// Memory from the system for a header and `usable` bytes, aligned to Alignment.
Header* SystemAllocate(std::size_t usable) {
    if (usable > SIZE_MAX - sizeof(Header) - BlockPool::Alignment) return nullptr;
    const std::size_t bytes = sizeof(Header) + usable;
    if constexpr (alignof(std::max_align_t) >= BlockPool::Alignment) {
        return static_cast<Header*>(std::malloc(bytes));
    } else {
        // aligned_alloc wants a multiple of the alignment.
        const std::size_t rounded = (bytes + BlockPool::Alignment - 1) / BlockPool::Alignment * BlockPool::Alignment;
        return static_cast<Header*>(std::aligned_alloc(BlockPool::Alignment, rounded));
    }
}

// Never destroyed, so the pool outlives every static object that frees into it.
union SharedPool {
    BlockPool pool;
    constexpr SharedPool() : pool() {}
    ~SharedPool() {}
};
constinit SharedPool shared;

}  // namespace

BlockPool& BlockPool::Shared() { return shared.pool; }

BlockPool::~BlockPool() {
    for (FreeBlock*& list : freeLists) {
        while (FreeBlock* block = list) {
            list = block->next;
            std::free(HeaderOf(block));
        }
    }
}

void* BlockPool::Allocate(std::size_t size) noexcept {
    const std::size_t step = StepOf(size);
    if (step <= kLargestStep) {
        {
            std::lock_guard guard(lock);
            if (FreeBlock* block = freeLists[step]) {
                freeLists[step] = block->next;
                return block;
            }
        }
        Header* header = SystemAllocate(step * Grain);
        if (!header) return nullptr;
        *header = {step * Grain, kMark};
        return header + 1;
    }
    Header* header = SystemAllocate(size);
    if (!header) return nullptr;
    *header = {size, kMark};
    return header + 1;
}

void BlockPool::Free(void* block) noexcept {
    if (!block) return;
    Header* header = HeaderOf(block);
    assert(header->mark == kMark && "a block freed into the pool must come from it");
    if (header->size > LargestKept) {
        std::free(header);
        return;
    }
    const auto step = static_cast<std::size_t>(header->size / Grain);
    auto* free = static_cast<FreeBlock*>(block);
    std::lock_guard guard(lock);
    free->next = freeLists[step];
    freeLists[step] = free;
}

void* BlockPool::Reallocate(void* block, std::size_t size) noexcept {
    if (!block) return Allocate(size);
    const std::size_t held = Size(block);
    const bool large = held > LargestKept;
    if (size <= held && (large || StepOf(size) * Grain == held)) return block;
    void* moved = Allocate(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, size < held ? size : held);
    Free(block);
    return moved;
}

std::size_t BlockPool::Size(const void* block) noexcept {
    if (!block) return 0;
    return static_cast<std::size_t>(HeaderOf(block)->size);
}

std::size_t BlockPool::Roundup(std::size_t size) noexcept {
    const std::size_t step = StepOf(size);
    return step <= kLargestStep ? step * Grain : size;
}

bool BlockPool::Owns(const void* block) noexcept { return block && HeaderOf(block)->mark == kMark; }

}  // namespace engine::platform
