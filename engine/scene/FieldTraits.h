#pragma once
// How a designer-set field is read from a scene or template file.
//
// Supported out of the box: bool, integers, float, double, string, vec2/3/4
// (arrays), quaternions (Euler degrees), colours ("#rrggbb[aa]" or arrays),
// lists of any of these, Ref<GameObject> and Ref<component> (the "id" of an
// object in the same file), and template references (a resource path).
// Errors throw ContentError with the field's place; the loader adds the file
// and object.

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {

using Json = nlohmann::json;
class GameObject;
class Template;
class Resources;

/// A content problem: what is wrong and where (file, object, component, field).
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What a field parser may use: object ids of the file being loaded, the
/// resources, and deferred work that runs once every object exists.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    /// Object with this id in the file being loaded (nullptr when unknown, once resolved).
    virtual GameObject* FindById(const std::string& id) = 0;
    /// Runs `fn` once all objects of the file exist.
    virtual void Defer(std::function<void()> fn) = 0;
    virtual Resources* GetResources() = 0;
    /// Where the parser is now ("file: object 'X': component 'Y': field 'z'").
    virtual std::string Place() const = 0;
    /// Throws ContentError prefixed with the current place.
    [[noreturn]] void Fail(const std::string& message) { throw ContentError(Place() + ": " + message); }
};

/// The values content may give a numeric field (or each number of a list field):
/// past them it is a typing mistake that would build millions of objects or none.
/// The loader refuses a value outside its range with the field's place.
struct FieldRange {
    double min = 0.0;
    double max = 0.0;
    /// Why the range is what it is, for the message ("a shelf holds tens of items").
    std::string why;
};

/// Ranges by component type name and field name; the game sets them at registration.
class FieldRanges {
public:
    static FieldRanges& Global();
    /// Sets (or replaces) the range of one field.
    void Set(const std::string& type, const std::string& field, FieldRange range);
    /// The range of a field, or null when any value of its kind goes.
    const FieldRange* Find(std::string_view type, std::string_view field) const;
    /// Every bounded field as (type, field, range), for tools that probe the bounds.
    std::vector<std::tuple<std::string, std::string, FieldRange>> Entries() const;

private:
    std::map<std::string, std::map<std::string, FieldRange, std::less<>>, std::less<>> byType;
};

template <class T, class Enable = void>
struct FieldTraits;  // specialise for custom types: static Name(); static Parse(json, T&, ctx)

template <>
struct FieldTraits<bool> {
    static const char* Name() { return "bool"; }
    static void Parse(const Json& j, bool& out, FieldContext& ctx) {
        if (!j.is_boolean()) ctx.Fail("expected true or false");
        out = j.get<bool>();
    }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static const char* Name() { return "integer"; }
    static void Parse(const Json& j, T& out, FieldContext& ctx) {
        // The parser keeps non-negative integers unsigned: ask that first, or
        // values past the signed range would wrap negative.
        if (j.is_number_unsigned()) {
            auto v = j.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) ctx.Fail("integer out of range");
            out = static_cast<T>(v);
        } else if (j.is_number_integer()) {
            auto v = j.get<std::int64_t>();
            if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                (v > 0 && static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
                ctx.Fail("integer out of range");
            out = static_cast<T>(v);
        } else {
            ctx.Fail("expected an integer");
        }
    }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static const char* Name() { return "number"; }
    static void Parse(const Json& j, T& out, FieldContext& ctx) {
        if (!j.is_number()) ctx.Fail("expected a number");
        double v = j.get<double>();
        if (!std::isfinite(v)) ctx.Fail("expected a finite number");
        // Past the float range the narrowing is undefined (inf in practice).
        if (std::fabs(v) > static_cast<double>(std::numeric_limits<T>::max())) ctx.Fail("number out of range");
        out = static_cast<T>(v);
    }
};

template <>
struct FieldTraits<std::string> {
    static const char* Name() { return "string"; }
    static void Parse(const Json& j, std::string& out, FieldContext& ctx) {
        if (!j.is_string()) ctx.Fail("expected a string");
        out = j.get<std::string>();
    }
};

namespace detail {
template <int N>
inline void ParseFloats(const Json& j, float* out, FieldContext& ctx) {
    if (!j.is_array() || j.size() != N) ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) ctx.Fail("expected an array of " + std::to_string(N) + " numbers");
        double v = j[i].get<double>();
        if (!std::isfinite(v)) ctx.Fail("expected finite numbers");
        if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) ctx.Fail("number out of range");
        out[i] = static_cast<float>(v);
    }
}
}  // namespace detail

template <>
struct FieldTraits<glm::vec2> {
    static const char* Name() { return "vec2"; }
    static void Parse(const Json& j, glm::vec2& out, FieldContext& ctx) { detail::ParseFloats<2>(j, &out.x, ctx); }
};
template <>
struct FieldTraits<glm::vec3> {
    static const char* Name() { return "vec3"; }
    static void Parse(const Json& j, glm::vec3& out, FieldContext& ctx) { detail::ParseFloats<3>(j, &out.x, ctx); }
};

/// Colours: "#rrggbb", "#rrggbbaa" or [r, g, b(, a)] in 0..1.
void ParseColor(const Json& j, glm::vec4& out, FieldContext& ctx);

template <>
struct FieldTraits<glm::vec4> {
    static const char* Name() { return "colour"; }
    static void Parse(const Json& j, glm::vec4& out, FieldContext& ctx) { ParseColor(j, out, ctx); }
};

/// Rotations are written as Euler angles in degrees.
template <>
struct FieldTraits<glm::quat> {
    static const char* Name() { return "rotation"; }
    static void Parse(const Json& j, glm::quat& out, FieldContext& ctx);
};

template <class T>
struct FieldTraits<std::vector<T>> {
    static std::string Name() { return std::string("list of ") + FieldTraits<T>::Name(); }
    static void Parse(const Json& j, std::vector<T>& out, FieldContext& ctx) {
        if (!j.is_array()) ctx.Fail("expected a list");
        out.clear();
        out.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) FieldTraits<T>::Parse(j[i], out[i], ctx);
    }
};

/// Registered name of a component type, for messages.
std::string ComponentTypeNameOf(const std::type_info& type);

/// Reads an object reference: the "id" of an object in this file (or null), resolved once
/// every object of the file exists. For FieldTraits<Ref<T>> and for explicit
/// specializations declared where T is incomplete and defined where it is complete.
template <class T>
void ParseObjectRef(const Json& j, Ref<T>& out, FieldContext& ctx) {
    if (j.is_null()) {
        out = nullptr;
        return;
    }
    if (!j.is_string()) ctx.Fail("expected the id of an object in this file, or null");
    Ref<T>* target = &out;
    std::string id = j.get<std::string>();
    std::string place = ctx.Place();
    FieldContext* context = &ctx;
    // Resolve later: the object may be defined further down the file.
    ctx.Defer([target, id, place, context] {
        GameObject* obj = context->FindById(id);
        if (!obj) throw ContentError(place + ": no object with id '" + id + "' in this file");
        if constexpr (std::is_same_v<T, GameObject>) {
            *target = obj;
        } else {
            T* component = obj->template GetComponent<T>();
            if (!component)
                throw ContentError(place + ": object '" + id + "' has no " + ComponentTypeNameOf(typeid(T)));
            *target = component;
        }
    });
}

template <class T>
struct FieldTraits<Ref<T>> {
    static const char* Name() { return "object reference"; }
    static void Parse(const Json& j, Ref<T>& out, FieldContext& ctx) { ParseObjectRef(j, out, ctx); }
};

/// A template reference: a resource path such as "Food/三文鱼".
template <>
struct FieldTraits<const Template*> {
    static const char* Name() { return "template path"; }
    static void Parse(const Json& j, const Template*& out, FieldContext& ctx);
};

}  // namespace engine
