/*
 * Runs delayed method calls and coroutine routines against one clock. Schedule and Start add
 * entries; RunDue, which relies on SetClock having set the time and frame, runs the due calls and
 * then resumes the routines whose wait is over. Cancelled calls and routines with an empty handle
 * stay in their vectors as dead entries until Purge, because RunDue walks both vectors by index.
 * The scheduler owns every handle it takes from a Routine and has to destroy it itself.
 */
#include "engine/time/Scheduler.h"

#include <algorithm>

#include "engine/scene/Component.h"

namespace engine {

Scheduler::~Scheduler() {
    for (Running& r : routines)
        if (r.handle) r.handle.destroy();
}

void Scheduler::Schedule(Component& owner, std::string method, double firstSeconds, double periodSeconds) {
    // The sequence number breaks ties: calls due at the same time run in the order they were
    // scheduled.
    calls.push_back({owner.Id(), std::move(method), clock.now + firstSeconds, periodSeconds, nextSequence++, false});
}

void Scheduler::Cancel(const Component& owner) {
    for (Call& c : calls)
        if (c.owner == owner.Id()) c.cancelled = true;
    // During RunDue the entries are only marked, since erasing would shift the indices held in
    // dueScratch; RunDue purges at its end.
    if (!running) Purge();
}

void Scheduler::Cancel(const Component& owner, std::string_view method) {
    for (Call& c : calls)
        if (c.owner == owner.Id() && c.method == method) c.cancelled = true;
    if (!running) Purge();
}

bool Scheduler::IsScheduled(const Component& owner, std::string_view method) const {
    for (const Call& c : calls)
        if (!c.cancelled && c.owner == owner.Id() && c.method == method) return true;
    return false;
}

RoutineId Scheduler::Start(Component& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    RoutineId id = nextRoutine++;
    h.promise().clock = &clock;
    // Clock and frame must be set before the first resume: a co_await in that step computes its
    // wake time from them.
    h.promise().suspendedFrame = clock.frame;
    routines.push_back({owner.Id(), h, id});
    std::size_t index = routines.size() - 1;
    h.resume();
    if (h.promise().error) {
        // The error lives in the promise, so it is copied out before destroy() frees the frame.
        std::exception_ptr e = h.promise().error;
        for (Running& r : routines)
            if (r.id == id) r.handle = {};
        h.destroy();
        if (!running) Purge();
        std::rethrow_exception(e);
    }
    // The first step may have started or stopped other routines: find ours again.
    if (index >= routines.size() || routines[index].id != id) {
        index = routines.size();
        for (std::size_t i = 0; i < routines.size(); ++i)
            if (routines[i].id == id) index = i;
    }
    if (index < routines.size() && routines[index].handle && routines[index].handle.done()) {
        routines[index].handle.destroy();
        routines[index].handle = {};
    }
    if (!running) Purge();
    return id;
}

void Scheduler::Stop(RoutineId id) {
    for (Running& r : routines)
        if (r.id == id && r.handle) {
            // A routine that stops itself is destroyed once it suspends.
            if (!r.handle.done() && r.owner.IsValid() && resumingId == id) {
                // Destroying the handle here would free the frame that is still executing; RunDue
                // checks the flag as soon as resume() returns.
                stopRequested = true;
            } else {
                r.handle.destroy();
                r.handle = {};
            }
        }
    if (!running) Purge();
}

void Scheduler::StopAll(const Component& owner) {
    for (Running& r : routines)
        if (r.owner == owner.Id() && r.handle) {
            if (resumingId == r.id) {
                stopRequested = true;
            } else {
                r.handle.destroy();
                r.handle = {};
            }
        }
    if (!running) Purge();
}

void Scheduler::RunDue() {
    running = true;
    const double now = clock.now + kEpsilon;

    dueScratch.clear();
    // The due calls are picked before any of them runs, so a call scheduled by one of these
    // methods waits for the next RunDue even with a delay of 0.
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (!calls[i].cancelled && calls[i].due <= now) dueScratch.push_back(i);
    std::sort(dueScratch.begin(), dueScratch.end(), [this](std::size_t a, std::size_t b) {
        if (calls[a].due != calls[b].due) return calls[a].due < calls[b].due;
        return calls[a].sequence < calls[b].sequence;
    });
    for (std::size_t i : dueScratch) {
        if (calls[i].cancelled) continue;
        auto* owner = static_cast<Component*>(Object::Resolve(calls[i].owner));
        if (!owner) {
            calls[i].cancelled = true;
            continue;
        }
        if (calls[i].period >= 0.0) {
            // Advance from the deadline, not from now, so repeats never drift.
            calls[i].due += std::max(calls[i].period, 1e-6);
        } else {
            // Marked before the method runs, so the method can schedule itself again and
            // IsScheduled no longer counts the call in progress.
            calls[i].cancelled = true;
        }
        owner->CallMethod(calls[i].method);
    }

    // Routines started during this loop lie beyond `count`; Start has already run their first
    // step.
    const std::size_t count = routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        Routine::Handle h = routines[i].handle;
        if (!h) continue;
        if (!Object::Resolve(routines[i].owner)) {
            h.destroy();
            routines[i].handle = {};
            continue;
        }
        const auto& promise = h.promise();
        // Both conditions are needed: NextFrame sets a wake time of now, so only the frame number
        // holds it back. A 0.15 s wait begun at 2.0 in frame 10 resumes in the first later frame
        // whose time reaches 2.15, within kEpsilon.
        if (promise.suspendedFrame >= clock.frame || promise.wakeTime > now) continue;
        resumingId = routines[i].id;
        stopRequested = false;
        h.resume();
        resumingId = 0;
        if (h.promise().error) {
            // A content error inside a routine surfaces to the frame's caller.
            std::exception_ptr e = h.promise().error;
            h.destroy();
            routines[i].handle = {};
            running = false;
            Purge();
            std::rethrow_exception(e);
        }
        if (h.done() || stopRequested) {
            h.destroy();
            // The vector may have grown during the step; index i still names this routine.
            routines[i].handle = {};
        }
    }
    running = false;
    Purge();
}

void Scheduler::Purge() {
    calls.erase(std::remove_if(calls.begin(), calls.end(), [](const Call& c) { return c.cancelled; }), calls.end());
    routines.erase(std::remove_if(routines.begin(), routines.end(), [](const Running& r) { return !r.handle; }),
                   routines.end());
}

}  // namespace engine
