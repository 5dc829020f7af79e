#include "engine/physics/BulletHeap.h"

#include "engine/platform/Sanitizers.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace engine::physics {

namespace {

// Each block starts with a header naming its size class; blocks of the system
// allocator (made before this was installed, or too large) are told apart by it.
struct Header {
    std::uint64_t mark;
    std::uint32_t sizeClass;
    std::uint32_t unused;
};
static_assert(sizeof(Header) == 16, "keeps blocks 16-byte aligned");

constexpr std::uint64_t kMark = 0x5355534849484541ull;
constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 256;  // blocks up to 4 KiB are kept
constexpr std::uint32_t kLarge = 0xffffffffu;

struct FreeBlock {
    FreeBlock* next;
};

std::mutex lock;
FreeBlock* freeLists[kClasses] = {};

[[maybe_unused]] void* Allocate(std::size_t size) {
    const std::size_t sizeClass = (size + kGrain - 1) / kGrain;
    if (sizeClass < kClasses) {
        {
            std::lock_guard guard(lock);
            if (FreeBlock* block = freeLists[sizeClass]) {
                freeLists[sizeClass] = block->next;
                return block;
            }
        }
        auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + sizeClass * kGrain + kGrain));
        if (!header) return nullptr;
        *header = {kMark, static_cast<std::uint32_t>(sizeClass), 0};
        return header + 1;
    }
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (!header) return nullptr;
    *header = {kMark, kLarge, 0};
    return header + 1;
}

[[maybe_unused]] void Free(void* memory) {
    if (!memory) return;
    Header* header = static_cast<Header*>(memory) - 1;
    if (header->mark != kMark) {
        std::free(memory);  // from the system allocator before this was installed
        return;
    }
    if (header->sizeClass == kLarge) {
        std::free(header);
        return;
    }
    std::lock_guard guard(lock);
    auto* block = static_cast<FreeBlock*>(memory);
    block->next = freeLists[header->sizeClass];
    freeLists[header->sizeClass] = block;
}

}  // namespace

BulletHeap::BulletHeap() {
#if !defined(SUSHIYA_ASAN) && !defined(SUSHIYA_TSAN)
    static const bool installed = [] {
        btAlignedAllocSetCustom(&Allocate, &Free);
        return true;
    }();
    (void)installed;
#endif
}

}  // namespace engine::physics
