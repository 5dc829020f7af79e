#pragma once
// Persistent calls: a button's "on click" or a joystick's "on move" set in a
// scene file as a target component, a method name and, for buttons, an
// optional int argument (the row number of an upgrade panel's buy button).
//
//   "onClick": [{"target": "panel", "method": "OnClick", "argument": 2}]
//   "onMove":  [{"target": "player", "method": "Move"}]
//
// "target" is the id of an object in the same file; the component is the
// first one on it that answers the method, or the one named by an optional
// "component": "UpgradeUI". A binding that cannot be resolved is a load error
// naming the file, the object and the field, so a typo never turns into a
// button that silently does nothing.
//
// Methods without arguments are the ones registered with the component
// registry (`.Method("StopMove", &PlayerController::StopMove)`). Methods with
// one argument are registered here by argument type:
//
//   engine::ArgumentHandlers<int>::Register("OnClick", &UpgradeUI::OnClick);
//   engine::ArgumentHandlers<glm::vec2>::Register("Move", &PlayerController::Move);
//
// (UIButton::RegisterIntHandler and Joystick::RegisterMoveHandler say the same.)

#include <functional>
#include <glm/vec2.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/Object.h"

namespace engine {

/// One-argument handlers by method name, for every component type that registered one.
template <class Arg>
class ArgumentHandlers {
public:
    /// Registers `fn` as `name` for components of type T (re-registering replaces).
    template <class T, class Param>
    static void Register(std::string name, void (T::*fn)(Param)) {
        static_assert(std::is_base_of_v<Component, T>, "handlers belong to components");
        static_assert(std::is_same_v<std::decay_t<Param>, Arg>, "the handler's parameter must be the argument type");
        Entry entry{std::move(name), typeid(T),
                    [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; },
                    [fn](Component& c, const Arg& value) { (static_cast<T&>(c).*fn)(value); }};
        for (Entry& e : Entries())
            if (e.name == entry.name && e.type == entry.type) {
                e = std::move(entry);
                return;
            }
        Entries().push_back(std::move(entry));
    }
    /// True when the component's type (or a base of it) registered `name`.
    static bool Has(const Component& component, std::string_view name) { return Find(component, name) != nullptr; }
    /// Calls the handler; false when the component has none of that name.
    static bool Call(Component& component, std::string_view name, const Arg& value) {
        const Entry* e = Find(component, name);
        if (!e) return false;
        e->call(component, value);
        return true;
    }

private:
    struct Entry {
        std::string name;
        std::type_index type;
        bool (*accepts)(const Component&);
        std::function<void(Component&, const Arg&)> call;
    };
    static std::vector<Entry>& Entries() {
        static std::vector<Entry> entries;
        return entries;
    }
    static const Entry* Find(const Component& component, std::string_view name) {
        for (const Entry& e : Entries())
            if (e.name == name && e.accepts(component)) return &e;
        return nullptr;
    }
};

/// A call without a run-time argument: `method()` or, with `argument`, `method(argument)`.
struct EventBinding {
    Ref<Component> target;        ///< weak: a destroyed target is skipped
    std::string method;           ///< a registered method (or int handler when `argument` is set)
    std::optional<int> argument;  ///< fixed argument, such as a panel row number (from 1)

    /// Makes the call; false (with a message on stderr) when the method is not
    /// registered for the target, false without one when the target is gone.
    bool Invoke() const;
};

/// A call that passes a 2D value given at call time (a joystick's deflection):
/// `method(value)` through ArgumentHandlers<glm::vec2>, or a plain registered `method()`.
struct Vec2Binding {
    Ref<Component> target;  ///< weak: a destroyed target is skipped
    std::string method;

    /// Makes the call; false when the target is gone or answers no such method
    /// (reported once per binding on stderr, not every frame).
    bool Invoke(const glm::vec2& value) const;

    mutable bool reported = false;  ///< set once a failed call has been reported
};

template <>
struct FieldTraits<EventBinding> {
    static const char* Name() { return "event binding"; }
    static void Parse(const Json& j, EventBinding& out, FieldContext& ctx);
};

template <>
struct FieldTraits<Vec2Binding> {
    static const char* Name() { return "vec2 event binding"; }
    static void Parse(const Json& j, Vec2Binding& out, FieldContext& ctx);
};

}  // namespace engine
