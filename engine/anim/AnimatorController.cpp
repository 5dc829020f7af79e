/*
 * Turns the JSON form of an animation controller into a checked `AnimatorController`, or stops at
 * the first mistake with a `ContentError` that names the offending part. Parsing runs in a fixed
 * order: parameters, states with their events, the default state, then transitions. Each stage
 * resolves names through `FindParameter` and `FindState` against what earlier stages have stored,
 * so the result holds vector indices instead of names. The field entry point at the end hands a
 * parse error on to the loader's context.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr std::string_view kAnyState = "any";

// An empty `where` marks a problem of the controller as a whole, so the message then goes out
// without a "place: " prefix.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ContentError(where.empty() ? what : where + ": " + what);
}

// The type test must come first: asking a non-number for a double would throw the JSON library's
// own exception instead of a `ContentError`.
bool FiniteNumber(const Json& j) { return j.is_number() && std::isfinite(j.get<double>()); }

double ReadNumber(const Json& j, const std::string& where, const char* what) {
    if (!FiniteNumber(j)) Fail(where, std::string("'") + what + "' must be a number");
    return j.get<double>();
}

// A float field: a double beyond a float's range does not narrow to anything.
float ReadFloat(const Json& j, const std::string& where, const char* what) {
    double v = ReadNumber(j, where, what);
    // The check is made on the double, before narrowing: 1e39 is a fine double but exceeds the
    // largest float, about 3.4e38.
    if (std::abs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        Fail(where, std::string("'") + what + "' is " + std::to_string(v) + ", beyond the range of a float");
    return static_cast<float>(v);
}

// Rejects the first key not in `known`, so a misspelt optional key is an error instead of silently
// leaving its default in place. For example "lop" in a state fails with the list of keys a state
// accepts.
void CheckKeys(const Json& object, std::initializer_list<std::string_view> known, const std::string& where) {
    for (const auto& [key, value] : object.items()) {
        (void)value;
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            std::string list;
            for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
            Fail(where, "unknown key '" + key + "' (expected " + list + ")");
        }
    }
}

// The JSON type of each default value picks the parameter's type. Values are appended in iteration
// order, and that position becomes the index conditions and speed parameters refer to.
void ParseParameters(const Json& j, AnimatorController& c) {
    if (!j.is_object()) Fail("parameters", "must map parameter names to their default values");
    for (const auto& [name, value] : j.items()) {
        AnimatorParameter p;
        p.name = name;
        const std::string where = "parameter '" + name + "'";
        if (value.is_boolean()) {
            p.type = AnimatorParameterType::Bool;
            p.defaultBool = value.get<bool>();
        } else if (FiniteNumber(value)) {
            p.type = AnimatorParameterType::Float;
            p.defaultFloat = ReadFloat(value, where, "default");
        } else if (value.is_string() && value.get<std::string>() == "trigger") {
            p.type = AnimatorParameterType::Trigger;
        } else {
            // Reached by any string other than "trigger" as well as by null, lists, objects and
            // non-finite numbers.
            Fail(where, "default must be true/false (bool), a number (float) or \"trigger\"");
        }
        c.parameters.push_back(std::move(p));
    }
}

// Needs `s.length` to be set and checked already, because it both scales normalized times and
// bounds every event.
void ParseEvents(const Json& j, AnimatorState& s, const std::string& where) {
    if (!j.is_array()) Fail(where, "'events' must be a list");
    for (std::size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        const std::string at = where + ": event " + std::to_string(i);
        if (!e.is_object()) Fail(at, "must be an object with \"time\" or \"normalizedTime\" and \"call\"");
        CheckKeys(e, {"time", "normalizedTime", "call"}, at);
        AnimatorEvent event;
        const bool seconds = e.contains("time"), normalized = e.contains("normalizedTime");
        // Equal flags mean that both keys are present or both are absent, so one comparison
        // rejects both cases.
        if (seconds == normalized) Fail(at, "needs exactly one of \"time\" and \"normalizedTime\"");
        // Both spellings end up in seconds: a normalizedTime of 0.75 in a clip of 0.8 s is stored
        // as 0.6.
        if (seconds) event.time = ReadNumber(e["time"], at, "time");
        else event.time = ReadNumber(e["normalizedTime"], at, "normalizedTime") * s.length;
        // A hair of tolerance so "normalizedTime": 1 of an odd length still fits.
        if (event.time < 0.0 || event.time > s.length * (1.0 + 1e-9))
            Fail(at, "time " + std::to_string(event.time) + " s is outside the clip (0 to " +
                         std::to_string(s.length) + " s)");
        // Removes the overshoot the tolerance let through, so stored times stay within 0..length.
        // With a length of 0.8, a time of 0.8000000005 passes the check and becomes 0.8.
        event.time = std::min(event.time, s.length);
        if (!e.contains("call") || !e["call"].is_string() || e["call"].get<std::string>().empty())
            Fail(at, "\"call\" must name a method");
        event.method = e["call"].get<std::string>();
        s.events.push_back(std::move(event));
    }
    // Content may list events in any order. The stable sort keeps events with equal times in the
    // order they were written.
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const AnimatorEvent& a, const AnimatorEvent& b) { return a.time < b.time; });
}

void ParseStates(const Json& j, AnimatorController& c) {
    if (!j.is_object() || j.empty()) Fail("states", "must map state names to their clips (at least one)");
    for (const auto& [name, value] : j.items()) {
        const std::string where = "state '" + name + "'";
        // Without this, a transition's "from": "any" could mean either the wildcard or a real
        // state.
        if (name == kAnyState) Fail(where, "\"any\" is reserved for transitions from every state");
        if (!value.is_object()) Fail(where, "must be an object with \"length\"");
        CheckKeys(value, {"length", "loop", "speed", "speedParameter", "events"}, where);
        AnimatorState s;
        s.name = name;
        if (!value.contains("length")) Fail(where, "needs \"length\" (clip seconds)");
        s.length = ReadNumber(value["length"], where, "length");
        // Must hold before the events are read, since their limits are computed from the length.
        if (!(s.length > 0.0)) Fail(where, "'length' must be more than 0 seconds");
        if (value.contains("loop")) {
            if (!value["loop"].is_boolean()) Fail(where, "'loop' must be true or false");
            s.loop = value["loop"].get<bool>();
        }
        if (value.contains("speed")) {
            s.speed = ReadFloat(value["speed"], where, "speed");
            if (s.speed < 0.0f) Fail(where, "'speed' must not be negative");
        }
        if (value.contains("speedParameter")) {
            const Json& p = value["speedParameter"];
            if (!p.is_string()) Fail(where, "'speedParameter' must name a float parameter");
            s.speedParameter = c.FindParameter(p.get<std::string>());
            // The test for a negative index comes first and guards the vector access, as an
            // unknown name yields -1.
            if (s.speedParameter < 0 || c.parameters[s.speedParameter].type != AnimatorParameterType::Float)
                Fail(where, "'speedParameter' '" + p.get<std::string>() + "' is not a float parameter");
        }
        // Comes after "length" whatever the key order in the content, because the event times
        // depend on it.
        if (value.contains("events")) ParseEvents(value["events"], s, where);
        c.states.push_back(std::move(s));
    }
}

// Resolves a state name to its index. The wildcard is tested before the lookup because its value
// is -1, the same number `FindState` returns for an unknown name. With `allowAny` false, "any"
// fails as an unknown state, since no state may bear that name.
int StateIndex(const AnimatorController& c, const Json& j, const std::string& where, const char* key,
               bool allowAny) {
    if (!j.is_string()) Fail(where, std::string("'") + key + "' must name a state");
    const std::string name = j.get<std::string>();
    if (allowAny && name == kAnyState) return AnimatorTransition::kAnyState;
    int index = c.FindState(name);
    if (index < 0) Fail(where, std::string("'") + key + "': no state '" + name + "'");
    return index;
}

// Adds one condition per key, with the parameter's type deciding which JSON values are accepted
// and which test they become. An empty object adds none; the caller then insists on an exit time.
void ParseConditions(const Json& j, const AnimatorController& c, AnimatorTransition& t, const std::string& where) {
    if (!j.is_object()) Fail(where, "'when' must map parameter names to conditions");
    for (const auto& [name, value] : j.items()) {
        const std::string at = where + ": condition on '" + name + "'";
        AnimatorCondition cond;
        cond.parameter = c.FindParameter(name);
        if (cond.parameter < 0) Fail(at, "no such parameter");
        switch (c.parameters[cond.parameter].type) {
            case AnimatorParameterType::Bool:
                if (!value.is_boolean()) Fail(at, "a bool parameter is tested with true or false");
                cond.test = value.get<bool>() ? AnimatorCondition::Test::IsTrue : AnimatorCondition::Test::IsFalse;
                break;
            case AnimatorParameterType::Trigger:
                if (!value.is_boolean() || !value.get<bool>()) Fail(at, "a trigger is tested with true (is set)");
                cond.test = AnimatorCondition::Test::TriggerSet;
                break;
            case AnimatorParameterType::Float: {
                // Exactly one entry is required, so a range such as above 1 and below 3 cannot be
                // written in a single condition. It also makes `begin()` below certain to be the
                // comparison just recognised: {">": 0.5} gives `Greater` with threshold 0.5.
                if (!value.is_object() || value.size() != 1 || !(value.contains(">") || value.contains("<")))
                    Fail(at, "a float parameter is tested with {\">\": x} or {\"<\": x}");
                const bool greater = value.contains(">");
                cond.test = greater ? AnimatorCondition::Test::Greater : AnimatorCondition::Test::Less;
                cond.threshold = ReadFloat(value.begin().value(), at, greater ? ">" : "<");
                break;
            }
        }
        t.conditions.push_back(cond);
    }
}

// Keeps the transitions in list order, which matters because earlier ones win. States and
// parameters must be complete before this runs.
void ParseTransitions(const Json& j, AnimatorController& c) {
    if (!j.is_array()) Fail("transitions", "must be a list");
    for (std::size_t i = 0; i < j.size(); ++i) {
        const Json& tj = j[i];
        const std::string where = "transition " + std::to_string(i);
        if (!tj.is_object()) Fail(where, "must be an object with \"from\" and \"to\"");
        CheckKeys(tj, {"from", "to", "when", "exitTime", "canTransitionToSelf"}, where);
        if (!tj.contains("from") || !tj.contains("to")) Fail(where, "needs \"from\" and \"to\"");
        AnimatorTransition t;
        // The wildcard is allowed only as a source; a target has to be one definite state.
        t.from = StateIndex(c, tj["from"], where, "from", true);
        t.to = StateIndex(c, tj["to"], where, "to", false);
        if (tj.contains("when")) ParseConditions(tj["when"], c, t, where);
        if (tj.contains("exitTime")) {
            t.exitTime = ReadNumber(tj["exitTime"], where, "exitTime");
            // Negative values are kept out because the default of -1 stands for "no exit time".
            // Zero is accepted and counts as an exit time.
            if (t.exitTime < 0.0) Fail(where, "'exitTime' must not be negative");
        }
        if (tj.contains("canTransitionToSelf")) {
            if (!tj["canTransitionToSelf"].is_boolean()) Fail(where, "'canTransitionToSelf' must be true or false");
            // Applies even when the value is false: the key itself is refused on a transition from
            // a named state.
            if (t.from != AnimatorTransition::kAnyState) Fail(where, "'canTransitionToSelf' is for \"any\" transitions");
            t.canTransitionToSelf = tj["canTransitionToSelf"].get<bool>();
        }
        // A transition with nothing to wait for would fire every frame.
        if (t.conditions.empty() && t.exitTime < 0.0) Fail(where, "needs \"when\" conditions or an \"exitTime\"");
        c.transitions.push_back(std::move(t));
    }
}

}  // namespace

AnimatorController AnimatorController::Parse(const Json& json) {
    if (!json.is_object()) Fail("", "an animation controller must be an object");
    CheckKeys(json, {"parameters", "states", "defaultState", "transitions"}, "");
    AnimatorController c;
    // Parameters first: states and transitions refer to them by name.
    if (json.contains("parameters")) ParseParameters(json["parameters"], c);
    if (!json.contains("states")) Fail("", "needs \"states\"");
    // The default state and the transitions are looked up in this list, so it has to be filled
    // first.
    ParseStates(json["states"], c);
    if (!json.contains("defaultState")) Fail("", "needs \"defaultState\"");
    c.defaultState = StateIndex(c, json["defaultState"], "", "defaultState", false);
    if (json.contains("transitions")) ParseTransitions(json["transitions"], c);
    return c;
}

// Linear search by exact name. The index stays meaningful only while the vector's order is
// unchanged, since states and conditions store it.
int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

// `out` is assigned only after the whole parse has succeeded, so a `ContentError` leaves its
// previous value intact. Other exception types pass through uncaught.
void FieldTraits<AnimatorController>::Parse(const Json& j, AnimatorController& out, FieldContext& ctx) {
    try {
        out = AnimatorController::Parse(j);
    } catch (const ContentError& e) {
        ctx.Fail(e.what());
    }
}

}  // namespace engine
