#pragma once
// Scheduled calls by method name, repeating timers, and routine resumption for
// one scene. Entries hold ids, not pointers: a call or routine whose component
// is gone is dropped without running.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/time/Routine.h"

namespace engine {

class Component;

class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Tolerance for deadlines, so sums of frame times never miss by a frame.
    static constexpr double kEpsilon = 1e-7;

    const RoutineClock& Clock() const { return clock; }
    void SetClock(double now, std::uint64_t frame) { clock = {now, frame}; }

    /// periodSeconds < 0: once.
    void Schedule(Component& owner, std::string method, double firstSeconds, double periodSeconds);
    void Cancel(const Component& owner);
    void Cancel(const Component& owner, std::string_view method);
    bool IsScheduled(const Component& owner, std::string_view method) const;

    RoutineId Start(Component& owner, Routine routine);
    void Stop(RoutineId id);
    void StopAll(const Component& owner);
    std::size_t RoutineCount() const { return routines.size(); }
    std::size_t CallCount() const { return calls.size(); }

    /// Runs the due calls (in order of due time), then resumes due routines.
    void RunDue();

private:
    struct Call {
        ObjectId owner;
        std::string method;
        double due;
        double period;
        std::uint64_t sequence;
        bool cancelled;
    };
    struct Running {
        ObjectId owner;
        Routine::Handle handle;
        RoutineId id;
    };
    void Purge();

    RoutineClock clock;
    std::vector<Call> calls;
    std::vector<std::size_t> dueScratch;
    std::vector<Running> routines;
    std::uint64_t nextSequence = 1;
    RoutineId nextRoutine = 1;
    bool running = false;
    RoutineId resumingId = 0;
    bool stopRequested = false;
};

}  // namespace engine
