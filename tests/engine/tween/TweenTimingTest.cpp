// When tweens start, step and end at 120 frames a second: the frame of
// completion wherever in the frame a tween is created, start values taken at
// the first step, kills, loops and uneven frame times.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "TweenTestScene.h"
#include "engine/time/Routine.h"

namespace {

using engine::Ease;
using engine::GameObject;
using engine::Scene;
using engine::Tween;
using tweentest::Frames;
using tweentest::Hooks;
using tweentest::kFrame;

// Pins down on which frame a tween takes its first step, reaches its values and completes, by
// driving the scene one frame at a time and recording Scene::FrameCount inside callbacks. Within a
// frame, Update comes first, then the tweens, then LateUpdate, so the place where a tween is
// created decides whether it steps in that same frame. Durations are measured on the scene clock:
// completion falls on the first frame whose time reaches the deadline. The later tests use the
// same stepping for kills, reused handles, loops and irregular frame lengths.
enum class CreatedIn { BetweenFrames, Update, LateUpdate, CompletionCallback };

TEST(TweenTiming, EndsOnTheFrameItsTimeIsUp) {
    struct Case {
        const char* name;
        CreatedIn where;
        double seconds;
        double delay;
        int loops;
        // Frames between creation and completion, so the table does not depend on when a case
        // creates its tween.
        std::uint64_t framesAfterCreation;
    };
    // The count is the total time times 120, rounded up: 0.07 s is 8.4 frames and ends on the 9th,
    // a delay of 0.5 s adds 60 frames, and three rounds of 0.25 s take 90. With no duration the
    // tween lands at its first step, which is in the creation frame for Update and one frame later
    // for LateUpdate.
    const Case cases[] = {
        {"1 s, between frames", CreatedIn::BetweenFrames, 1.0, 0.0, 1, 120},
        {"1 s, in Update", CreatedIn::Update, 1.0, 0.0, 1, 120},
        {"1 s, in LateUpdate", CreatedIn::LateUpdate, 1.0, 0.0, 1, 120},
        {"1 s, in another tween's OnComplete", CreatedIn::CompletionCallback, 1.0, 0.0, 1, 120},
        {"1.2 s", CreatedIn::BetweenFrames, 1.2, 0.0, 1, 144},
        {"0.15 s", CreatedIn::Update, 0.15, 0.0, 1, 18},
        {"0.07 s (8.4 frames)", CreatedIn::Update, 0.07, 0.0, 1, 9},
        {"0.5 s delay, then 1 s", CreatedIn::BetweenFrames, 1.0, 0.5, 1, 180},
        {"3 rounds of 0.25 s", CreatedIn::BetweenFrames, 0.25, 0.0, 3, 90},
        {"0 s, in Update: lands in the same frame", CreatedIn::Update, 0.0, 0.0, 1, 0},
        {"0 s, in LateUpdate: lands in the next frame", CreatedIn::LateUpdate, 0.0, 0.0, 1, 1},
        {"0 s, between frames", CreatedIn::BetweenFrames, 0.0, 0.0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        GameObject& box = scene.CreateObject("box");
        Hooks& hooks = scene.CreateObject("driver").AddComponent<Hooks>();
        std::uint64_t createdFrame = 0, completedFrame = 0;
        int completions = 0;
        auto create = [&] {
            createdFrame = scene.FrameCount();
            Tween t = Tween::Move(box, {1, 2, 3}, c.seconds).SetDelay(c.delay).OnComplete([&] {
                completedFrame = scene.FrameCount();
                ++completions;
            });
            // Left out for a single round, so those cases also check what a tween does without any
            // loop setting.
            if (c.loops != 1) t.SetLoops(c.loops);
        };
        // Starting after four frames keeps creation away from time zero, where a deadline measured
        // from the scene's start would look right by accident.
        Frames(scene, 4);
        switch (c.where) {
            case CreatedIn::BetweenFrames: create(); break;
            case CreatedIn::Update:
                hooks.update = [&] {
                    // The hook runs every frame, so the test on the frame number is what limits it
                    // to one creation.
                    if (scene.FrameCount() == 5) create();
                };
                break;
            case CreatedIn::LateUpdate:
                hooks.lateUpdate = [&] {
                    if (scene.FrameCount() == 5) create();
                };
                break;
            // The delayed call fires after three frames and creates the move from within the tween
            // stage, while the system is busy stepping.
            case CreatedIn::CompletionCallback: Tween::DelayedCall(scene, 3 * kFrame, create); break;
        }
        // Well past the longest case of 180 frames, so a second completion would show in the
        // count.
        Frames(scene, 400);
        ASSERT_EQ(completions, 1);
        EXPECT_EQ(completedFrame - createdFrame, c.framesAfterCreation);
        EXPECT_TRUE(tweentest::Near(box.GetTransform().Position(), {1, 2, 3}));
    }
}

// Records what a routine sees at the moment it resumes. The watched object has to be set before
// the routine gets past its wait, because its height is read then.
class Waiter : public engine::Component {
public:
    engine::Ref<GameObject> watched;
    std::uint64_t resumedFrame = 0;
    float heightSeen = 0.0f;
    engine::Routine Wait(double seconds) {
        co_await engine::WaitSeconds{seconds};
        resumedFrame = GetScene().FrameCount();
        heightSeen = watched->GetTransform().LocalPosition().y;
    }
};

TEST(TweenTiming, AWaitAsLongAsAMoveResumesInTheMovesLastFrameJustBeforeItLands) {
    // Routines run before tweens in a frame: code after "move over 1.2 s, wait
    // 1.2 s" sees the object one step short of its end; OnComplete sees it there.
    Scene scene;
    GameObject& lift = scene.CreateObject("lift");
    lift.GetTransform().SetLocalPosition({0, -10, 0});
    Waiter& waiter = scene.CreateObject("waiter").AddComponent<Waiter>();
    waiter.watched = lift;
    // Both the move and the wait begin at frame 2, hence the 2 in the expected frames; 1.2 s add
    // 144.
    Frames(scene, 2);
    std::uint64_t landedFrame = 0;
    Tween::LocalMoveY(lift, 0.0f, 1.2).OnComplete([&] { landedFrame = scene.FrameCount(); });
    waiter.StartRoutine(waiter.Wait(1.2));
    Frames(scene, 200);
    EXPECT_EQ(waiter.resumedFrame, 2u + 144u);
    EXPECT_EQ(landedFrame, 2u + 144u);
    EXPECT_LT(waiter.heightSeen, 0.0f);
    // One frame before the end, OutQuad has (1/144) squared of the distance left. Of 10 units that
    // is about 0.0005, far inside the bound yet still below zero.
    EXPECT_GT(waiter.heightSeen, -0.01f) << "OutQuad is nearly flat at its end";
    EXPECT_EQ(lift.GetTransform().LocalPosition().y, 0.0f);
}

TEST(TweenTiming, StepsFollowTheCurve) {
    struct Case {
        Ease ease;
        int frame;
        float expectedX;
    };
    // All moves go from 0 to 12 over 120 frames, so linear progress is 0.1 a frame. At half time
    // OutQuad is at 0.75, giving 9, and InQuad at 0.25, giving 3. OutBack overshoots, so its value
    // of about 13.05 lies beyond the end point.
    const Case cases[] = {
        {Ease::Linear, 1, 0.1f},   {Ease::Linear, 60, 6.0f},      {Ease::Linear, 119, 11.9f},
        {Ease::Linear, 120, 12.0f}, {Ease::OutQuad, 60, 9.0f},   {Ease::InQuad, 60, 3.0f},
        {Ease::OutBack, 60, 12.0f * 1.0876975f},
    };
    for (const Case& c : cases) {
        Scene scene;
        GameObject& o = scene.CreateObject("o");
        Tween t = Tween::Move(o, {12, 0, 0}, 1.0);
        // A case that names the default ease skips the call, so it checks what a tween gets when
        // no ease is set.
        if (c.ease != engine::kDefaultEase) t.SetEase(c.ease);
        Frames(scene, c.frame);
        EXPECT_NEAR(o.GetTransform().Position().x, c.expectedX, 1e-4f) << engine::EaseName(c.ease) << " frame " << c.frame;
        EXPECT_EQ(t.IsActive(), c.frame < 120);
    }
}

TEST(TweenTiming, FirstStepComesInTheTweenStageOfTheCreationFrameOrTheNext) {
    for (bool inLateUpdate : {false, true}) {
        SCOPED_TRACE(inLateUpdate ? "created in LateUpdate" : "created in Update");
        Scene scene;
        GameObject& o = scene.CreateObject("o");
        Hooks& hooks = scene.CreateObject("driver").AddComponent<Hooks>();
        std::vector<std::uint64_t> steps;
        auto create = [&] {
            // The same function is installed in either hook and called every frame; this limits it
            // to one creation, in frame 3.
            if (scene.FrameCount() != 3) return;
            Tween::Move(o, {1, 0, 0}, 0.05).OnUpdate([&] { steps.push_back(scene.FrameCount()); });
        };
        (inLateUpdate ? hooks.lateUpdate : hooks.update) = create;
        Frames(scene, 20);
        const std::uint64_t first = inLateUpdate ? 4 : 3;
        std::vector<std::uint64_t> expected;
        // Both variants end on frame 9, since 0.05 s is 6 frames after creation. Created in
        // Update, the tween has an extra step in its creation frame at zero progress, making 7
        // steps against 6.
        for (std::uint64_t f = first; f <= 3 + 6; ++f) expected.push_back(f);
        EXPECT_EQ(steps, expected);
    }
}

TEST(TweenTiming, StartValuesAreTakenWhenTheTweenStartsNotWhenItIsCreated) {
    struct Case {
        const char* name;
        double delay;
        int moveAtFrame;  // 0: between creation and the first frame
        float movedTo;
        int checkAtFrame;
        float expectedX;
    };
    // Taking the start at creation would give 5 in both cases. In the second, the delay ends at
    // frame 60, so frame 120 is half way through the movement: 4 + (10 - 4) / 2 = 7.
    const Case cases[] = {
        {"moved before the first step", 0.0, 0, 6.0f, 60, 8.0f},  // half way from 6 to 10
        {"moved during the delay", 0.5, 30, 4.0f, 120, 7.0f},     // half way from 4 to 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        GameObject& o = scene.CreateObject("o");
        Tween::Move(o, {10, 0, 0}, 1.0).SetDelay(c.delay).SetEase(Ease::Linear);
        // With a count of zero no frame runs, so the object is moved right after the tween is
        // created.
        Frames(scene, c.moveAtFrame);
        o.GetTransform().SetPosition({c.movedTo, 0, 0});
        Frames(scene, c.checkAtFrame - c.moveAtFrame);
        EXPECT_NEAR(o.GetTransform().Position().x, c.expectedX, 1e-4f);
    }
}

TEST(TweenTiming, KillStopsWhereItStandsOrJumpsToTheEnd) {
    struct Case {
        const char* name;
        void (*end)(const Tween&);
        float expectedX;
        int expectedCompletions;
    };
    const Case cases[] = {
        {"Kill()", [](const Tween& t) { t.Kill(); }, 5.0f, 0},
        {"Kill(true)", [](const Tween& t) { t.Kill(true); }, 10.0f, 1},
        {"Complete()", [](const Tween& t) { t.Complete(); }, 10.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        GameObject& o = scene.CreateObject("o");
        int completions = 0;
        Tween t = Tween::Move(o, {10, 0, 0}, 1.0).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
        // Half of a linear move to 10, so a plain kill leaves x at 5, while the two completing
        // forms jump to 10 and run the callback once.
        Frames(scene, 60);
        c.end(t);
        EXPECT_FALSE(t.IsActive());
        EXPECT_NEAR(o.GetTransform().Position().x, c.expectedX, 1e-4f);
        EXPECT_EQ(completions, c.expectedCompletions);
        // The handle now refers to an ended tween; ending it again must neither move the object
        // nor repeat the callback.
        c.end(t);  // a second time does nothing
        Frames(scene, 120);
        EXPECT_NEAR(o.GetTransform().Position().x, c.expectedX, 1e-4f) << "nothing moves it afterwards";
        EXPECT_EQ(completions, c.expectedCompletions);
        EXPECT_EQ(scene.System<engine::TweenSystem>().PlayingCount(), 0u);
    }
}

TEST(TweenTiming, CompletingBeforeTheFirstStepTakesStartValuesThen) {
    Scene scene;
    GameObject& o = scene.CreateObject("o");
    o.GetTransform().SetLocalPosition({1, 1, 1});
    // No frame runs here: the tween is completed while its delay is still pending. It must read
    // the start position at that moment and add the offset, 1 + 2 = 3 in y, and not land on the
    // bare offset.
    Tween::LocalMove(o, {0, 2, 0}, 0.5).SetRelative().SetDelay(1.0).Complete();
    EXPECT_TRUE(tweentest::Near(o.GetTransform().LocalPosition(), {1, 3, 1}));
}

TEST(TweenTiming, AnOldHandleNeverReachesTheTweenThatReusedItsSlot) {
    Scene scene;
    GameObject& o = scene.CreateObject("o");
    Tween old = Tween::Move(o, {1, 0, 0}, 1.0);
    old.Kill();
    Tween fresh = Tween::Move(o, {2, 0, 0}, 1.0);
    // Equal indices are the point of the test: the index alone cannot tell the two handles apart,
    // so the stale one must be recognised by something else.
    EXPECT_EQ(fresh.Id().index, old.Id().index) << "the slot is reused";
    // If this reached the new tween, it would jump to its end and no longer be active below.
    old.Kill(true);
    old.SetEase(Ease::InBounce).OnComplete([] { FAIL() << "must not reach the new tween"; });
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_FALSE(old.IsActive());
    // The new tween runs to its natural end, so a completion callback wrongly attached through the
    // old handle would run now and fail the test.
    Frames(scene, 120);
    EXPECT_FALSE(fresh.IsActive());
    EXPECT_FALSE(Tween().IsActive());
    Tween().Kill(true);  // the none handle does nothing
}

TEST(TweenTiming, Loops) {
    struct Case {
        const char* name;
        int loops;
        engine::LoopType type;
        double seconds;
        // Frames are counted from creation and not from the previous sample.
        std::vector<std::pair<int, float>> samples;  // frame, x
        std::uint64_t completedFrame;
    };
    // A yoyo plays every second round backwards, so two rounds end at the start value and three at
    // the end value. Restart rounds last 30 frames and are sampled in their middle, away from the
    // jump from 10 back to 0; frame 90 is the final end.
    const Case cases[] = {
        {"yoyo twice", 2, engine::LoopType::Yoyo, 0.5, {{30, 5.0f}, {60, 10.0f}, {90, 5.0f}, {120, 0.0f}}, 120},
        {"yoyo three times ends at the end", 3, engine::LoopType::Yoyo, 0.5, {{150, 5.0f}, {180, 10.0f}}, 180},
        {"restart three times", 3, engine::LoopType::Restart, 0.25, {{15, 5.0f}, {45, 5.0f}, {75, 5.0f}, {90, 10.0f}}, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        GameObject& o = scene.CreateObject("o");
        std::vector<std::uint64_t> completions;
        Tween::Move(o, {10, 0, 0}, c.seconds)
            .SetEase(Ease::Linear)
            .SetLoops(c.loops, c.type)
            .OnComplete([&] { completions.push_back(scene.FrameCount()); });
        int frame = 0;
        for (auto [at, x] : c.samples) {
            // Advances by the distance from the last sample, because the sample frames are
            // absolute.
            Frames(scene, at - frame);
            frame = at;
            EXPECT_NEAR(o.GetTransform().Position().x, x, 1e-3f) << "frame " << at;
        }
        Frames(scene, 200);
        // Comparing the whole list checks the frame and also that the callback ran exactly once.
        // The braces build a list with one element, not a vector of that size.
        EXPECT_EQ(completions, std::vector<std::uint64_t>{c.completedFrame});
    }
}

TEST(TweenTiming, ATweenThatLoopsForeverEndsOnlyWhenToldTo) {
    Scene scene;
    GameObject& o = scene.CreateObject("o");
    int completions = 0;
    Tween t = Tween::Scale(o, 2.0f, 0.3).SetLoops(-1, engine::LoopType::Yoyo).OnComplete([&] { ++completions; });
    // An endless tween has no finite length, and a negative total marks this.
    EXPECT_LT(t.TotalSeconds(), 0.0);
    Frames(scene, 1000);
    EXPECT_TRUE(t.IsActive());
    // Frame 1000 falls inside a backward round, as rounds last 36 frames and 27 are done.
    // Completing still goes to the end value of 2 and not back to the start.
    t.Complete();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(o.GetTransform().LocalScale(), glm::vec3(2.0f));
}

TEST(TweenTiming, UnevenFrameTimesEndOnTheFirstFramePastTheDeadline) {
    Scene scene;
    GameObject& o = scene.CreateObject("o");
    std::uint64_t completedFrame = 0;
    Tween::Move(o, {10, 0, 0}, 0.1).SetEase(Ease::Linear).OnComplete([&] { completedFrame = scene.FrameCount(); });
    const double frames[] = {0.01, 0.03, 0.01, 0.03, 0.01, 0.03};  // times 0.01 0.04 0.05 0.08 0.09 0.12
    for (int i = 0; i < 5; ++i) scene.Frame(frames[i]);
    // After five frames the clock stands at 0.09 of 0.1 s, so x is 9. Counting frames instead of
    // time would give a different value.
    EXPECT_NEAR(o.GetTransform().Position().x, 9.0f, 1e-4f) << "progress follows the scene clock";
    EXPECT_EQ(completedFrame, 0u);
    scene.Frame(frames[5]);
    EXPECT_EQ(completedFrame, 6u);
    // The last frame takes the clock to 0.12 s, past the deadline. Progress is capped there, so x
    // is exactly 10 and not 12.
    EXPECT_EQ(o.GetTransform().Position().x, 10.0f);
}

}  // namespace
