/*
 * Looks up component types by name or by C++ type, and their fields and methods along the base
 * chain. Insert fills both maps: byName owns each type and byType points at the same object, so
 * both must be updated together.
 */
#include "engine/scene/ComponentRegistry.h"

namespace engine {

// A type's own fields come before its base's, so a field registered again in a derived type hides
// the inherited one.
const FieldInfo* ComponentType::FindField(std::string_view field) const {
    for (const ComponentType* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == field) return &f;
    return nullptr;
}

const std::function<void(Component&)>* ComponentType::FindMethod(std::string_view method) const {
    for (const ComponentType* t = this; t; t = t->base) {
        auto it = t->methods.find(method);
        if (it != t->methods.end()) return &it->second;
    }
    return nullptr;
}

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

ComponentType& ComponentRegistry::Insert(std::unique_ptr<ComponentType> t) {
    ComponentType& ref = *t;
    // One C++ type registered under two names stays in byName twice, but lookup by type gives the
    // later one.
    byType[ref.typeIndex] = &ref;
    byName.emplace(ref.name, std::move(t));
    return ref;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    auto it = byType.find(type);
    return it == byType.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, t] : byName) names.push_back(name);
    return names;
}

}  // namespace engine
