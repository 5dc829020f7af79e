#pragma once

// Small levels and a frame loop shared by the navigation tests.

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/vec3.hpp>

#include "engine/nav/NavBuildInput.h"
#include "engine/nav/NavWorld.h"

namespace navtest {

constexpr float FrameSeconds = 1.0f / 120.0f;

/// A flat floor of `width` x `depth` whose top is at height `top`, centred on the origin.
inline engine::NavFloorBox Floor(float width, float depth, float top = 0.0f, const char* name = "floor") {
    return engine::NavFloorBox{name, {0.0f, top - 0.05f, 0.0f}, {width, 0.1f, depth}};
}

/// A 40 x 40 restaurant floor with nothing on it.
inline engine::NavBuildInput OpenLevel() {
    engine::NavBuildInput input;
    input.floorBoxes.push_back(Floor(40.0f, 40.0f));
    return input;
}

/// Horizontal distance from `point` to the footprint of a (possibly yawed) box; negative inside.
inline float FootprintDistance(glm::vec3 point, const engine::NavObstacleBox& box) {
    const float dx = point.x - box.center.x;
    const float dz = point.z - box.center.z;
    // Into the box's own frame (inverse of a right-handed yaw about +y).
    const float c = std::cos(box.yawRadians);
    const float s = std::sin(box.yawRadians);
    const float localX = dx * c - dz * s;
    const float localZ = dx * s + dz * c;
    const float outX = std::abs(localX) - box.size.x * 0.5f;
    const float outZ = std::abs(localZ) - box.size.z * 0.5f;
    if (outX <= 0.0f && outZ <= 0.0f) return std::max(outX, outZ);
    return std::hypot(std::max(outX, 0.0f), std::max(outZ, 0.0f));
}

inline float FootprintDistance(glm::vec3 point, const engine::NavObstacleCylinder& cylinder) {
    return std::hypot(point.x - cylinder.center.x, point.z - cylinder.center.z) - cylinder.radius;
}

inline float HorizontalDistance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

/// Runs fixed frames for up to `seconds`: `beforeFrame` (may be empty) then world.Update.
/// Stops early, returning the simulated time, once `done` (may be empty) holds after a frame.
inline float Simulate(engine::NavWorld& world, float seconds, const std::function<void()>& beforeFrame = {},
                      const std::function<bool()>& done = {}) {
    const int frames = static_cast<int>(std::lround(seconds / FrameSeconds));
    for (int frame = 1; frame <= frames; ++frame) {
        if (beforeFrame) beforeFrame();
        world.Update(FrameSeconds);
        if (done && done()) return static_cast<float>(frame) * FrameSeconds;
    }
    return seconds;
}

}  // namespace navtest
