#pragma once
// Timed routines as C++20 coroutines.
//
//   engine::Routine Station::Gather() {
//       co_await engine::WaitSeconds{0.15};
//       ...
//   }
//   StartRoutine(Gather());
//
// A routine belongs to the component that started it; its first step runs at
// once, later steps resume in the frame's routine stage once their wait is
// over (never in the frame in which they suspended). A routine ends with its
// component: its frame is freed without running further steps.
// Write routines as member or free functions: a capturing lambda used as a
// coroutine leaves its captures dangling. g++ 12 also rejects co_await inside
// a braced initializer list.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

/// Id of a running routine; 0 is none.
using RoutineId = std::uint64_t;

/// Suspends the routine for a number of seconds of game time.
struct WaitSeconds {
    double seconds = 0.0;
};
/// Suspends the routine until the next frame.
struct NextFrame {};

/// Memory of routine frames: freed frames are kept by size and handed out again, so
/// a routine started every few frames (a flying bill, a throw) reaches the system
/// allocator only when more run at once than ever did. Plain operator new in a
/// sanitizer build, which should see every frame.
namespace routine_frames {
/// A block of at least `size` bytes; throws std::bad_alloc as operator new does.
void* Allocate(std::size_t size);
/// Gives back a block from Allocate(size), with the same size.
void Free(void* frame, std::size_t size) noexcept;
}  // namespace routine_frames

/// Clock of the scene, as the routine sees it.
struct RoutineClock {
    double now = 0.0;
    std::uint64_t frame = 0;
};

class Routine {
public:
    struct promise_type {
        const RoutineClock* clock = nullptr;
        double wakeTime = 0.0;
        std::uint64_t suspendedFrame = 0;

        static void* operator new(std::size_t size) { return routine_frames::Allocate(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { routine_frames::Free(frame, size); }

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        std::exception_ptr error;
        void unhandled_exception() { error = std::current_exception(); }

        std::suspend_always await_transform(WaitSeconds wait) {
            wakeTime = (clock ? clock->now : 0.0) + wait.seconds;
            suspendedFrame = clock ? clock->frame : 0;
            return {};
        }
        std::suspend_always await_transform(NextFrame) { return await_transform(WaitSeconds{0.0}); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle) handle.destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle) handle.destroy();
    }

    /// Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(handle, {}); }

private:
    Handle handle;
};

}  // namespace engine
