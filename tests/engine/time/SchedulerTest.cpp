// Scheduled calls, repeating timers and routines at 120 frames a second:
// the frames they fire on, cancelling, and their end with their object.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/time/Routine.h"

namespace {

using engine::Scene;

// Drives a scene at a fixed frame length and checks on which frame numbers delayed calls and
// coroutine steps run. The component below writes the scene's frame count into vectors as its
// methods and routines run, and each test builds a fresh scene, schedules work on one such
// component, runs the scene for a stretch of time and compares the vectors. Calls are scheduled by
// method name, so the names registered at file scope must match the strings that the tests pass.
class Clock : public engine::Component {
public:
    std::vector<std::uint64_t> ticks, pings, steps;
    void Tick() { ticks.push_back(GetScene().FrameCount()); }
    void Ping() { pings.push_back(GetScene().FrameCount()); }

    // Covers three kinds of wait in one body. A wait of zero seconds still gives up the current
    // frame, so started on frame 10 the four steps land on 10, 154, 155 and 156.
    engine::Routine Lift() {
        steps.push_back(GetScene().FrameCount());
        co_await engine::WaitSeconds{1.2};
        steps.push_back(GetScene().FrameCount());
        co_await engine::NextFrame{};
        steps.push_back(GetScene().FrameCount());
        co_await engine::WaitSeconds{0.0};
        steps.push_back(GetScene().FrameCount());
    }
    engine::Routine Forever() {
        for (;;) {
            steps.push_back(GetScene().FrameCount());
            co_await engine::WaitSeconds{0.5};
        }
    }
    engine::Routine StopsItself() {
        steps.push_back(1);
        co_await engine::NextFrame{};
        // Stopping the routine from inside its own body does not unwind it: the code runs on to
        // the next co_await, so 2 is still recorded, and it is never resumed from there.
        StopRoutine(selfId);
        steps.push_back(2);
        co_await engine::NextFrame{};
        steps.push_back(3);  // never reached
    }
    engine::RoutineId selfId = 0;
};

// Registration happens in the constructor of a file-scope object, so both method names are known
// before a test body schedules them by text.
struct Register {
    Register() {
        engine::ComponentRegistry::Global().Add<Clock>("SchedulerClock").Method("Tick", &Clock::Tick).Method("Ping",
                                                                                                         &Clock::Ping);
    }
} registerOnce;

// At this step 0.1 s is 12 frames and 0.5 s is 60, which is how the expected frame numbers below
// are worked out.
constexpr double kFrame = 1.0 / 120.0;

Clock& MakeClock(Scene& scene) { return scene.CreateObject("clock").AddComponent<Clock>(); }

TEST(Scheduler, NamedCallsAndRepeatingTimersFireOnTheirFrames) {
    struct Case {
        double first, period;
        std::vector<std::uint64_t> frames;
    };
    const Case cases[] = {
        {1.0, 0.5, {120, 180, 240, 300}},  // the game's data refreshes
        {0.2, 0.1, {24, 36, 48, 60, 72, 84, 96, 108, 120}},
        {0.2, 0.05, {}},  // filled below: every 6 frames from 24
        {0.3, -1, {36}},  // a once-only call
    };
    for (const Case& c : cases) {
        Scene scene;
        Clock& clock = MakeClock(scene);
        // A negative period marks a case as a single call; an empty frame list further down marks
        // one whose frames are computed.
        if (c.period < 0) clock.Invoke("Tick", c.first);
        else clock.InvokeRepeating("Tick", c.first, c.period);
        // The half-second case needs 2.5 s, 300 frames, to reach its fourth call; the others end
        // by frame 120.
        scene.RunFor(c.period == 0.5 ? 2.5 : 1.0, kFrame);
        std::vector<std::uint64_t> expected = c.frames;
        if (expected.empty())
            for (std::uint64_t f = 24; f <= 120; f += 6) expected.push_back(f);
        EXPECT_EQ(clock.ticks, expected) << "first " << c.first << " period " << c.period;
    }
}

TEST(Scheduler, CallsRunInDueOrderWithinAFrame) {
    Scene scene;
    Clock& clock = MakeClock(scene);
    std::vector<std::string> order;
    // Asked for first but due last: 0.30 s is frame 36, while 0.29 s is 34.8 frames and so rounds
    // up to frame 35.
    clock.Invoke("Ping", 0.30);
    clock.Invoke("Tick", 0.29);
    scene.RunFor(0.3, kFrame);
    ASSERT_EQ(clock.ticks.size(), 1u);
    ASSERT_EQ(clock.pings.size(), 1u);
    EXPECT_EQ(clock.ticks[0], 35u);
    EXPECT_EQ(clock.pings[0], 36u);
}

TEST(Scheduler, CancelStopsPendingCalls) {
    Scene scene;
    Clock& clock = MakeClock(scene);
    clock.InvokeRepeating("Tick", 0.1, 0.1);
    clock.Invoke("Ping", 0.5);
    // 0.25 s is 30 frames: the timer has fired on 12 and 24, and the single call, due on 60, is
    // still pending.
    scene.RunFor(0.25, kFrame);
    EXPECT_TRUE(clock.IsInvoking("Ping"));
    clock.CancelInvoke("Ping");
    EXPECT_FALSE(clock.IsInvoking("Ping"));
    EXPECT_TRUE(clock.IsInvoking("Tick"));
    clock.CancelInvoke();
    scene.RunFor(1.0, kFrame);
    EXPECT_EQ(clock.ticks.size(), 2u);
    EXPECT_TRUE(clock.pings.empty());
}

TEST(Scheduler, RoutineStepsWaitTheirTime) {
    Scene scene;
    Clock& clock = MakeClock(scene);
    scene.RunFor(10 * kFrame, kFrame);  // start mid-run, at frame 10
    clock.StartRoutine(clock.Lift());
    ASSERT_EQ(clock.steps.size(), 1u) << "the first step runs at once";
    scene.RunFor(2.0, kFrame);
    EXPECT_EQ(clock.steps, (std::vector<std::uint64_t>{10, 10 + 144, 10 + 145, 10 + 146}));
}

TEST(Scheduler, TimersAndRoutinesEndWithTheirObject) {
    Scene scene;
    Clock& clock = MakeClock(scene);
    engine::Ref<Clock> ref = &clock;
    clock.InvokeRepeating("Tick", 0.1, 0.1);
    clock.StartRoutine(clock.Forever());
    // 66 frames hold five ticks (12 to 60) and two routine steps, one at the start and one on
    // frame 60.
    scene.RunFor(0.55, kFrame);
    EXPECT_EQ(clock.ticks.size(), 5u);
    EXPECT_EQ(clock.steps.size(), 2u);
    // The component is gone after the next run, so from here on only the weak reference and the
    // scheduler's own counts may be read.
    scene.Destroy(clock.GetObject());
    scene.RunFor(2.0, kFrame);
    EXPECT_FALSE(ref);
    EXPECT_EQ(scene.GetScheduler().RoutineCount(), 0u);
    EXPECT_EQ(scene.GetScheduler().CallCount(), 0u);
}

TEST(Scheduler, TimersAndRoutinesKeepRunningOnAnInactiveObject) {
    Scene scene;
    Clock& clock = MakeClock(scene);
    clock.InvokeRepeating("Tick", 0.1, 0.1);
    clock.StartRoutine(clock.Forever());
    clock.GetObject().SetActive(false);
    // 126 frames give ticks on 12 to 120 and steps at 0, 60 and 120, the same as on an active
    // object.
    scene.RunFor(1.05, kFrame);
    EXPECT_EQ(clock.ticks.size(), 10u);
    EXPECT_EQ(clock.steps.size(), 3u);
}

TEST(Scheduler, StoppingRoutines) {
    Scene scene;
    Clock& clock = MakeClock(scene);
    // The first step runs inside StartRoutine, before the id is returned; the id is stored in time
    // because the body reads it only after its first wait.
    clock.selfId = clock.StartRoutine(clock.StopsItself());
    scene.RunFor(0.1, kFrame);
    EXPECT_EQ(clock.steps, (std::vector<std::uint64_t>{1, 2}));

    clock.steps.clear();
    engine::RoutineId id = clock.StartRoutine(clock.Forever());
    // Started on frame 12, the routine steps there and on 72; the stop comes on frame 84, before
    // the step due on 132.
    scene.RunFor(0.6, kFrame);
    clock.StopRoutine(id);
    scene.RunFor(2.0, kFrame);
    EXPECT_EQ(clock.steps.size(), 2u);
    EXPECT_EQ(scene.GetScheduler().RoutineCount(), 0u);
}

}  // namespace
