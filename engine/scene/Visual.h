#pragma once
// What the front-end draws for a scene object: a simple lit shape and its
// colour. Plain data; the simulation never reads it back except for material
// floats that game code sets (a belt's texture scroll "_Speed").

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <utility>
#include <vector>

namespace engine {

enum class Shape { None, Box, Sphere, Cylinder, Capsule, Plane, Cone };

struct Visual {
    Shape shape = Shape::None;
    glm::vec3 size{1.0f};           ///< full extents in local units
    glm::vec4 color{1, 1, 1, 1};    ///< linear RGBA
    glm::vec3 offset{0.0f};         ///< shape centre relative to the object
    std::string texture;            ///< optional pattern name ("stripes" for belts)
    /// Shared material by name; its float properties live in the scene's Materials.
    std::string material;
    /// This object's own material floats (an instanced copy); they win over the shared ones.
    std::vector<std::pair<std::string, float>> floats;
    /// A renderer switched off draws nothing but keeps its settings.
    bool enabled = true;
    /// Sprite drawn flat on the object's top (a shelf's ingredient picture); "" for none.
    std::string sprite;

    bool HasShape() const { return shape != Shape::None; }
    /// Something to draw: a shape or a sprite, renderer on.
    bool Draws() const { return enabled && (shape != Shape::None || !sprite.empty()); }
    /// This object's own material float by name; `fallback` when not set.
    float GetFloat(const std::string& name, float fallback = 0.0f) const;
    bool HasFloat(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
};

/// Parses "box", "sphere", ... ; false when the name is unknown.
bool ParseShape(const std::string& name, Shape& out);
const char* ShapeName(Shape shape);

}  // namespace engine
