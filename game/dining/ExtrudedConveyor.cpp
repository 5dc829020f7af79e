/*
 * Turns a progress fraction into a pose on a belt loop. UpdateTransform derives the loop length,
 * the fractions at which each run or turn ends, and the two end points; PositionHandler then picks
 * the stretch that progress falls in. Update advances progress between those two steps, so the
 * geometry has to be computed before the first pose.
 */
#include "game/dining/ExtrudedConveyor.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/scene/GameObject.h"
#include "game/core/GameServices.h"

namespace game {

namespace {
constexpr float kPi = 3.1415927f;

glm::quat Blend(const glm::quat& a, const glm::quat& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    glm::quat q = a * (1.0f - t) + b * t;  // normalised linear blend
    return glm::normalize(q);
}
}  // namespace

void ExtrudedConveyor::UpdateTransform() {
    const float L = conveyorLength, r = conveyorRadius, s = L - 2.0f * r;
    // Two half circles plus two straights of length s. With L = 1 and r = 0.125, s is 0.75, the
    // loop is about 2.285 and the cutoffs are about 0.328, 0.5 and 0.828.
    perimiter = 2.0f * kPi * r + 2.0f * s;
    if (perimiter <= 0.0f) return;
    cutoff1 = s / perimiter;
    cutoff2 = (kPi * r + s) / perimiter;
    cutoff3 = (kPi * r + 2.0f * s) / perimiter;
    engine::Transform* parent = GetTransform().Parent();
    glm::vec3 c = parent ? parent->Position() : glm::vec3(0.0f);
    glm::vec3 f = parent ? parent->Forward() : glm::vec3(0, 0, 1);
    // The end points lie one radius in from the belt's ends: 0.375 either side of the middle for L
    // = 1 and r = 0.125.
    backPos = c - f * (L / 2.0f - r);
    frontPos = c + f * (L / 2.0f - r);
}

void ExtrudedConveyor::PositionHandler() {
    engine::Transform& t = GetTransform();
    const float p = progress;
    const glm::quat none(1, 0, 0, 0);
    const glm::vec3 right(1, 0, 0);
    const glm::quat half179 = glm::angleAxis(glm::radians(179.0f), right);
    const glm::quat half180 = glm::angleAxis(glm::radians(180.0f), right);
    if (p < cutoff1) {
        t.SetLocalRotation(none);
        float k = cutoff1 > 0 ? std::clamp(p / cutoff1, 0.0f, 1.0f) : 0.0f;
        t.SetPosition(backPos + (frontPos - backPos) * k);
    } else if (p < cutoff2) {
        t.SetLocalRotation(Blend(none, half179, (p - cutoff1) / (cutoff2 - cutoff1)));
    } else if (p < cutoff3) {
        t.SetLocalRotation(half180);
        float k = std::clamp((p - cutoff2) / (cutoff3 - cutoff2), 0.0f, 1.0f);
        t.SetPosition(frontPos + (backPos - frontPos) * k);
    } else {
        t.SetLocalRotation(Blend(half180, none, (p - cutoff3) / (1.0f - cutoff3)));
    }
}

void ExtrudedConveyor::Start() { UpdateTransform(); }

void ExtrudedConveyor::Update() {
    if (dynamicMode) UpdateTransform();
    if (perimiter > 0.0f) progress = std::fmod(progress + DeltaTime(*this) * speed / perimiter, 1.0f);
    // fmod keeps the sign of its first argument, so a negative speed can leave -0.1 here, which
    // becomes 0.9.
    if (progress < 0.0f) progress += 1.0f;
    PositionHandler();
}

}  // namespace game
