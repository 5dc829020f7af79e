#pragma once
// Plays an animation controller (see AnimatorController.h) on a scene object.
//
// Game code sets parameters (SetBool, SetTrigger, SetFloat); the animator
// follows the controller's transitions and keeps a playhead that the
// front-end reads to pose the figure (CurrentState, NormalizedTime).
//
// Each frame, in the late-update stage (after every Update, physics step,
// scheduled call, routine and tween of the frame, so parameters written
// anywhere that frame count at once):
//   1. the first update after the animator becomes active enters the default
//      state at time 0 and does nothing else;
//   2. otherwise the playhead advances by the frame time times the state's
//      speed, and every event it passes fires, once per pass of the clip, also
//      across a loop's wrap and several passes in one long frame;
//   3. then the first transition whose conditions hold fires (one a frame);
//      the triggers it tests are consumed.
// Entering a state (default, transition or Play) tells the state listeners of
// the object (AnimatorStateListener.h) and fires the state's events at time 0.
// So a state entered on frame F is at k × dt on frame F + k, and an event at
// time e of a looping clip of length L fires on the first frame where the
// playhead reaches e + n × L (n = 0, 1, ...), with a tolerance of 1e-7 s
// against the rounding of summed frame times.
//
// Deactivating the object or disabling the animator resets the parameters to
// their defaults and restarts from the default state when it runs again,
// unless keepStateOnDisable is set.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/scene/Component.h"

namespace engine {

class Animator : public Component {
public:
    /// The controller, content field "controller". Code that replaces it after
    /// the animator woke uses SetController.
    AnimatorController controller;
    /// Keep state and parameters while disabled (content field "keepStateOnDisable").
    bool keepStateOnDisable = false;

    /// Replaces the controller; parameters reset and the default state is
    /// entered on the next update.
    void SetController(AnimatorController replacement);

    // --- parameters: unknown names or kinds are reported once each on stderr and ignored
    void SetBool(std::string_view name, bool value);
    /// False for unknown names.
    bool GetBool(std::string_view name) const;
    /// Sets a trigger; it stays set until a transition that tests it fires, or ResetTrigger.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    /// 0 for unknown names.
    float GetFloat(std::string_view name) const;

    // --- state ---------------------------------------------------------------
    /// Enters a state now, as a transition would (listeners, events at time 0).
    /// False, with a message, when there is no such state.
    bool Play(std::string_view state);
    /// Name of the current state; "" before the first update and while reset.
    std::string_view CurrentState() const;
    /// Index into controller.states, -1 when none.
    int CurrentStateIndex() const { return current; }
    bool IsInState(std::string_view state) const { return current >= 0 && CurrentState() == state; }
    /// Seconds into the current pass of the clip (0 .. length; a finished
    /// non-looping clip keeps counting past its length).
    double StateTime() const;
    /// Where the pose is within the clip, 0..1: the fraction of the current
    /// pass for looping clips, clamped to 1 at the end of a non-looping one.
    double NormalizedTime() const;
    /// Clip passes played since the state was entered (2.5 = halfway through
    /// the third pass); what exit times compare against.
    double PlayedPasses() const;
    /// Number of state entries so far (any state), for tests and tools.
    std::uint64_t EntryCount() const { return entries; }

    /// Resets parameters and state unless keepStateOnDisable.
    /// Sizes the parameters when the object first wakes, not in the first frame that plays.
    void Awake() override;
    void OnDisable() override;
    /// Advances by the frame time (the frame's late-update stage).
    void LateUpdate() override;

    /// Tolerance for event times and exit times, seconds of clip time.
    static constexpr double kEpsilon = 1e-7;
    /// Most clip passes one frame plays out event by event; a longer frame skips the rest.
    static constexpr int kMaxPassesPerFrame = 64;

private:
    struct Value {
        bool on = false;
        float number = 0.0f;
    };
    void Step(double seconds);
    void Enter(int state);
    void Advance(double clipSeconds);
    /// Fires events of the current state in (lower + eps, upper + eps]; false when the state changed meanwhile.
    bool FireEvents(double lower, double upper, std::uint64_t serial);
    void EvaluateTransitions();
    bool Holds(const AnimatorTransition& transition) const;
    void CallEvent(const std::string& method);
    void ResetParameters();
    int Parameter(std::string_view name, AnimatorParameterType type, const char* use) const;
    void Report(std::string_view what, std::string_view name) const;

    std::vector<Value> values;
    int current = -1;
    double passTime = 0.0;
    std::uint64_t passes = 0;
    std::uint64_t entries = 0;
    mutable std::vector<std::string> reported;
};

}  // namespace engine
