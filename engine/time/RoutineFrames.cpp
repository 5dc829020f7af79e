#include "engine/platform/Sanitizers.h"
#include "engine/time/Routine.h"

#include <mutex>
#include <new>

namespace engine::routine_frames {

namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 257;  // frames up to 4 KiB are kept

struct FreeFrame {
    FreeFrame* next;
};

// Routines run on the game thread, but a test or a tool may drive scenes on others.
[[maybe_unused]] std::mutex lock;
[[maybe_unused]] FreeFrame* freeLists[kClasses] = {};

[[maybe_unused]] std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }

}  // namespace

void* Allocate(std::size_t size) {
#if !defined(SUSHIYA_ASAN) && !defined(SUSHIYA_TSAN)
    const std::size_t sizeClass = ClassOf(size);
    if (sizeClass < kClasses) {
        {
            std::lock_guard guard(lock);
            if (FreeFrame* frame = freeLists[sizeClass]) {
                freeLists[sizeClass] = frame->next;
                return frame;
            }
        }
        return ::operator new(sizeClass * kGrain);
    }
#endif
    return ::operator new(size);
}

void Free(void* frame, std::size_t size) noexcept {
    if (!frame) return;
#if !defined(SUSHIYA_ASAN) && !defined(SUSHIYA_TSAN)
    const std::size_t sizeClass = ClassOf(size);
    if (sizeClass < kClasses) {
        std::lock_guard guard(lock);
        auto* free = static_cast<FreeFrame*>(frame);
        free->next = freeLists[sizeClass];
        freeLists[sizeClass] = free;
        return;
    }
#endif
    (void)size;
    ::operator delete(frame);
}

}  // namespace engine::routine_frames
