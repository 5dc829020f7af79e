/*
 * Reads persistent calls from scene JSON and makes them at run time. Parsing checks the text at
 * once and stores the method and argument, but leaves the target null until a deferred step, since
 * the object it names may come later in the file. That step accepts a component by the same
 * lookups Invoke uses later: ArgumentHandlers for calls with a value, the component's registered
 * type for plain ones. Handlers must therefore be registered before the deferred steps run.
 */
#include "engine/ui/EventBinding.h"

#include <cstdio>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {

bool HasVoidMethod(const Component& c, std::string_view method) {
    // A component without a registered type has no method table, so it answers false here.
    return c.Type() && c.Type()->FindMethod(method) != nullptr;
}

std::string DescribeTarget(const Component& c) {
    std::string type = c.TypeName().empty() ? std::string("an unregistered component") : std::string(c.TypeName());
    return type + " on '" + c.GetObject().Name() + "'";
}

// What a binding in a file says, before its target object exists.
struct BindingText {
    std::string target;
    std::string component;
    std::string method;
    std::optional<int> argument;
};

// The checks rely on Fail not returning, as nothing after them handles the bad value. Without
// allowArgument, an "argument" key falls through to the unknown-key error.
BindingText ReadBindingText(const Json& j, FieldContext& ctx, bool allowArgument) {
    if (!j.is_object()) ctx.Fail("expected {\"target\": object id, \"method\": name}");
    BindingText text;
    for (const auto& [key, value] : j.items()) {
        if (key == "target") {
            if (!value.is_string()) ctx.Fail("binding 'target' must be the id of an object in this file");
            text.target = value.get<std::string>();
        } else if (key == "method") {
            if (!value.is_string() || value.get<std::string>().empty())
                ctx.Fail("binding 'method' must be a method name");
            text.method = value.get<std::string>();
        } else if (key == "component") {
            if (!value.is_string()) ctx.Fail("binding 'component' must be a component type name");
            text.component = value.get<std::string>();
        } else if (key == "argument" && allowArgument) {
            int v = 0;
            FieldTraits<int>::Parse(value, v, ctx);
            text.argument = v;
        } else {
            ctx.Fail("unknown binding key '" + key + "' (expected target, method" +
                     std::string(allowArgument ? ", argument" : "") + ", component)");
        }
    }
    if (text.target.empty()) ctx.Fail("binding has no 'target'");
    if (text.method.empty()) ctx.Fail("binding has no 'method'");
    return text;
}

// Resolves the target component once every object of the file exists.
template <class Accepts>
void DeferTarget(FieldContext& ctx, BindingText text, Ref<Component>* out, Accepts accepts, std::string signature) {
    // Taken now, so that an error raised later still names this field.
    std::string place = ctx.Place();
    FieldContext* context = &ctx;
    ctx.Defer([=] {
        GameObject* object = context->FindById(text.target);
        if (!object) throw ContentError(place + ": no object with id '" + text.target + "' in this file");
        for (const auto& c : object->Components()) {
            if (!text.component.empty() && c->TypeName() != text.component) continue;
            // When the file names a component type, the first one of that type must answer the
            // method; a second of the same type is not tried. Without a name the search moves on
            // to the next component.
            if (!accepts(*c)) {
                if (!text.component.empty())
                    throw ContentError(place + ": " + text.component + " on '" + text.target + "' has no method " +
                                       signature);
                continue;
            }
            *out = c.get();
            return;
        }
        if (!text.component.empty())
            throw ContentError(place + ": object '" + text.target + "' has no component " + text.component);
        throw ContentError(place + ": no component on object '" + text.target + "' has a method " + signature);
    });
}

}  // namespace

bool EventBinding::Invoke() const {
    Component* c = target.Get();
    if (!c) return false;
    // With an argument only int handlers are tried; a plain method of the same name is no
    // fallback.
    if (argument) {
        if (ArgumentHandlers<int>::Call(*c, method, *argument)) return true;
        std::fprintf(stderr, "sushiya: %s has no method '%s(int)' to call\n", DescribeTarget(*c).c_str(),
                     method.c_str());
        return false;
    }
    return c->CallMethod(method);
}

bool Vec2Binding::Invoke(const glm::vec2& value) const {
    Component* c = target.Get();
    if (!c) return false;
    // A handler that takes the value wins over a plain method of the same name, which is called
    // without it.
    if (ArgumentHandlers<glm::vec2>::Call(*c, method, value)) return true;
    if (HasVoidMethod(*c, method)) return c->CallMethod(method);
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "sushiya: %s has no method '%s(vec2)' or '%s()' to call\n", DescribeTarget(*c).c_str(),
                     method.c_str(), method.c_str());
    }
    return false;
}

void FieldTraits<EventBinding>::Parse(const Json& j, EventBinding& out, FieldContext& ctx) {
    BindingText text = ReadBindingText(j, ctx, true);
    out.method = text.method;
    out.argument = text.argument;
    // Drops any earlier target, so the binding cannot call an old object with the new method.
    out.target = nullptr;
    // Copied before the call below moves `text`: function arguments are evaluated in no fixed
    // order, so reading text.method there could find it already emptied.
    std::string method = text.method;
    if (text.argument) {
        DeferTarget(
            ctx, std::move(text), &out.target,
            [method](const Component& c) { return ArgumentHandlers<int>::Has(c, method); }, "'" + method + "(int)'");
    } else {
        DeferTarget(
            ctx, std::move(text), &out.target, [method](const Component& c) { return HasVoidMethod(c, method); },
            "'" + method + "()'");
    }
}

void FieldTraits<Vec2Binding>::Parse(const Json& j, Vec2Binding& out, FieldContext& ctx) {
    BindingText text = ReadBindingText(j, ctx, false);
    out.method = text.method;
    out.target = nullptr;
    std::string method = text.method;
    DeferTarget(
        ctx, std::move(text), &out.target,
        [method](const Component& c) {
            return ArgumentHandlers<glm::vec2>::Has(c, method) || HasVoidMethod(c, method);
        },
        "'" + method + "(vec2)' or '" + method + "()'");
}

}  // namespace engine
