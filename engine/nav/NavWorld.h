#pragma once

// The navigation world: one navigation mesh and the crowd of agents walking it.
//
// Agents are value ids (NavAgentId); every call takes an id and checks it, so a stale id
// is harmless. An agent is either enabled or disabled. An enabled agent is placed on the
// mesh at its position (snapped to the nearest walkable point) and takes a crowd slot; a
// disabled one takes none, stands still, forgets its destination and keeps its position,
// which Warp may change before it is enabled again. Agents may be added before the first
// Build; they are placed when a mesh exists. A new Build keeps every agent and re-places it.
//
// Walking: SetDestination plans a path; the crowd steers along it with local avoidance
// and separation. The crowd only slows near the end, so the world stops an agent itself
// once it is within its stopping distance (HasArrived). An agent that stands (arrived, or
// without a destination) rests where it stopped, outside the crowd's steering: walkers pass
// it by and nothing pushes it, and it still counts against maxAgents. SetStopped halts an
// agent where it is while it keeps its destination (and its place in the crowd).
//
// Update(dt) advances everything; read Position and Velocity after it. Errors (a stale
// id, a point far off the mesh, a full crowd, a failed build) make the call return false
// or a null id and leave a message naming what and where in LastError(); the world stays
// as it was.

#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/nav/NavAgentId.h"
#include "engine/nav/NavAgentSettings.h"
#include "engine/nav/NavBuildInput.h"
#include "engine/nav/NavMesh.h"

namespace engine {

/// Capacity and search ranges of a NavWorld.
struct NavWorldSettings {
    /// Most agents enabled at once (each takes a crowd slot).
    int maxAgents = 512;
    /// Largest agent radius accepted, world units.
    float maxAgentRadius = 1.0f;
    /// How far (half extents of a box, world units) a placement or a destination may lie
    /// from the mesh and still be snapped onto it.
    glm::vec3 searchHalfExtents{2.0f, 2.0f, 2.0f};
    /// Longer frames are simulated in steps of at most this many seconds.
    float maxStepSeconds = 0.05f;
};

/// Where an agent's path planning stands.
enum class NavAgentPathState {
    None,      ///< no destination
    Pending,   ///< planning; the agent already heads the right way
    Complete,  ///< the path reaches the destination
    Partial,   ///< the destination cannot be reached; the agent walks as close as it can
    Failed,    ///< no path at all from where the agent stands
};

class NavWorld {
public:
    /// Bad settings fall back to their defaults and say so in LastError().
    explicit NavWorld(const NavWorldSettings& settings = {});
    ~NavWorld();
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    /// Builds the mesh and re-places every enabled agent on it. On failure returns false,
    /// keeps the previous mesh and agents, and LastError() says what failed. On success an
    /// agent that no longer fits the mesh stays unplaced (IsPlaced false), named in LastError().
    bool Build(const NavBuildInput& input);
    /// The current mesh, or null before the first successful Build. Valid until the next Build.
    const NavMesh* Mesh() const;
    /// The message of the latest failure, what and where; kept until the next failure.
    const std::string& LastError() const;

    /// Adds an agent at `position` (world units). Returns a null id when the settings are
    /// bad. An enabled agent that cannot be placed yet is still added, unplaced.
    NavAgentId AddAgent(glm::vec3 position, const NavAgentSettings& settings = {}, bool enabled = true);
    /// Removes the agent; its id and every copy of it go stale. False for a stale id.
    bool RemoveAgent(NavAgentId id);
    /// True while the agent exists.
    bool IsValid(NavAgentId id) const;
    /// Number of existing agents, enabled or not.
    int AgentCount() const;

    /// Enables (places on the mesh at the agent's position) or disables (frees its crowd
    /// slot, clears its destination) the agent. False when the id is stale or the agent
    /// cannot be placed on an existing mesh (it then stays enabled and unplaced).
    bool SetEnabled(NavAgentId id, bool enabled);
    /// True when enabled, placed or not.
    bool IsEnabled(NavAgentId id) const;
    /// True when enabled and standing on the mesh in the crowd.
    bool IsPlaced(NavAgentId id) const;
    /// Moves the agent at once to `position` (snapped onto the mesh when enabled), with no
    /// velocity; an enabled agent keeps its destination and plans again from there.
    bool Warp(NavAgentId id, glm::vec3 position);

    /// Sends a placed agent to `destination` (snapped onto the mesh). Setting the same
    /// destination again changes nothing, so it may be called every frame. False when the
    /// agent is not placed or the point is too far off the mesh (the old destination stays).
    bool SetDestination(NavAgentId id, glm::vec3 destination);
    /// Forgets the destination; the agent stops where it is.
    bool ClearDestination(NavAgentId id);
    /// True while the agent has a destination (arrived or not).
    bool HasDestination(NavAgentId id) const;
    /// The destination snapped onto the mesh, world units; the agent's position when none.
    glm::vec3 Destination(NavAgentId id) const;
    /// Where the path planning stands.
    NavAgentPathState PathState(NavAgentId id) const;

    /// Halts the agent in place (true) or lets it walk on to its destination (false).
    bool SetStopped(NavAgentId id, bool stopped);
    /// The stopped flag.
    bool IsStopped(NavAgentId id) const;
    /// Top walking speed, units per second; zero or more.
    bool SetSpeed(NavAgentId id, float speed);
    float Speed(NavAgentId id) const;
    /// Arrival distance, world units; at least 0.01.
    bool SetStoppingDistance(NavAgentId id, float distance);

    /// Position on the mesh (or where it was left while unplaced), world units.
    glm::vec3 Position(NavAgentId id) const;
    /// Velocity, units per second; zero while unplaced.
    glm::vec3 Velocity(NavAgentId id) const;
    /// True once the agent came within its stopping distance of its destination (or of the
    /// closest point it can reach) and was stopped there; false again for a new destination.
    bool HasArrived(NavAgentId id) const;
    /// Distance left along the path, world units (straight-line while planning); 0 with no destination.
    float RemainingDistance(NavAgentId id) const;

    /// Advances every agent by `deltaSeconds` (ignored when not positive).
    void Update(float deltaSeconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace engine
