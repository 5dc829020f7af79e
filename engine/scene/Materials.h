#pragma once
// Shared materials of a scene: float properties by material name. Objects
// whose visual names a material share its values (change one, every object
// drawn with it changes), unless they keep their own copy in Visual::floats.

#include <map>
#include <string>

#include "engine/scene/SceneSystem.h"

namespace engine {

struct Visual;

class Materials : public SceneSystem {
public:
    explicit Materials(Scene& scene) : SceneSystem(scene) {}
    float GetFloat(const std::string& material, const std::string& property, float fallback = 0.0f) const;
    void SetFloat(const std::string& material, const std::string& property, float value);
    /// What a visual draws with: its own copy if it has one, else the shared material.
    float Effective(const Visual& visual, const std::string& property, float fallback = 0.0f) const;

private:
    std::map<std::string, std::map<std::string, float>, std::less<>> values;
};

}  // namespace engine
