/*
 * Stores a visual's own material floats as a small list searched by name, and converts shape names
 * to Shape values and back through one shared table.
 */
#include "engine/scene/Visual.h"

namespace engine {

float Visual::GetFloat(const std::string& name, float fallback) const {
    for (const auto& [key, value] : floats)
        if (key == name) return value;
    return fallback;
}

bool Visual::HasFloat(const std::string& name) const {
    for (const auto& [key, value] : floats)
        if (key == name) return true;
    return false;
}

void Visual::SetFloat(const std::string& name, float value) {
    for (auto& [key, v] : floats)
        if (key == name) {
            v = value;
            return;
        }
    // Reached only when no entry has this name, so repeated calls with one name update a single
    // entry instead of adding duplicates.
    floats.emplace_back(name, value);
}

namespace {
constexpr std::pair<const char*, Shape> kShapes[] = {
    {"none", Shape::None},         {"box", Shape::Box},         {"sphere", Shape::Sphere},
    {"cylinder", Shape::Cylinder}, {"capsule", Shape::Capsule}, {"plane", Shape::Plane},
    {"cone", Shape::Cone}};
}

bool ParseShape(const std::string& name, Shape& out) {
    for (const auto& [n, s] : kShapes)
        if (name == n) {
            out = s;
            return true;
        }
    // `out` keeps its previous value when the name is unknown; matching is case-sensitive.
    return false;
}

const char* ShapeName(Shape shape) {
    for (const auto& [n, s] : kShapes)
        if (s == shape) return n;
    return "none";
}

}  // namespace engine
