#include "app/window/GoalPointer.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace app {

namespace {

constexpr float kFloor = 0.03f;         // just above the floor, under the shadows
constexpr float kArrived = 1.2f;         // metres: close enough, only the ring shows
constexpr float kSpacing = 0.9f;         // metres between arrows
constexpr int kMostArrows = 6;
const glm::vec4 kGoalColour(1.0f, 0.78f, 0.15f, 0.9f);
const glm::vec4 kWorkSpotColour(1.0f, 1.0f, 1.0f, 0.6f);

glm::mat4 Lying(glm::vec3 at, float yaw, float size) {
    return glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(at.x, kFloor, at.z)), yaw, glm::vec3(0, 1, 0)),
                      glm::vec3(size, 1.0f, size));
}

}  // namespace

void GoalPointer::Update(const GameView& view, float dt) {
    if (!view.hasChef) {
        visible = false;
        seen = false;
        return;
    }
    // Standing still (a few centimetres of jitter allowed) counts toward idle.
    const glm::vec3 d = view.chef - lastChef;
    if (!seen || d.x * d.x + d.z * d.z > 0.05f * 0.05f) idle = 0.0f;
    else idle += std::max(dt, 0.0f);
    lastChef = view.chef;
    seen = true;
    visible = view.goal.kind != GoalKind::None && (view.firstLevel || idle >= kIdleSeconds);
}

void GoalPointer::Marks(const GameView& view, double time, std::vector<FloorMark>& out) const {
    for (const glm::vec3& spot : view.workSpots) out.push_back({FloorMark::Shape::Ring, Lying(spot, 0.0f, 1.3f), kWorkSpotColour});
    if (!visible) return;
    const glm::vec3 goal = view.goal.at;
    const float pulse = 0.5f + 0.5f * static_cast<float>(std::sin(time * 5.0));
    // Raised over the pad tiles and box mats a goal often stands on.
    glm::mat4 ring = Lying(goal, 0.0f, 1.5f + 0.25f * pulse);
    ring[3].y += 0.12f;
    out.push_back({FloorMark::Shape::Ring, ring, kGoalColour});
    glm::vec3 way = goal - view.chef;
    way.y = 0.0f;
    const float length = glm::length(way);
    if (length < kArrived) return;
    const glm::vec3 dir = way / length;
    // The mesh points along +Z; the yaw turns it onto the way.
    const float yaw = std::atan2(dir.x, dir.z);
    // The arrows flow toward the goal.
    const float phase = static_cast<float>(std::fmod(time * 1.2, static_cast<double>(kSpacing)));
    for (int i = 0; i < kMostArrows; ++i) {
        const float along = 0.8f + phase + kSpacing * static_cast<float>(i);
        if (along > length - 0.8f) break;
        glm::vec4 colour = kGoalColour;
        // Fading in near the chef and out toward the end of the row.
        colour.a *= std::clamp((along - 0.6f) / 0.6f, 0.0f, 1.0f) *
                    std::clamp(1.0f - static_cast<float>(i) / static_cast<float>(kMostArrows), 0.25f, 1.0f);
        out.push_back({FloorMark::Shape::Chevron, Lying(view.chef + dir * along, yaw, 0.6f), colour});
    }
}

}  // namespace app
