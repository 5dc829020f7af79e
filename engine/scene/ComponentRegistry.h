#pragma once
// Component types by name: a factory, the designer-set fields under their
// content names, the methods that scheduled calls and UI/animation bindings
// may address, and an execution order for the creation and first-activation
// hooks (lower runs first; equal orders keep scene order).
//
//   registry.Add<Station>("Station")
//       .Field("最多徒手搬运", &Station::最多徒手搬运)
//       .Method("刷新厨师数据", &Station::刷新厨师数据);
//
// Field values are parsed by FieldTraits<T>; game code specialises it for its
// own enums and records.

#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/FieldTraits.h"

namespace engine {

struct FieldInfo {
    std::string name;
    std::string typeName;
    std::function<void(Component&, const Json&, FieldContext&)> apply;
};

struct ComponentType {
    std::string name;
    int executionOrder = 0;
    std::function<std::unique_ptr<Component>()> create;
    std::type_index typeIndex = typeid(void);
    std::vector<FieldInfo> fields;
    std::map<std::string, std::function<void(Component&)>, std::less<>> methods;
    /// The type whose fields and methods this one inherits (a field list shared by subclasses).
    const ComponentType* base = nullptr;

    const FieldInfo* FindField(std::string_view field) const;
    const std::function<void(Component&)>* FindMethod(std::string_view method) const;
};

template <class T>
class ComponentTypeBuilder {
public:
    explicit ComponentTypeBuilder(ComponentType& t) : type(&t) {}

    template <class M, class Owner>
    ComponentTypeBuilder& Field(std::string name, M Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T>);
        // "type" names the component itself in scene files.
        if (name == "type") throw std::logic_error(type->name + ": a field cannot be called \"type\"");
        type->fields.push_back({std::move(name), FieldTraits<M>::Name(),
                                [member](Component& c, const Json& j, FieldContext& ctx) {
                                    FieldTraits<M>::Parse(j, static_cast<T&>(c).*member, ctx);
                                }});
        return *this;
    }
    template <class Owner>
    ComponentTypeBuilder& Method(std::string name, void (Owner::*fn)()) {
        static_assert(std::is_base_of_v<Owner, T>);
        type->methods[std::move(name)] = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
        return *this;
    }
    ComponentTypeBuilder& Order(int executionOrder) {
        type->executionOrder = executionOrder;
        return *this;
    }
    /// Inherits the fields and methods registered for a base type.
    ComponentTypeBuilder& Inherit(const ComponentType& baseType) {
        type->base = &baseType;
        return *this;
    }

private:
    ComponentType* type;
};

class ComponentRegistry {
public:
    /// The process-wide registry.
    static ComponentRegistry& Global();

    template <class T>
    ComponentTypeBuilder<T> Add(std::string name) {
        // Two registrations of one name would leave the fields and order of the first in
        // force while the second looks as if it counted: each type is registered once.
        if (Find(name))
            throw std::logic_error("component type \"" + name + "\" is registered twice; register each type once");
        auto t = std::make_unique<ComponentType>();
        t->name = name;
        t->typeIndex = typeid(T);
        if constexpr (std::is_default_constructible_v<T>) t->create = [] { return std::make_unique<T>(); };
        ComponentType& ref = Insert(std::move(t));
        return ComponentTypeBuilder<T>(ref);
    }

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;
    std::vector<std::string> Names() const;

private:
    ComponentType& Insert(std::unique_ptr<ComponentType> t);
    std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> byName;
    std::map<std::type_index, ComponentType*> byType;
};

}  // namespace engine
