#pragma once
// Scene side of navigation: floors and obstacles that a scene's navigation
// mesh is built from, agents that walk it, and the per-scene system that
// owns the mesh and moves the agents before the frame's Update.
//
// The mesh is built once when the scene first runs a frame (after loading),
// from every NavSurface (walkable top of a box) and NavObstacle (footprint cut
// out) active at that time; call NavSystem::Rebuild after changing them.

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/nav/NavWorld.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneSystem.h"

namespace engine {

/// Walkable floor: the top face of a box centred on the object (world axes).
class NavSurface : public Component {
public:
    /// Full extents of the floor box, world units; its top is walkable.
    glm::vec3 size{10.0f, 0.1f, 10.0f};
    /// Centre of the box relative to the object.
    glm::vec3 center{0.0f};
};

/// Something nobody walks through or on (counters, tables, walls).
class NavObstacle : public Component {
public:
    /// "box" or "cylinder".
    std::string shape = "box";
    /// Box extents (local axes, turned with the object's yaw); for a cylinder, x is the diameter, y the height.
    glm::vec3 size{1.0f};
    glm::vec3 center{0.0f};
};

/// An agent walking the scene's navigation mesh. Switched off (component
/// disabled) it leaves the crowd and stands still; switched on it is placed on
/// the mesh where its object stands.
class NavMeshAgent : public Component {
public:
    /// Top walking speed, units per second.
    float speed = 3.5f;
    float radius = 0.35f;
    float height = 2.0f;
    float acceleration = 40.0f;
    /// Arrival distance, world units.
    float stoppingDistance = 0.15f;
    /// Turn the object to face where it walks.
    bool updateRotation = true;

    /// Walks to a world point (snapped onto the mesh). False when it cannot.
    bool SetDestination(const glm::vec3& point);
    /// Halts where it stands but keeps the destination (true), or walks on.
    void SetStopped(bool stopped);
    bool IsStopped() const;
    void SetSpeed(float unitsPerSecond);
    /// Moves the agent and its object to a point at once.
    bool Warp(const glm::vec3& point);
    bool HasArrived() const;
    float RemainingDistance() const;
    glm::vec3 Velocity() const;
    bool IsOnMesh() const;
    NavAgentId AgentId() const { return agent; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class NavSystem;
    NavAgentId agent;
    glm::vec3 lastWritten{0.0f};
    bool written = false;
    // The agent's position when last written to the object: an agent standing still
    // (most customers, in their queues) is not written again.
    glm::vec3 lastAgentPosition{0.0f};
};

class NavSystem : public SceneSystem {
public:
    explicit NavSystem(Scene& scene);
    /// The mesh and agents.
    NavWorld& World() { return world; }
    /// Builds the mesh from the scene's active surfaces and obstacles now.
    /// False with LastError() when it fails (no floor, bad sizes).
    bool Rebuild();
    /// True once a mesh was built.
    bool HasMesh() const { return world.Mesh() != nullptr; }
    const std::string& LastError() const { return world.LastError(); }

    void BeforeUpdate(double deltaTime) override;

private:
    friend class NavMeshAgent;
    void Enlist(NavMeshAgent& agent);
    void Dismiss(NavMeshAgent& agent);
    NavWorld world;
    bool built = false;
    // Enabled agents on active objects, kept by their enable and disable hooks:
    // searching the scene for them every frame cost more than moving them.
    std::vector<NavMeshAgent*> agents;
};

void RegisterNavComponents();

}  // namespace engine
