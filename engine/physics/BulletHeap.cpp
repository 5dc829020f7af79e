#include "engine/physics/BulletHeap.h"

#include "engine/platform/BlockPool.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>
#include <cstdlib>

namespace engine::physics {

namespace {

using platform::BlockPool;

void* Allocate(std::size_t size) { return BlockPool::Shared().Allocate(size); }

void Free(void* memory) {
    // A block made before the pool was put in place came from the system allocator.
    if (memory && !BlockPool::Owns(memory)) {
        std::free(memory);
        return;
    }
    BlockPool::Shared().Free(memory);
}

}  // namespace

BulletHeap::BulletHeap() {
    if constexpr (BlockPool::Enabled) {
        static const bool installed = [] {
            btAlignedAllocSetCustom(&Allocate, &Free);
            return true;
        }();
        (void)installed;
    }
}

}  // namespace engine::physics
