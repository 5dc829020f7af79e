#pragma once
// Shared fixture pieces for the tween tests: a scene at 120 frames a second,
// a component whose per-frame hooks run test code, and small comparisons.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "engine/scene/Scene.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

namespace tweentest {

constexpr double kFrame = 1.0 / 120.0;

/// Runs test code in its object's Update and LateUpdate (tweens advance between the two).
class Hooks : public engine::Component {
public:
    std::function<void()> update, lateUpdate;
    void Update() override {
        if (update) update();
    }
    void LateUpdate() override {
        if (lateUpdate) lateUpdate();
    }
};

inline void Frames(engine::Scene& scene, int count) {
    for (int i = 0; i < count; ++i) scene.Frame(kFrame);
}

inline bool Near(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-4f) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

/// Same rotation (q and -q are the same turn).
inline bool SameRotation(const glm::quat& a, const glm::quat& b, float tolerance = 1e-4f) {
    return std::abs(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))) - 1.0f) <= tolerance;
}

inline std::string Show(const glm::vec3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

/// Heading of a rotation in degrees, -180..180 (0 = facing +Z, 90 = facing +X).
inline float Yaw(const glm::quat& q) {
    glm::vec3 f = q * glm::vec3(0, 0, 1);
    return glm::degrees(std::atan2(f.x, f.z));
}

}  // namespace tweentest
