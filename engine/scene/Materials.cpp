/*
 * Stores float properties by material name and resolves what a visual uses: its own value, then
 * the shared material's, then the caller's fallback.
 */
#include "engine/scene/Materials.h"

#include "engine/scene/Visual.h"

namespace engine {

float Materials::GetFloat(const std::string& material, const std::string& property, float fallback) const {
    // Uses find, so asking for an unknown material or property adds no entry; SetFloat creates
    // both.
    auto m = values.find(material);
    if (m == values.end()) return fallback;
    auto p = m->second.find(property);
    return p == m->second.end() ? fallback : p->second;
}

void Materials::SetFloat(const std::string& material, const std::string& property, float value) {
    values[material][property] = value;
}

float Materials::Effective(const Visual& visual, const std::string& property, float fallback) const {
    if (visual.HasFloat(property)) return visual.GetFloat(property, fallback);
    return GetFloat(visual.material, property, fallback);
}

}  // namespace engine
