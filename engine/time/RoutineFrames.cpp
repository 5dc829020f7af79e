#include "engine/platform/BlockPool.h"
#include "engine/time/Routine.h"

#include <new>

namespace engine::routine_frames {

using platform::BlockPool;

// Frames come 16-byte aligned from the pool, enough for any promise that plain
// operator new would serve.
static_assert(BlockPool::Alignment >= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

void* Allocate(std::size_t size) {
    if constexpr (BlockPool::Enabled) {
        if (void* frame = BlockPool::Shared().Allocate(size)) return frame;
        throw std::bad_alloc();
    } else {
        return ::operator new(size);
    }
}

void Free(void* frame, std::size_t size) noexcept {
    (void)size;  // the pool's header knows it
    if constexpr (BlockPool::Enabled) {
        BlockPool::Shared().Free(frame);
    } else {
        ::operator delete(frame);
    }
}

}  // namespace engine::routine_frames
