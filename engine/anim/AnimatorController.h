#pragma once
// The description of an animation controller: parameters, states with their
// clip timing and events, and the transitions between them. Content writes it
// as the "controller" field of an Animator:
//
//   "controller": {
//     "parameters": {"Walk": false, "Cut": false, "engry": "trigger", "speed": 1.0},
//     "states": {
//       "Idle": {"length": 2.0, "loop": true},
//       "Walk": {"length": 0.8, "loop": true, "speedParameter": "speed",
//                "events": [{"time": 0.2, "call": "ShowRunEfx"}, {"normalizedTime": 0.75, "call": "ShowRunEfx"}]},
//       "Cut":  {"length": 0.5, "loop": true, "events": [{"normalizedTime": 0.4, "call": "AnimHaptic"}]},
//       "Angry": {"length": 1.0, "loop": false}
//     },
//     "defaultState": "Idle",
//     "transitions": [
//       {"from": "Idle", "to": "Walk", "when": {"Walk": true}},
//       {"from": "Walk", "to": "Idle", "when": {"Walk": false}},
//       {"from": "any", "to": "Angry", "when": {"engry": true}},
//       {"from": "Angry", "to": "Idle", "exitTime": 1.0}
//     ]
//   }
//
// A parameter's default value gives its kind: true/false is a bool, a number
// a float, the string "trigger" a trigger. Conditions are keyed by parameter:
// a bool must equal the value, a trigger (written `true`) must be set, a float
// is compared with {">": x} or {"<": x}. All conditions of a transition must
// hold, and an "exitTime" (in passes of the clip, 1 = the clip's end) must
// have been reached. "any" transitions are checked before those of the current
// state and do not re-enter the state they lead to unless they say
// "canTransitionToSelf": true. Earlier transitions win.
//
// Events happen at "time" seconds or "normalizedTime" of the clip, from 0 to
// the clip's length; "call" names a registered method that every component of
// the animator's object that has it receives.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/FieldTraits.h"

namespace engine {

enum class AnimatorParameterType : std::uint8_t { Bool, Trigger, Float };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    bool defaultBool = false;    ///< bools: the value at start
    float defaultFloat = 0.0f;   ///< floats: the value at start
};

struct AnimatorCondition {
    enum class Test : std::uint8_t { IsTrue, IsFalse, TriggerSet, Greater, Less };
    int parameter = 0;        ///< index into AnimatorController::parameters
    Test test = Test::IsTrue;
    float threshold = 0.0f;   ///< Greater / Less only
};

struct AnimatorEvent {
    double time = 0.0;        ///< seconds from the start of the clip, 0..length
    std::string method;       ///< registered method called on the animator's object
};

struct AnimatorState {
    std::string name;
    double length = 1.0;      ///< clip length in seconds, > 0
    bool loop = false;        ///< loop: restarts at the end; otherwise holds the last pose
    float speed = 1.0f;       ///< playback rate, >= 0
    int speedParameter = -1;  ///< float parameter multiplying `speed`, -1 for none
    std::vector<AnimatorEvent> events;  ///< sorted by time
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;     ///< state index, or kAnyState
    int to = 0;               ///< state index
    std::vector<AnimatorCondition> conditions;
    double exitTime = -1.0;   ///< in clip passes since entry; < 0: no exit time
    bool canTransitionToSelf = false;  ///< "any" transitions only
};

/// A parsed, checked controller; indices in it are always in range.
struct AnimatorController {
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int defaultState = -1;    ///< -1 only for an empty controller

    /// Parses the content form above; throws ContentError saying which part is wrong.
    static AnimatorController Parse(const Json& json);

    /// Index of a parameter or state by name, -1 when there is none.
    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;
    bool Empty() const { return states.empty(); }
};

/// The "controller" field of an Animator.
template <>
struct FieldTraits<AnimatorController> {
    static const char* Name() { return "animation controller"; }
    static void Parse(const Json& j, AnimatorController& out, FieldContext& ctx);
};

}  // namespace engine
