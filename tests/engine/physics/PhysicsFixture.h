#pragma once
// Test context for the physics suites: a bare scene with its physics world,
// helpers that build boxes, spheres and belts, a step counter, and a listener
// component that logs every trigger callback with the step it came in.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Scene.h"

namespace physics_test {

using engine::Collider;
using engine::GameObject;
using engine::Rigidbody;

enum class Motion { Static, Kinematic, Dynamic };

/// One trigger callback as a component saw it.
struct TriggerEntry {
    std::string phase;  // "enter", "stay", "exit"
    std::string self;   // the receiving object
    std::string other;  // the other collider's object
    std::uint64_t step;
    friend bool operator==(const TriggerEntry&, const TriggerEntry&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const TriggerEntry& e) {
    return out << e.phase << " " << e.self << "<-" << e.other << " @" << e.step;
}

struct TriggerLog {
    std::vector<TriggerEntry> entries;
    void Clear() { entries.clear(); }
    /// Entries of one phase received by `self` about `other` ("" matches any).
    int Count(const std::string& phase, const std::string& self = "", const std::string& other = "") const {
        int n = 0;
        for (const auto& e : entries)
            if (e.phase == phase && (self.empty() || e.self == self) && (other.empty() || e.other == other)) ++n;
        return n;
    }
    std::vector<std::string> Phases(const std::string& self, const std::string& other) const {
        std::vector<std::string> out;
        for (const auto& e : entries)
            if (e.self == self && e.other == other) out.push_back(e.phase);
        return out;
    }
};

/// Logs the trigger callbacks of its object; optional reactions run inside them.
class Listener : public engine::Component {
public:
    explicit Listener(TriggerLog& log) : log(&log) {}
    std::function<void(Collider&)> onEnter, onStay, onExit;
    void OnTriggerEnter(Collider& other) override {
        Add("enter", other);
        if (onEnter) onEnter(other);
    }
    void OnTriggerStay(Collider& other) override {
        Add("stay", other);
        if (onStay) onStay(other);
    }
    void OnTriggerExit(Collider& other) override {
        Add("exit", other);
        if (onExit) onExit(other);
    }

private:
    void Add(const char* phase, Collider& other) {
        log->entries.push_back({phase, GetObject().Name(), other.GetObject().Name(), GetScene().FixedStepCount()});
    }
    TriggerLog* log;
};

/// Runs a function in every FixedUpdate (game code that moves bodies does it there).
class FixedDriver : public engine::Component {
public:
    std::function<void()> fixed;
    void FixedUpdate() override {
        if (fixed) fixed();
    }
};

class PhysicsScene : public ::testing::Test {
protected:
    /// One frame of exactly one physics step.
    static constexpr double kStep = 0.02;

    engine::Scene scene;
    engine::PhysicsWorld& world = scene.System<engine::PhysicsWorld>();
    TriggerLog log;

    void Step(int steps = 1) {
        for (int i = 0; i < steps; ++i) scene.Frame(kStep);
    }
    std::uint64_t StepNumber() const { return scene.FixedStepCount(); }

    Rigidbody& AddBody(GameObject& o, Motion motion, float mass = 1.0f) {
        auto& rb = o.AddComponent<Rigidbody>();
        rb.isKinematic = motion == Motion::Kinematic;
        rb.mass = mass;
        return rb;
    }
    GameObject& Box(const std::string& name, glm::vec3 position, glm::vec3 size, Motion motion,
                    bool trigger = false) {
        GameObject& o = scene.CreateObject(name);
        o.GetTransform().SetPosition(position);
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        if (motion != Motion::Static) AddBody(o, motion);
        return o;
    }
    GameObject& Sphere(const std::string& name, glm::vec3 position, float radius, Motion motion,
                       bool trigger = false) {
        GameObject& o = scene.CreateObject(name);
        o.GetTransform().SetPosition(position);
        auto& sphere = o.AddComponent<engine::SphereCollider>();
        sphere.radius = radius;
        sphere.isTrigger = trigger;
        if (motion != Motion::Static) AddBody(o, motion);
        return o;
    }
    Listener& Listen(GameObject& o) { return o.AddComponent<Listener>(log); }
};

/// A flat ring (annulus) in the local XZ plane at height 0, facing up, as a curved belt's mesh.
inline void RingMesh(float inner, float outer, int segments, std::vector<glm::vec3>& vertices,
                     std::vector<std::uint32_t>& indices) {
    vertices.clear();
    indices.clear();
    for (int i = 0; i < segments; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(segments);
        vertices.push_back({inner * std::cos(a), 0.0f, inner * std::sin(a)});
        vertices.push_back({outer * std::cos(a), 0.0f, outer * std::sin(a)});
    }
    auto n = static_cast<std::uint32_t>(segments);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t a = 2 * i, b = 2 * i + 1, c = 2 * ((i + 1) % n), d = 2 * ((i + 1) % n) + 1;
        // Counter-clockwise seen from above.
        indices.insert(indices.end(), {a, c, b, b, c, d});
    }
}

}  // namespace physics_test
