/*
 * Runs the controller's state machine: LateUpdate() calls Step(), which enters the default state,
 * or moves the playhead with Advance() and then lets EvaluateTransitions() pick the next state.
 * Each entry into a state goes through Enter(), which raises entries. Listeners and event methods
 * run in the middle of this and may call back into the animator, so Enter() and FireEvents() stop
 * once entries differs from the number they began with. values runs parallel to
 * controller.parameters.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/anim/AnimatorStateListener.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

const char* KindName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Bool: return "bool";
        case AnimatorParameterType::Trigger: return "trigger";
        case AnimatorParameterType::Float: return "float";
    }
    return "?";
}

}  // namespace

// With current at -1 the next Step() enters the new default state, and an event loop still running
// in FireEvents() stops. passTime and passes keep their old values until Enter() clears them.
void Animator::SetController(AnimatorController replacement) {
    controller = std::move(replacement);
    current = -1;
    ResetParameters();
}

void Animator::Awake() {
    if (values.size() != controller.parameters.size()) ResetParameters();
}

void Animator::ResetParameters() {
    values.assign(controller.parameters.size(), Value{});
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i].on = controller.parameters[i].defaultBool;
        values[i].number = controller.parameters[i].defaultFloat;
    }
}

// Text and name, joined by a newline, form the key, so one unknown name is reported once for
// SetBool and once more for GetBool. The list is mutable because const getters report too.
void Animator::Report(std::string_view what, std::string_view name) const {
    std::string key = std::string(what) + '\n' + std::string(name);
    if (std::find(reported.begin(), reported.end(), key) != reported.end()) return;
    reported.push_back(std::move(key));
    std::fprintf(stderr, "sushiya: Animator on '%s': %.*s '%.*s'\n", GetObject().Name().c_str(),
                 static_cast<int>(what.size()), what.data(), static_cast<int>(name.size()), name.data());
}

int Animator::Parameter(std::string_view name, AnimatorParameterType type, const char* use) const {
    int index = controller.FindParameter(name);
    if (index < 0) {
        Report(std::string(use) + ": no parameter", name);
        return -1;
    }
    if (controller.parameters[index].type != type) {
        Report(std::string(use) + ": not a " + KindName(type) + " parameter", name);
        return -1;
    }
    return index;
}

void Animator::SetBool(std::string_view name, bool value) {
    int i = Parameter(name, AnimatorParameterType::Bool, "SetBool");
    if (i < 0) return;
    // A setter may run before Awake() has sized values; without this the index could lie past the
    // end.
    if (values.size() != controller.parameters.size()) ResetParameters();
    values[i].on = value;
}

bool Animator::GetBool(std::string_view name) const {
    int i = Parameter(name, AnimatorParameterType::Bool, "GetBool");
    if (i < 0) return false;
    return static_cast<std::size_t>(i) < values.size() ? values[i].on : controller.parameters[i].defaultBool;
}

void Animator::SetTrigger(std::string_view name) {
    int i = Parameter(name, AnimatorParameterType::Trigger, "SetTrigger");
    if (i < 0) return;
    if (values.size() != controller.parameters.size()) ResetParameters();
    values[i].on = true;
}

void Animator::ResetTrigger(std::string_view name) {
    int i = Parameter(name, AnimatorParameterType::Trigger, "ResetTrigger");
    if (i < 0) return;
    if (values.size() != controller.parameters.size()) ResetParameters();
    values[i].on = false;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    int i = Parameter(name, AnimatorParameterType::Trigger, "IsTriggerSet");
    return i >= 0 && static_cast<std::size_t>(i) < values.size() && values[i].on;
}

void Animator::SetFloat(std::string_view name, float value) {
    int i = Parameter(name, AnimatorParameterType::Float, "SetFloat");
    if (i < 0) return;
    if (values.size() != controller.parameters.size()) ResetParameters();
    values[i].number = value;
}

float Animator::GetFloat(std::string_view name) const {
    int i = Parameter(name, AnimatorParameterType::Float, "GetFloat");
    if (i < 0) return 0.0f;
    return static_cast<std::size_t>(i) < values.size() ? values[i].number : controller.parameters[i].defaultFloat;
}

// Ignores transition conditions, and playing the current state restarts it at time 0. True means
// the state was found; a listener may already have moved the animator on.
bool Animator::Play(std::string_view state) {
    int index = controller.FindState(state);
    if (index < 0) {
        Report("Play: no state", state);
        return false;
    }
    if (values.size() != controller.parameters.size()) ResetParameters();
    Enter(index);
    return true;
}

std::string_view Animator::CurrentState() const {
    if (current < 0 || static_cast<std::size_t>(current) >= controller.states.size()) return {};
    return controller.states[current].name;
}

// passTime can lie a hair below 0: a loop of length 1 already wraps at 0.99999995, which leaves
// -0.00000005.
double Animator::StateTime() const { return current < 0 ? 0.0 : std::max(0.0, passTime); }

double Animator::NormalizedTime() const {
    if (current < 0 || static_cast<std::size_t>(current) >= controller.states.size()) return 0.0;
    const AnimatorState& s = controller.states[current];
    return std::clamp(passTime / s.length, 0.0, 1.0);
}

double Animator::PlayedPasses() const {
    if (current < 0 || static_cast<std::size_t>(current) >= controller.states.size()) return 0.0;
    // With length 2, one full pass and passTime 0.5 this gives 1 + 0.25 = 1.25.
    return static_cast<double>(passes) + std::max(0.0, passTime) / controller.states[current].length;
}

void Animator::OnDisable() {
    if (keepStateOnDisable) return;
    current = -1;
    ResetParameters();
}

void Animator::LateUpdate() { Step(GetScene().DeltaTime()); }

void Animator::Step(double seconds) {
    if (controller.Empty()) return;
    if (values.size() != controller.parameters.size()) ResetParameters();
    if (current < 0 || static_cast<std::size_t>(current) >= controller.states.size()) {
        // A default index outside the list is pulled to the nearest state. Returning here leaves
        // the playhead and the transitions to the next frame.
        Enter(std::clamp(controller.defaultState, 0, static_cast<int>(controller.states.size()) - 1));
        return;
    }
    const AnimatorState& s = controller.states[current];
    double speed = s.speed;
    // A negative parameter counts as 0, which holds the playhead still while transitions are still
    // tested below.
    if (s.speedParameter >= 0 && static_cast<std::size_t>(s.speedParameter) < values.size())
        speed *= std::max(0.0f, values[s.speedParameter].number);
    const std::uint64_t serial = entries;
    if (seconds > 0.0 && speed > 0.0) Advance(seconds * speed);
    // An event may have changed the state or switched the animator off.
    if (serial != entries || current < 0 || !IsActiveAndEnabled()) return;
    EvaluateTransitions();
}

void Animator::Enter(int state) {
    current = state;
    passTime = 0.0;
    passes = 0;
    // A listener that calls Play() enters here again and raises entries, so the outer call sees a
    // different number and leaves the rest to the inner one.
    const std::uint64_t serial = ++entries;
    const std::string_view name = controller.states[state].name;

    // Index loop: a listener may add components (appended); removal waits for the end of the frame.
    const auto& components = GetObject().Components();
    const std::size_t count = components.size();
    for (std::size_t i = 0; i < count && i < components.size(); ++i) {
        if (auto* listener = dynamic_cast<AnimatorStateListener*>(components[i].get()))
            listener->OnAnimatorStateEnter(*this, name);
        if (serial != entries) return;  // a listener moved the animator on
    }
    // Events at time 0 belong to the moment of entry.
    FireEvents(-2.0 * kEpsilon, 0.0, serial);
}

// Plays whole passes until the rest fits into one. In a loop of length 1 at 0.75, an advance of
// 0.5 gives target 1.25: events up to 1 fire, target drops to 0.25, passes grows by one, and
// events from 0 to 0.25 follow.
void Animator::Advance(double clipSeconds) {
    const std::uint64_t serial = entries;
    double target = passTime + clipSeconds;
    double lower = passTime;
    for (int pass = 0;; ++pass) {
        const AnimatorState& s = controller.states[current];
        const bool wraps = s.loop && target + kEpsilon >= s.length;
        if (!wraps) {
            // Stored before the events fire: if a handler calls Play(), the time 0 set there must
            // not be overwritten afterwards.
            passTime = target;
            FireEvents(lower, target, serial);
            return;
        }
        // Everything to the end of this pass, then the next pass from its start (time 0 included).
        if (!FireEvents(lower, s.length, serial)) return;
        const AnimatorState& again = controller.states[current];
        target -= again.length;
        ++passes;
        lower = -2.0 * kEpsilon;
        passTime = target;
        if (pass + 1 >= kMaxPassesPerFrame && target + kEpsilon >= again.length) {
            // A frame of many passes (a hitch, a huge speed): skip the surplus quietly.
            const double whole = std::floor(target / again.length);
            passes += static_cast<std::uint64_t>(whole);
            target -= whole * again.length;
            passTime = target;
            lower = target;
        }
    }
}

bool Animator::FireEvents(double lower, double upper, std::uint64_t serial) {
    // Indices, not iterators: a handler may replace the controller.
    for (std::size_t i = 0;; ++i) {
        if (serial != entries || current < 0) return false;
        const auto& events = controller.states[current].events;
        if (i >= events.size()) return true;
        const double t = events[i].time;
        if (t > upper + kEpsilon) return true;  // sorted by time
        // Successive frames share a bound, and an event on it fires in the earlier one only: for
        // the spans 0.5 to 0.75 and 0.75 to 1, an event at 0.75 belongs to the first.
        if (t > lower + kEpsilon) CallEvent(events[i].method);
    }
}

void Animator::CallEvent(const std::string& method) {
    // Copy: the handler may replace the controller that owns the name. Event names
    // are short, so the copy stays on the stack; a longer one goes to the heap.
    char shortCopy[96];
    std::string longCopy;
    std::string_view name;
    if (method.size() <= sizeof shortCopy) {
        std::memcpy(shortCopy, method.data(), method.size());
        name = std::string_view(shortCopy, method.size());
    } else {
        longCopy = method;
        name = longCopy;
    }
    bool received = false;
    const auto& components = GetObject().Components();
    const std::size_t count = components.size();
    for (std::size_t i = 0; i < count && i < components.size(); ++i) {
        Component* c = components[i].get();
        if (c->Type() && c->Type()->FindMethod(name)) {
            received = true;
            c->CallMethod(name);
        }
    }
    if (!received) Report("animation event has no receiver on this object", name);
}

// All conditions must hold, so a transition without any holds at once, or as soon as its exit time
// is reached. A negative exit time means no waiting.
bool Animator::Holds(const AnimatorTransition& t) const {
    if (t.exitTime >= 0.0 && PlayedPasses() + kEpsilon < t.exitTime) return false;
    for (const AnimatorCondition& c : t.conditions) {
        if (c.parameter < 0 || static_cast<std::size_t>(c.parameter) >= values.size()) return false;
        const Value& v = values[c.parameter];
        switch (c.test) {
            case AnimatorCondition::Test::IsTrue:
            case AnimatorCondition::Test::TriggerSet:
                if (!v.on) return false;
                break;
            case AnimatorCondition::Test::IsFalse:
                if (v.on) return false;
                break;
            case AnimatorCondition::Test::Greater:
                // Written as a negation so that NaN, which compares false with everything, fails
                // here and in Less; a value equal to the threshold fails both as well.
                if (!(v.number > c.threshold)) return false;
                break;
            case AnimatorCondition::Test::Less:
                if (!(v.number < c.threshold)) return false;
                break;
        }
    }
    return true;
}

// Any-state transitions come first, then those leaving the current state; within each group the
// list order decides.
void Animator::EvaluateTransitions() {
    const int stateCount = static_cast<int>(controller.states.size());
    const AnimatorTransition* chosen = nullptr;
    for (const AnimatorTransition& t : controller.transitions) {
        if (t.from != AnimatorTransition::kAnyState) continue;
        // Without this, an any-state transition whose conditions stay true would restart its own
        // target every frame.
        if (t.to == current && !t.canTransitionToSelf) continue;
        if (Holds(t)) {
            chosen = &t;
            break;
        }
    }
    if (!chosen)
        for (const AnimatorTransition& t : controller.transitions)
            if (t.from == current && Holds(t)) {
                chosen = &t;
                break;
            }
    if (!chosen || chosen->to < 0 || chosen->to >= stateCount) return;
    // Cleared before Enter(), so a trigger that a listener sets again survives. Holds() has
    // already checked these indices, and triggers this transition does not test stay set.
    for (const AnimatorCondition& c : chosen->conditions)
        if (c.test == AnimatorCondition::Test::TriggerSet) values[c.parameter].on = false;
    Enter(chosen->to);
}

}  // namespace engine
