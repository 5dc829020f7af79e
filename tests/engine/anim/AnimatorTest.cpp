// Animator: transitions on bools and triggers, triggers consumed once, state
// entry hooks once per entry, and animation events on their frames at 120 fps,
// across loop wraps and long frames.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/anim/AnimComponents.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorStateBehaviour.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"

namespace {

using engine::Animator;
using engine::AnimatorController;
using engine::Json;

// One tick at 120 fps. The event times used below are whole numbers of ticks, for example 0.1 s is
// 12 and 0.25 s is 30, so the expected frames can be worked out by hand.
constexpr double kFrame = 1.0 / 120.0;

using Log = std::vector<std::pair<std::uint64_t, std::string>>;

/// Receives animation events "A" to "E" and "Hit", logging (frame, name).
struct EventLog : engine::Component {
    Log log;
    // Stores the scene's frame number with the name, so a test can check the frame and the order
    // within a frame in one comparison. The first Frame call counts as frame 1.
    void Note(const char* name) { log.emplace_back(GetScene().FrameCount(), name); }
    void A() { Note("A"); }
    void B() { Note("B"); }
    void C() { Note("C"); }
    void D() { Note("D"); }
    void E() { Note("E"); }
    void Hit() { Note("Hit"); }
    // Changes the state from inside an event call, while the animator is still working through the
    // events of the old state. The note is written first, so it comes before anything that Play
    // sets off.
    void JumpAway() {
        Note("JumpAway");
        GetObject().GetComponent<Animator>()->Play("Other");
    }
};
/// A second receiver of "Hit" only.
struct OtherReceiver : engine::Component {
    int hits = 0;
    void Hit() { ++hits; }
};

/// Logs every state entry of the animator on its object.
struct EntryLog : engine::Component, engine::AnimatorStateListener {
    Log log;
    // The name is copied into a string because the log is read long after this call, when the view
    // may no longer be valid.
    void OnAnimatorStateEnter(Animator& animator, std::string_view state) override {
        log.emplace_back(animator.GetScene().FrameCount(), std::string(state));
    }
};

/// What a game's "clear a flag on entering a state" behaviour does.
struct ClearBoolOnEnter : engine::AnimatorStateBehaviour {
    // The bool to clear. A test sets it together with the inherited state name before running the
    // first frame.
    std::string boolName;
    void OnStateEnter(Animator& animator) override { animator.SetBool(boolName, false); }
};

// Registers the test components before the tests run. The strings given to Method are the names
// that an event's "call" is matched against, so a handler added to EventLog also needs a line
// here. EntryLog registers no method because it is reached through the listener interface, not by
// name.
struct Register {
    Register() {
        engine::RegisterAnimComponents();
        auto& r = engine::ComponentRegistry::Global();
        r.Add<EventLog>("AnimTestEventLog")
            .Method("A", &EventLog::A)
            .Method("B", &EventLog::B)
            .Method("C", &EventLog::C)
            .Method("D", &EventLog::D)
            .Method("E", &EventLog::E)
            .Method("Hit", &EventLog::Hit)
            .Method("JumpAway", &EventLog::JumpAway);
        r.Add<OtherReceiver>("AnimTestOtherReceiver").Method("Hit", &OtherReceiver::Hit);
        r.Add<EntryLog>("AnimTestEntryLog");
        r.Add<ClearBoolOnEnter>("AnimTestClearBool");
    }
} registerOnce;

AnimatorController Controller(const char* json) { return AnimatorController::Parse(Json::parse(json)); }

/// A scene with one object carrying an event log, an entry log and an animator.
struct Rig {
    // Members are initialised in the order they are declared, and each one below uses the object
    // made before it, so the scene has to stay first and the object second.
    engine::Scene scene;
    engine::GameObject& object = scene.CreateObject("Figure");
    EventLog& events = object.AddComponent<EventLog>();
    EntryLog& entries = object.AddComponent<EntryLog>();
    Animator& animator = object.AddComponent<Animator>();
    // Only sets the controller. No state is entered until the first call to Frames, which lets a
    // test add more components or change settings before that.
    explicit Rig(const char* json) { animator.SetController(Controller(json)); }
    // Runs n scene frames of dt seconds each. The first one enters the default state at time 0
    // without advancing it, which is why expected frame numbers below start from 1.
    void Frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) scene.Frame(dt);
    }
    // The entered states in order, without their frames, for tests where only the path matters.
    std::vector<std::string> Entered() const {
        std::vector<std::string> names;
        for (const auto& e : entries.log) names.push_back(e.second);
        return names;
    }
};

// The order of the transitions matters: with Walk and Hold both true, both rules leaving Idle
// match, and the HoldWalk rule wins because it is listed first. Angry and Wave do not loop and
// leave at exitTime 1, the end of their 0.5 s clip, which is 60 frames at 120 fps.
const char* kFigure = R"({
  "parameters": {"Walk": false, "Hold": false, "engry": "trigger", "wave": "trigger"},
  "states": {"Idle": {"length": 1, "loop": true}, "Walk": {"length": 0.8, "loop": true},
             "HoldWalk": {"length": 0.8, "loop": true}, "Angry": {"length": 0.5},
             "Wave": {"length": 0.5}},
  "defaultState": "Idle",
  "transitions": [
    {"from": "any", "to": "Angry", "when": {"engry": true}},
    {"from": "Idle", "to": "HoldWalk", "when": {"Walk": true, "Hold": true}},
    {"from": "Idle", "to": "Walk", "when": {"Walk": true}},
    {"from": "Walk", "to": "Idle", "when": {"Walk": false}},
    {"from": "HoldWalk", "to": "Idle", "when": {"Walk": false}},
    {"from": "Walk", "to": "Wave", "when": {"wave": true}},
    {"from": "Angry", "to": "Idle", "exitTime": 1},
    {"from": "Wave", "to": "Walk", "exitTime": 1}
  ]})";

TEST(AnimatorTransitions, FollowBoolsInTheFrameTheyAreSet) {
    Rig rig(kFigure);
    EXPECT_EQ(rig.animator.CurrentState(), "") << "nothing before the first update";
    rig.Frames(1);
    EXPECT_EQ(rig.animator.CurrentState(), "Idle");

    struct Step {
        bool walk, hold;
        const char* expected;
    };
    // The steps run on one rig, so each starts in the state the previous one reached. The second
    // row repeats the first to show that Walk is not entered again, and the last two show that
    // Hold alone does not leave Idle.
    const Step steps[] = {
        {true, false, "Walk"},  {true, false, "Walk"}, {false, false, "Idle"},
        {true, true, "HoldWalk"}, {false, true, "Idle"}, {false, false, "Idle"},
    };
    for (const Step& s : steps) {
        rig.animator.SetBool("Walk", s.walk);
        rig.animator.SetBool("Hold", s.hold);
        rig.Frames(1);
        EXPECT_EQ(rig.animator.CurrentState(), s.expected) << "Walk=" << s.walk << " Hold=" << s.hold;
        EXPECT_EQ(rig.animator.GetBool("Walk"), s.walk) << "bools keep their value";
    }
    // Six steps give only four entries after the initial Idle, because two of them change nothing.
    EXPECT_EQ(rig.Entered(), (std::vector<std::string>{"Idle", "Walk", "Idle", "HoldWalk", "Idle"}));
}

TEST(AnimatorTransitions, TriggerIsConsumedByTheOneTransitionItFires) {
    Rig rig(kFigure);
    rig.Frames(1);
    rig.animator.SetTrigger("engry");
    rig.animator.SetTrigger("engry");  // a flag, not a counter
    rig.Frames(1);
    EXPECT_EQ(rig.animator.CurrentState(), "Angry");
    // If the trigger counted its calls, the second SetTrigger would still be pending here.
    EXPECT_FALSE(rig.animator.IsTriggerSet("engry"));
    rig.Frames(60);  // Angry ends after 0.5 s and goes back to Idle, and stays there
    EXPECT_EQ(rig.animator.CurrentState(), "Idle");
    EXPECT_EQ(rig.Entered(), (std::vector<std::string>{"Idle", "Angry", "Idle"}));
}

TEST(AnimatorTransitions, TriggerWaitsForATransitionThatUsesIt) {
    Rig rig(kFigure);
    rig.Frames(1);
    rig.animator.SetTrigger("wave");  // Idle has no transition on "wave"
    rig.Frames(10);
    EXPECT_EQ(rig.animator.CurrentState(), "Idle");
    EXPECT_TRUE(rig.animator.IsTriggerSet("wave"));
    rig.animator.SetBool("Walk", true);
    // One frame takes one transition. Both conditions already hold, yet Walk is entered in this
    // frame and Wave only in the next.
    rig.Frames(1);
    EXPECT_EQ(rig.animator.CurrentState(), "Walk");
    rig.Frames(1);
    EXPECT_EQ(rig.animator.CurrentState(), "Wave") << "used as soon as a transition tests it";
    EXPECT_FALSE(rig.animator.IsTriggerSet("wave"));
    rig.Frames(60);
    EXPECT_EQ(rig.animator.CurrentState(), "Walk") << "Wave ends and the trigger is gone";

    // Set and reset between two frames, so no update ever sees the trigger.
    rig.animator.SetTrigger("wave");
    rig.animator.ResetTrigger("wave");
    rig.Frames(2);
    EXPECT_EQ(rig.animator.CurrentState(), "Walk") << "a reset trigger fires nothing";
}

TEST(AnimatorTransitions, AnyStateReentersOnlyWhenAllowed) {
    struct Case {
        const char* selfFlag;
        std::size_t eatEntries;
    };
    // The extra text is spliced in after the "when" object, hence its leading comma. The bool
    // stays true for ten frames, so a rule that may re-enter its own state fires on each of them,
    // giving 10 entries, while the default gives 1.
    const Case cases[] = {{"", 1}, {R"(, "canTransitionToSelf": true)", 10}};
    for (const Case& c : cases) {
        std::string json = std::string(R"({"parameters": {"eat": false},
            "states": {"Idle": {"length": 1, "loop": true}, "Eat": {"length": 1, "loop": true}},
            "defaultState": "Idle",
            "transitions": [{"from": "any", "to": "Eat", "when": {"eat": true})") +
                           c.selfFlag + "}]}";
        Rig rig(json.c_str());
        rig.Frames(1);
        rig.animator.SetBool("eat", true);
        rig.Frames(10);
        std::size_t eats = 0;
        for (const auto& e : rig.entries.log) eats += e.second == "Eat";
        EXPECT_EQ(eats, c.eatEntries) << (*c.selfFlag ? "may re-enter" : "no re-entry");
    }
}

TEST(AnimatorStates, EntryHookRunsOncePerEntryAndCanClearABool) {
    Rig rig(R"({"parameters": {"Cut": false},
        "states": {"Idle": {"length": 1, "loop": true}, "Cut": {"length": 0.5, "loop": true}},
        "defaultState": "Idle",
        "transitions": [{"from": "Idle", "to": "Cut", "when": {"Cut": true}},
                        {"from": "Cut", "to": "Idle", "when": {"Cut": false}}]})");
    auto& clear = rig.object.AddComponent<ClearBoolOnEnter>();
    clear.state = "Cut";
    clear.boolName = "Cut";
    rig.Frames(1);
    rig.animator.SetBool("Cut", true);
    // The transition tests the bool while it is true, and the entry hook then clears it. The rule
    // back to Idle sees false only on the next frame, so Cut lasts from frame 2 to frame 3.
    rig.Frames(1);
    EXPECT_EQ(rig.animator.CurrentState(), "Cut");
    EXPECT_FALSE(rig.animator.GetBool("Cut")) << "cleared on entering Cut";
    rig.Frames(1);
    EXPECT_EQ(rig.animator.CurrentState(), "Idle");
    // Five more frames show that nothing enters Cut again, so the log still has three entries.
    rig.Frames(5);
    EXPECT_EQ(rig.entries.log, (Log{{1, "Idle"}, {2, "Cut"}, {3, "Idle"}}));
}

// Without keepStateOnDisable, switching the object off loses the parameters as well as the state.
// That is why Walk reads false afterwards and the figure stays in Idle instead of walking off
// again.
TEST(AnimatorStates, DeactivationRestartsFromTheDefaultUnlessKept) {
    for (bool keep : {false, true}) {
        Rig rig(kFigure);
        rig.animator.keepStateOnDisable = keep;
        rig.Frames(1);
        rig.animator.SetBool("Walk", true);
        rig.Frames(1);
        ASSERT_EQ(rig.animator.CurrentState(), "Walk");
        rig.object.SetActive(false);
        rig.Frames(3);
        rig.object.SetActive(true);
        rig.Frames(1);
        EXPECT_EQ(rig.animator.CurrentState(), keep ? "Walk" : "Idle") << "keep=" << keep;
        EXPECT_EQ(rig.animator.GetBool("Walk"), keep) << "keep=" << keep;
        // Idle and Walk were entered before the pause. The restart adds a third entry, while a
        // kept state resumes without calling the entry hooks.
        EXPECT_EQ(rig.entries.log.size(), keep ? 2u : 3u) << "the default state is entered again";
    }
}

TEST(AnimatorStates, NormalizedTimeWrapsForLoopsAndHoldsForOneShots) {
    Rig rig(R"({"states": {"Loop": {"length": 0.5, "loop": true}, "Once": {"length": 0.5}},
               "defaultState": "Loop"})");
    rig.Frames(1);
    // The frame before this entered the state at time 0, so 30 frames make 0.25 s, half of the 0.5
    // s clip.
    rig.Frames(30);
    EXPECT_NEAR(rig.animator.NormalizedTime(), 0.5, 1e-9);
    rig.Frames(45);  // 75 frames = 1.25 passes
    EXPECT_NEAR(rig.animator.NormalizedTime(), 0.25, 1e-9);
    EXPECT_NEAR(rig.animator.PlayedPasses(), 1.25, 1e-9);
    // Play switches at once, without waiting for a frame, so the time already reads 0 on the next
    // line.
    rig.animator.Play("Once");
    EXPECT_EQ(rig.animator.NormalizedTime(), 0.0);
    // 90 frames are 0.75 s, or 1.5 lengths of the clip. PlayedPasses keeps counting past the end,
    // while NormalizedTime stops at 1.
    rig.Frames(90);
    EXPECT_EQ(rig.animator.NormalizedTime(), 1.0) << "a finished clip holds its last pose";
    EXPECT_NEAR(rig.animator.PlayedPasses(), 1.5, 1e-9);
}

// ---------------------------------------------------------------------------
// Events: one clip with events at 0, 0.1 (normalised 0.2), 0.25, 0.35 and its
// end; the state is entered on frame 1, so an event at e fires on frame
// 1 + e × 120 / speed of each pass.

TEST(AnimatorEvents, FireOnTheirFramesOncePerPass) {
    struct Case {
        const char* name;
        const char* clip;  // loop and speed of the state
        double dt;
        int frames;
        Log expected;
    };
    // E at 0.35 s is 42 ticks after entry, so it fires on frame 43. At the wrap the end event C
    // comes before A of the next pass, both on frame 61. Speed 2 and 60 fps each halve the frame
    // distances, so those rows match. In the 1.3 s row, frame 1 only enters the state and fires A;
    // frame 2 covers 0 to 1.3 s and stops before E of the third pass, due at 1.35 s.
    const Case cases[] = {
        {"looping, 120 fps",
         R"("loop": true)",
         kFrame,
         125,
         {{1, "A"}, {13, "D"}, {31, "B"}, {43, "E"}, {61, "C"}, {61, "A"}, {73, "D"},
          {91, "B"}, {103, "E"}, {121, "C"}, {121, "A"}}},
        {"one shot, 120 fps",
         R"("loop": false)",
         kFrame,
         200,
         {{1, "A"}, {13, "D"}, {31, "B"}, {43, "E"}, {61, "C"}}},
        {"looping at speed 2",
         R"("loop": true, "speed": 2)",
         kFrame,
         62,
         {{1, "A"}, {7, "D"}, {16, "B"}, {22, "E"}, {31, "C"}, {31, "A"}, {37, "D"},
          {46, "B"}, {52, "E"}, {61, "C"}, {61, "A"}}},
        {"looping, 60 fps",
         R"("loop": true)",
         1.0 / 60.0,
         62,
         {{1, "A"}, {7, "D"}, {16, "B"}, {22, "E"}, {31, "C"}, {31, "A"}, {37, "D"},
          {46, "B"}, {52, "E"}, {61, "C"}, {61, "A"}}},
        {"a 1.3 s frame plays 2.6 passes, each event once per pass",
         R"("loop": true)",
         1.3,
         2,
         {{1, "A"}, {2, "D"}, {2, "B"}, {2, "E"}, {2, "C"}, {2, "A"}, {2, "D"}, {2, "B"},
          {2, "E"}, {2, "C"}, {2, "A"}, {2, "D"}, {2, "B"}}},
    };
    for (const Case& c : cases) {
        // The events are listed out of time order on purpose of the check: the expected logs
        // follow the clip time, not the order in the text.
        std::string json = std::string(R"({"states": {"Clip": {"length": 0.5, )") + c.clip + R"(, "events": [
            {"normalizedTime": 1, "call": "C"}, {"time": 0.35, "call": "E"}, {"time": 0, "call": "A"},
            {"time": 0.25, "call": "B"}, {"normalizedTime": 0.2, "call": "D"}]}},
            "defaultState": "Clip"})";
        Rig rig(json.c_str());
        rig.Frames(c.frames, c.dt);
        EXPECT_EQ(rig.events.log, c.expected) << c.name;
    }
}

TEST(AnimatorEvents, ReachEveryComponentWithTheMethodAndReportMissingReceiversOnce) {
    // The clip lasts 30 frames and both events sit at its middle, 15 frames after entry. They fire
    // on frame 16 and then every 30 frames: 46, 76 and 106.
    Rig rig(R"({"states": {"Chop": {"length": 0.25, "loop": true, "events": [
                   {"normalizedTime": 0.5, "call": "Hit"}, {"normalizedTime": 0.5, "call": "Nobody"}]}},
               "defaultState": "Chop"})");
    // Added after the controller was set and still expected to receive the event, next to the
    // EventLog on the same object.
    auto& other = rig.object.AddComponent<OtherReceiver>();
    testing::internal::CaptureStderr();
    rig.Frames(121);  // four passes
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.events.log, (Log{{16, "Hit"}, {46, "Hit"}, {76, "Hit"}, {106, "Hit"}}));
    EXPECT_EQ(other.hits, 4);
    const auto first = errors.find("'Nobody'");
    ASSERT_NE(first, std::string::npos) << errors;
    EXPECT_NE(errors.find("'Figure'"), std::string::npos) << "names the object: " << errors;
    // The event without a receiver comes up in all four passes, so a second match would mean that
    // it is reported each time.
    EXPECT_EQ(errors.find("'Nobody'", first + 1), std::string::npos) << "reported once: " << errors;
    EXPECT_EQ(errors.find("has no method"), std::string::npos) << "components without it are not called";
}

// Both events of Start are due on frame 13, with JumpAway first. Its Play call has to drop B,
// which belongs to the state just left, and the event at time 0 of Other still fires in that same
// frame.
TEST(AnimatorEvents, AHandlerThatChangesStateEndsTheOldStatesEvents) {
    Rig rig(R"({"states": {
        "Start": {"length": 1, "loop": true, "events": [{"time": 0.1, "call": "JumpAway"}, {"time": 0.1, "call": "B"}]},
        "Other": {"length": 1, "loop": true, "events": [{"time": 0, "call": "A"}]}},
        "defaultState": "Start"})");
    rig.Frames(20);
    EXPECT_EQ(rig.events.log, (Log{{13, "JumpAway"}, {13, "A"}}));
    EXPECT_EQ(rig.animator.CurrentState(), "Other");
    // Other starts from 0 on frame 13 and takes over no time from Start, which leaves 20 - 13 = 7
    // frames.
    EXPECT_NEAR(rig.animator.StateTime(), 7 * kFrame, 1e-9) << "entered on frame 13, now frame 20";
}

TEST(AnimatorParameters, UnknownNamesAndKindsAreReportedOnceAndIgnored) {
    Rig rig(kFigure);
    // No frame is run: the setters themselves write the reports, so the capture surrounds just
    // these calls.
    testing::internal::CaptureStderr();
    rig.animator.SetBool("Wlak", true);
    rig.animator.SetBool("Wlak", true);
    rig.animator.SetTrigger("Walk");  // a bool, not a trigger
    rig.animator.SetFloat("Walk", 1.0f);
    const std::string errors = testing::internal::GetCapturedStderr();
    // Neither call of the wrong kind may change the bool, which keeps its default.
    EXPECT_FALSE(rig.animator.GetBool("Walk"));
    EXPECT_NE(errors.find("no parameter 'Wlak'"), std::string::npos) << errors;
    // The first and last match are at the same position only if the name occurs once, although it
    // was set twice.
    EXPECT_EQ(errors.find("'Wlak'"), errors.rfind("'Wlak'")) << "once: " << errors;
    EXPECT_NE(errors.find("not a trigger parameter 'Walk'"), std::string::npos) << errors;
    EXPECT_NE(errors.find("not a float parameter 'Walk'"), std::string::npos) << errors;
}

}  // namespace
