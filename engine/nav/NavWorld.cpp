/*
 * Moves agents over one navigation mesh with Detour's crowd, keeping a slot per agent that
 * outlives both mesh and crowd. Build makes the mesh and the crowd and places the enabled agents;
 * SetDestination snaps a goal onto the mesh and ApplyMove hands it to the crowd; Update steps the
 * crowd, after which AfterStep copies path results and arrivals back into the slots. A placed
 * agent is either in the crowd, walking or halted on its way, or resting outside it, and both
 * kinds count towards maxAgents. Agents can be added before the first Build, but destinations need
 * a placed agent. Reasons for failures are left in LastError.
 */
#include "engine/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include <glm/geometric.hpp>

namespace engine {
namespace {

/// An arrived agent pushed this much past its stopping distance walks back.
constexpr float ResumeMargin = 0.3f;
/// Corners looked ahead when measuring the distance left.
constexpr int RemainingCorners = 32;
// An agent seldom ends a step exactly on its goal, so a stopping distance of zero might never
// count as an arrival.
constexpr float MinStoppingDistance = 0.01f;
/// Same-destination test (squared world units): repeated requests must not replan.
constexpr float SameDestinationSquared = 1e-8f;

// No separation: it pushes the outer agents of a group away from goals they are
// slowing down for, and they hover short of them for ever. Avoidance and the crowd's
// overlap resolution keep bodies apart.
constexpr unsigned char WalkingFlags =
    DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_OBSTACLE_AVOIDANCE;
/// The last stretch to the goal is walked without avoidance: avoidance keeps a radius
/// from the mesh edge, which the mesh already keeps from walls, so a goal on the edge
/// (one snapped out of an obstacle, the end of a partial path) would never be reached.
constexpr unsigned char FinalApproachFlags = DT_CROWD_OPTIMIZE_VIS;
/// A halted agent keeps its path but neither dodges nor tidies its path, so it stays put
/// unless bumped.
constexpr unsigned char HaltedFlags = 0;

// A crowd from dtAllocCrowd has to go back through dtFreeCrowd, not delete.
struct CrowdDeleter {
    void operator()(dtCrowd* crowd) const { dtFreeCrowd(crowd); }
};

std::string Format(glm::vec3 value) {
    std::ostringstream out;
    out << '(' << value.x << ", " << value.y << ", " << value.z << ')';
    return out.str();
}

std::string Format(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

glm::vec3 ToVec(const float* value) { return {value[0], value[1], value[2]}; }

// Ignores height (y); WithinStoppingDistance checks that separately.
float HorizontalDistance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool IsFinite(glm::vec3 value) {
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

// State of one agent, kept here so that it survives a rebuild of the mesh and crowd. `enabled` is
// what the caller asked for, while being placed (`crowdIndex` or `resting`) is whether the agent
// really stands on the mesh; an enabled agent is unplaced when there is no mesh, no polygon near
// it or no room.
struct Slot {
    // Raised when the agent is removed, so that ids handed out for an earlier user of the slot no
    // longer match.
    std::uint32_t generation = 1;
    bool used = false;
    NavAgentSettings settings;
    bool enabled = false;
    // Independent of the destination: it survives new destinations, arrival, disabling and
    // rebuilds until SetStopped changes it.
    bool stopped = false;
    bool hasDestination = false;
    bool arrived = false;
    /// The destination as asked for, and snapped onto the mesh.
    glm::vec3 requested{0.0f};
    glm::vec3 destination{0.0f};
    dtPolyRef destinationPolygon = 0;
    /// Where the agent stood when it arrived (the path's end when the goal is unreachable).
    glm::vec3 arrivalPoint{0.0f};
    NavAgentPathState pathState = NavAgentPathState::None;
    /// Crowd slot while placed and walking (or halted on the way), -1 otherwise.
    int crowdIndex = -1;
    /// Placed on the mesh and standing (arrived, or no destination) outside the crowd:
    /// the crowd steers only agents on their way, and most customers stand in queues.
    bool resting = false;
    /// The crowd holds a move request for the current destination.
    bool crowdHasTarget = false;
    /// Within reach of the goal: walking straight at it.
    bool finalApproach = false;
    /// Kept while unplaced.
    glm::vec3 position{0.0f};
};

}  // namespace

struct NavWorld::Impl {
    NavWorldSettings settings;
    std::unique_ptr<NavMesh> mesh;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    // AddAgent may grow this vector and move its elements, so a Slot pointer or reference must not
    // be held across that call.
    std::vector<Slot> slots;
    // Indices of removed agents' slots; the last one freed is reused first.
    std::vector<std::uint32_t> freeSlots;
    /// Every polygon carries the walk flag, so the default filter accepts them all.
    dtQueryFilter filter;
    // Agents added and not yet removed, enabled or not.
    int agentCount = 0;
    /// Agents placed on the mesh, in the crowd or resting; at most settings.maxAgents.
    int placedCount = 0;
    // Holds the latest failure; successful calls do not clear it, so read it only after a call has
    // reported one or right after Build.
    std::string lastError;

    // Returns false so that a caller can record the reason and leave in one statement.
    bool Fail(std::string message) {
        lastError = std::move(message);
        return false;
    }

    // Ids count slots from 1, so index 0 is no agent. The generation check rejects ids of removed
    // agents: the first agent of slot 0 is (1, 1), removal raises the slot to generation 2, and
    // the next agent there is (1, 2), so (1, 1) finds nothing.
    Slot* Find(NavAgentId id) {
        if (id.index1 == 0 || id.index1 > slots.size()) return nullptr;
        Slot& slot = slots[id.index1 - 1];
        return slot.used && slot.generation == id.generation ? &slot : nullptr;
    }
    const Slot* Find(NavAgentId id) const { return const_cast<Impl*>(this)->Find(id); }

    /// Finds the agent or records why not.
    Slot* Require(NavAgentId id, const char* operation) {
        Slot* slot = Find(id);
        if (!slot)
            lastError = std::string("navigation ") + operation + ": agent #" + std::to_string(id.index1) +
                        " (generation " + std::to_string(id.generation) + ") does not exist";
        return slot;
    }

    // Works out the number from the slot's address, so it must be given an element of `slots`, not
    // a copy.
    std::string Name(const Slot& slot) const {
        return "navigation agent #" + std::to_string(&slot - slots.data() + 1);
    }

    // Null for an agent that is resting or unplaced. The crowd owns the result.
    const dtCrowdAgent* Agent(const Slot& slot) const {
        return slot.crowdIndex >= 0 ? crowd->getAgent(slot.crowdIndex) : nullptr;
    }

    // While an agent is in the crowd, slot.position is out of date and the crowd's position
    // counts; LeaveCrowd writes it back.
    glm::vec3 PositionOf(const Slot& slot) const {
        const dtCrowdAgent* agent = Agent(slot);
        return agent ? ToVec(agent->npos) : slot.position;
    }

    /// Nearest mesh polygon within the search box; 0 when none (or no mesh).
    dtPolyRef Snap(glm::vec3 point, glm::vec3& snapped) const {
        if (!mesh) return 0;
        const float center[3] = {point.x, point.y, point.z};
        const float extents[3] = {settings.searchHalfExtents.x, settings.searchHalfExtents.y,
                                  settings.searchHalfExtents.z};
        float nearest[3] = {point.x, point.y, point.z};
        dtPolyRef polygon = 0;
        // Detour reports success with polygon 0 when the box holds no polygon, so callers test the
        // returned polygon and use `snapped` only when it is not 0.
        if (dtStatusFailed(mesh->DetourQuery()->findNearestPoly(center, extents, &filter, &polygon, nearest)))
            return 0;
        snapped = ToVec(nearest);
        return polygon;
    }

    // Derives the crowd's parameters wholly from the slot. Whoever changes speed, stopped,
    // arrived, hasDestination or finalApproach for an agent in the crowd has to send the result to
    // updateAgentParameters, or the crowd goes on with the old values.
    dtCrowdAgentParams Params(const Slot& slot) const {
        dtCrowdAgentParams params{};
        params.radius = slot.settings.radius;
        params.height = slot.settings.height;
        params.maxAcceleration = slot.settings.acceleration;
        // Halting keeps the crowd's path (the distance left stays known and walking on needs
        // no new plan) and takes away the speed. Dropping the move target instead would
        // cut the crowd's path down to the polygon underfoot.
        const bool walking = slot.hasDestination && !slot.stopped && !slot.arrived;
        params.maxSpeed = walking ? slot.settings.speed : 0.0f;
        // Both ranges grow with the body: a radius of 0.3 looks 3.6 units around for neighbours
        // and walls, and 9 units along the path for shortcuts.
        params.collisionQueryRange = slot.settings.radius * 12.0f;
        params.pathOptimizationRange = slot.settings.radius * 30.0f;
        params.separationWeight = 0.0f;
        params.updateFlags = !walking ? HaltedFlags : slot.finalApproach ? FinalApproachFlags : WalkingFlags;
        // Selects the avoidance set that InitCrowd tunes; the two indices must agree.
        params.obstacleAvoidanceType = 0;
        // The crowd's filter 0 is left at its defaults, like the filter Snap uses, so a polygon
        // that Snap returns is one the crowd can plan to.
        params.queryFilterType = 0;
        params.userData = nullptr;
        return params;
    }

    // At most one of the two holds at a time; EnterCrowd and LeaveCrowd swap them, and placedCount
    // covers both.
    static bool Placed(const Slot& slot) { return slot.crowdIndex >= 0 || slot.resting; }
    /// Standing agents rest outside the crowd; a halted one keeps its path in it.
    static bool Standing(const Slot& slot) { return !slot.hasDestination || slot.arrived; }

    /// A resting agent joins the crowd where it stands. False when the crowd refuses it.
    bool EnterCrowd(Slot& slot) {
        const float position[3] = {slot.position.x, slot.position.y, slot.position.z};
        const dtCrowdAgentParams params = Params(slot);
        const int index = crowd->addAgent(position, &params);
        if (index < 0) return Fail(Name(slot) + ": the crowd is full (" + std::to_string(settings.maxAgents) + " enabled agents)");
        // addAgent hands out an index even when it finds no polygon under the agent, and marks the
        // agent invalid. It is taken out again so that it does not occupy a crowd slot; the slot
        // here stays resting.
        if (crowd->getAgent(index)->state == DT_CROWDAGENT_STATE_INVALID) {
            crowd->removeAgent(index);
            return Fail(Name(slot) + ": the crowd could not place it at " + Format(slot.position));
        }
        slot.crowdIndex = index;
        slot.resting = false;
        // A new crowd agent has no target yet; clearing this makes ApplyMove send the request.
        slot.crowdHasTarget = false;
        slot.finalApproach = false;
        return true;
    }

    /// An agent in the crowd stands still from now on, outside it.
    void LeaveCrowd(Slot& slot) {
        // Read before the removal, after which the crowd may give the index to another agent.
        slot.position = ToVec(crowd->getAgent(slot.crowdIndex)->npos);
        crowd->removeAgent(slot.crowdIndex);
        slot.crowdIndex = -1;
        slot.resting = true;
        slot.crowdHasTarget = false;
        slot.finalApproach = false;
    }

    /// Hands the agent's wish (walk to the destination, or stand) to the crowd.
    void ApplyMove(Slot& slot) {
        if (!Placed(slot)) return;
        if (Standing(slot)) {
            if (slot.crowdIndex >= 0) LeaveCrowd(slot);
            return;
        }
        // A refusal shows as a Failed path state and in lastError, not in a return value. The
        // agent keeps its destination and goes on resting, so a later ApplyMove tries again.
        if (slot.resting && !EnterCrowd(slot)) {
            slot.pathState = NavAgentPathState::Failed;
            return;
        }
        const dtCrowdAgentParams params = Params(slot);
        crowd->updateAgentParameters(slot.crowdIndex, &params);
        if (!slot.hasDestination) {
            if (slot.crowdHasTarget) crowd->resetMoveTarget(slot.crowdIndex);
            slot.crowdHasTarget = false;
        } else if (!slot.crowdHasTarget) {
            const float target[3] = {slot.destination.x, slot.destination.y, slot.destination.z};
            // This only queues the request. The path is planned during later crowd updates, and
            // AfterStep replaces Pending with the outcome.
            slot.crowdHasTarget = crowd->requestMoveTarget(slot.crowdIndex, slot.destinationPolygon, target);
            if (!slot.crowdHasTarget)
                slot.pathState = NavAgentPathState::Failed;
            else if (!slot.arrived)
                slot.pathState = NavAgentPathState::Pending;
        }
    }

    // Distance is measured on the ground, with up to half the agent's height allowed vertically.
    // For a height of 1.8 that is 0.9, so a goal on a floor 3 units overhead does not count as
    // reached.
    bool WithinStoppingDistance(const Slot& slot, glm::vec3 position, glm::vec3 goal) const {
        return HorizontalDistance(position, goal) <= slot.settings.stoppingDistance &&
               std::abs(position.y - goal.y) <= slot.settings.height * 0.5f;
    }

    // `arrived` is set before ApplyMove, which reads it through Standing and takes the agent out
    // of the crowd. The path state is left to the caller, so an agent that reached the end of a
    // partial path still reports Partial.
    void Arrive(Slot& slot, glm::vec3 at) {
        slot.arrived = true;
        slot.arrivalPoint = at;
        ApplyMove(slot);
    }

    /// Places an enabled agent on the mesh at its stored position: resting, then into
    /// the crowd when it has somewhere to walk.
    bool Place(Slot& slot) {
        // Having no mesh is not a failure: the agent waits, and Build places it.
        if (!mesh || Placed(slot)) return true;
        glm::vec3 snapped;
        if (Snap(slot.position, snapped) == 0)
            return Fail(Name(slot) + ": position " + Format(slot.position) +
                        " is not within the search range " + Format(settings.searchHalfExtents) +
                        " of the navigation mesh");
        // Resting agents count as well, so the crowd, which is set up for maxAgents, has room when
        // they all start walking.
        if (placedCount >= settings.maxAgents)
            return Fail(Name(slot) + ": the crowd is full (" + std::to_string(settings.maxAgents) +
                        " enabled agents)");
        slot.position = snapped;
        slot.resting = true;
        ++placedCount;
        if (slot.hasDestination) {
            // Polygon ids do not survive a rebuild; snap the destination again.
            glm::vec3 destination;
            // Starts from the point as requested, not from the old snapped one, so repeated
            // rebuilds do not make the goal drift.
            const dtPolyRef polygon = Snap(slot.requested, destination);
            if (polygon == 0) {
                // The new mesh has nothing near the goal, so the destination is dropped, yet the
                // agent is still placed and the call succeeds.
                slot.hasDestination = false;
                slot.pathState = NavAgentPathState::None;
            } else {
                slot.destination = destination;
                slot.destinationPolygon = polygon;
            }
            // The agent or the mesh has changed, so an earlier arrival no longer counts; the test
            // below decides afresh.
            slot.arrived = false;
            if (slot.hasDestination && WithinStoppingDistance(slot, snapped, slot.destination)) {
                slot.pathState = NavAgentPathState::Complete;
                Arrive(slot, slot.destination);
                return true;
            }
        }
        ApplyMove(slot);
        return true;
    }

    // Needs the crowd the agent was placed in, because LeaveCrowd reads the last position from it.
    // The destination is kept, so a following Place can resume the walk.
    void Unplace(Slot& slot) {
        if (!Placed(slot)) return;
        --placedCount;
        if (slot.crowdIndex >= 0) LeaveCrowd(slot);
        // LeaveCrowd marks the agent as resting; clearing that makes it unplaced.
        slot.resting = false;
    }

    // Takes the crowd and mesh as arguments because Build calls it before either is installed in
    // the world.
    bool InitCrowd(dtCrowd& target, const NavMesh& navMesh) {
        if (!target.init(settings.maxAgents, settings.maxAgentRadius, navMesh.DetourMesh()))
            return Fail("navigation build: could not set up a crowd of " + std::to_string(settings.maxAgents) +
                        " agents");
        // Adaptive sampling, 7 directions x 2 rings x 2 levels: smooth dodging at a cost
        // that 300 agents afford.
        dtObstacleAvoidanceParams avoidance = *target.getObstacleAvoidanceParams(0);
        // Starts from a copy of the crowd's own set 0, so the values not named here keep Detour's
        // defaults.
        avoidance.velBias = 0.5f;
        avoidance.adaptiveDivs = 7;
        avoidance.adaptiveRings = 2;
        avoidance.adaptiveDepth = 2;
        target.setObstacleAvoidanceParams(0, &avoidance);
        return true;
    }

    /// After a crowd step: follow path planning, stop arrivals, send pushed agents back.
    void AfterStep() {
        for (Slot& slot : slots) {
            // Resting agents have no crowd index and are skipped, so the cost of the work below
            // follows the number of agents under way.
            if (!slot.used || slot.crowdIndex < 0 || !slot.hasDestination) continue;
            const dtCrowdAgent* agent = crowd->getAgent(slot.crowdIndex);
            const glm::vec3 position = ToVec(agent->npos);
            if (slot.arrived) {
                if (!slot.stopped &&
                    HorizontalDistance(position, slot.arrivalPoint) > slot.settings.stoppingDistance + ResumeMargin) {
                    slot.arrived = false;
                    ApplyMove(slot);
                }
                continue;
            }
            // In the other target states planning is still going on, and the path state stays as
            // it was.
            if (agent->targetState == DT_CROWDAGENT_TARGET_FAILED) {
                slot.pathState = NavAgentPathState::Failed;
            } else if (agent->targetState == DT_CROWDAGENT_TARGET_VALID) {
                slot.pathState = agent->partial ? NavAgentPathState::Partial : NavAgentPathState::Complete;
                // The corridor's end is the destination, or the reachable point closest to it.
                const glm::vec3 goal = ToVec(agent->corridor.getTarget());
                // A halted agent still learns how its path came out, but neither arrives nor
                // changes its approach here until it walks again.
                if (slot.stopped) continue;
                // Tested against the corridor's end, not slot.destination, so an agent with a
                // partial path arrives at the closest point it can reach.
                if (WithinStoppingDistance(slot, position, goal)) {
                    Arrive(slot, goal);
                    continue;
                }
                // With a radius of 0.3 and a stopping distance of 0.1 the final approach begins
                // within 0.7 units of the goal.
                const bool near = HorizontalDistance(position, goal) <
                                  2.0f * slot.settings.radius + slot.settings.stoppingDistance;
                // The crowd is told only when the answer flips, not on each step. The field is set
                // first because Params chooses the flags from it.
                if (near != slot.finalApproach) {
                    slot.finalApproach = near;
                    const dtCrowdAgentParams params = Params(slot);
                    crowd->updateAgentParameters(slot.crowdIndex, &params);
                }
            }
        }
    }
};

NavWorld::NavWorld(const NavWorldSettings& settings) : impl(std::make_unique<Impl>()) {
    impl->settings = settings;
    // Bad settings fall back to the defaults, with a word in LastError().
    const NavWorldSettings defaults;
    // Each correction overwrites the last message, so with several bad settings LastError names
    // only the last one corrected.
    if (impl->settings.maxAgents < 1) {
        impl->Fail("navigation world settings: maxAgents " + std::to_string(settings.maxAgents) +
                   " must be at least 1; using " + std::to_string(defaults.maxAgents));
        impl->settings.maxAgents = defaults.maxAgents;
    }
    // Written as !(x > 0) because comparisons with NaN are false: this form rejects NaN along with
    // zero and negative values, and isfinite rejects infinity.
    if (!(impl->settings.maxAgentRadius > 0.0f) || !std::isfinite(impl->settings.maxAgentRadius)) {
        impl->Fail("navigation world settings: maxAgentRadius " + Format(settings.maxAgentRadius) +
                   " must be positive; using " + Format(defaults.maxAgentRadius));
        impl->settings.maxAgentRadius = defaults.maxAgentRadius;
    }
    if (!(impl->settings.maxStepSeconds > 0.0f) || !std::isfinite(impl->settings.maxStepSeconds)) {
        impl->Fail("navigation world settings: maxStepSeconds " + Format(settings.maxStepSeconds) +
                   " must be positive; using " + Format(defaults.maxStepSeconds));
        impl->settings.maxStepSeconds = defaults.maxStepSeconds;
    }
    if (!IsFinite(impl->settings.searchHalfExtents) || !(impl->settings.searchHalfExtents.x > 0.0f) ||
        !(impl->settings.searchHalfExtents.y > 0.0f) || !(impl->settings.searchHalfExtents.z > 0.0f)) {
        impl->Fail("navigation world settings: searchHalfExtents " + Format(settings.searchHalfExtents) +
                   " must be positive; using " + Format(defaults.searchHalfExtents));
        impl->settings.searchHalfExtents = defaults.searchHalfExtents;
    }
}

NavWorld::~NavWorld() {
    // The crowd points into the mesh.
    impl->crowd.reset();
}

// Makes the new mesh and crowd in locals first, so a failed build leaves the old mesh, the crowd
// and the agents as they were. It then unplaces the agents from the old crowd, swaps, and places
// the enabled ones again. Agents that do not fit on the new mesh do not fail the build: it returns
// true and describes them in LastError.
bool NavWorld::Build(const NavBuildInput& input) {
    NavMeshBuildResult built = NavMesh::Build(input);
    if (!built.mesh) return impl->Fail(built.error);
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd(dtAllocCrowd());
    if (!crowd) return impl->Fail("navigation build: out of memory allocating the crowd");
    if (!impl->InitCrowd(*crowd, *built.mesh)) return false;

    // Has to happen while the old crowd is installed, since Unplace saves the positions of walking
    // agents from it.
    for (Slot& slot : impl->slots) {
        if (slot.used) impl->Unplace(slot);
    }
    // The crowd goes first: the old one points into the old mesh, which must outlive it.
    impl->crowd = std::move(crowd);
    impl->mesh = std::move(built.mesh);

    std::string unplaced;
    int unplacedCount = 0;
    for (Slot& slot : impl->slots) {
        if (!slot.used || !slot.enabled) continue;
        if (!impl->Place(slot)) {
            // Only the first four reasons are kept, while the count covers all: with six failures
            // the message says 6 and describes four.
            if (unplacedCount++ < 4) unplaced += (unplaced.empty() ? "" : "; ") + impl->lastError;
        }
    }
    if (unplacedCount > 0)
        impl->lastError = "navigation build: " + std::to_string(unplacedCount) +
                          " enabled agents could not be placed on the new mesh: " + unplaced;
    return true;
}

const NavMesh* NavWorld::Mesh() const { return impl->mesh.get(); }
const std::string& NavWorld::LastError() const { return impl->lastError; }

NavAgentId NavWorld::AddAgent(glm::vec3 position, const NavAgentSettings& settings, bool enabled) {
    const auto bad = [&](const char* field, float value, const std::string& rule) {
        impl->Fail(std::string("navigation agent settings: ") + field + " is " + Format(value) + ", it must be " +
                   rule);
        return NavAgentId{};
    };
    // The upper bound also rejects infinity, because the constructor made maxAgentRadius finite.
    if (!(settings.radius > 0.0f && settings.radius <= impl->settings.maxAgentRadius))
        return bad("radius", settings.radius,
                   "positive and at most the world's maxAgentRadius " + Format(impl->settings.maxAgentRadius));
    if (!(settings.height > 0.0f) || !std::isfinite(settings.height)) return bad("height", settings.height, "positive");
    if (!(settings.speed >= 0.0f) || !std::isfinite(settings.speed)) return bad("speed", settings.speed, "zero or more");
    if (!(settings.acceleration > 0.0f) || !std::isfinite(settings.acceleration))
        return bad("acceleration", settings.acceleration, "positive");
    if (!(settings.stoppingDistance >= MinStoppingDistance) || !std::isfinite(settings.stoppingDistance))
        return bad("stoppingDistance", settings.stoppingDistance, "at least " + Format(MinStoppingDistance));
    if (!IsFinite(position)) {
        impl->Fail("navigation agent: start position " + Format(position) + " is not finite");
        return NavAgentId{};
    }

    std::uint32_t index;
    if (!impl->freeSlots.empty()) {
        index = impl->freeSlots.back();
        impl->freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(impl->slots.size());
        impl->slots.emplace_back();
    }
    // Taken only after emplace_back, which may move the slots.
    Slot& slot = impl->slots[index];
    // Everything is reset for the new agent except the generation, without which ids of the slot's
    // former agents would match again.
    const std::uint32_t generation = slot.generation;
    slot = Slot{};
    slot.generation = generation;
    slot.used = true;
    slot.settings = settings;
    slot.position = position;
    slot.enabled = enabled;
    ++impl->agentCount;
    // A failed placement does not undo the add: the caller gets a valid id, the reason is in
    // LastError, and the agent stays enabled but unplaced, to be tried again by the next Build.
    if (enabled) impl->Place(slot);
    return NavAgentId{index + 1, generation};
}

bool NavWorld::RemoveAgent(NavAgentId id) {
    Slot* slot = impl->Require(id, "RemoveAgent");
    if (!slot) return false;
    // Done while the slot is still intact, so that the crowd index is given back and placedCount
    // stays right.
    impl->Unplace(*slot);
    slot->used = false;
    ++slot->generation;
    impl->freeSlots.push_back(id.index1 - 1);
    --impl->agentCount;
    return true;
}

bool NavWorld::IsValid(NavAgentId id) const { return impl->Find(id) != nullptr; }
int NavWorld::AgentCount() const { return impl->agentCount; }

// Disabling takes the agent off the mesh where it stands and forgets its destination, but keeps
// its position, settings and stopped flag. Enabling returns false when the agent cannot be placed,
// and it then stays enabled but unplaced; without a mesh it succeeds and the placing waits for
// Build.
bool NavWorld::SetEnabled(NavAgentId id, bool enabled) {
    Slot* slot = impl->Require(id, "SetEnabled");
    if (!slot) return false;
    if (!enabled) {
        impl->Unplace(*slot);
        slot->enabled = false;
        slot->hasDestination = false;
        slot->arrived = false;
        slot->pathState = NavAgentPathState::None;
        return true;
    }
    slot->enabled = true;
    return impl->Place(*slot);
}

bool NavWorld::IsEnabled(NavAgentId id) const {
    const Slot* slot = impl->Find(id);
    return slot && slot->enabled;
}

bool NavWorld::IsPlaced(NavAgentId id) const {
    const Slot* slot = impl->Find(id);
    return slot && Impl::Placed(*slot);
}

// Moves the agent at once and keeps its destination: Place snaps that again and has a path planned
// from the new spot.
bool NavWorld::Warp(NavAgentId id, glm::vec3 position) {
    Slot* slot = impl->Require(id, "Warp");
    if (!slot) return false;
    if (!IsFinite(position)) return impl->Fail(impl->Name(*slot) + ": warp position " + Format(position) + " is not finite");
    // Stored as given; Place snaps it once the agent is enabled and a mesh exists.
    if (!slot->enabled || !impl->mesh) {
        slot->position = position;
        return true;
    }
    glm::vec3 snapped;
    // Checked before Unplace, so a point off the mesh leaves the agent where it is, still walking.
    if (impl->Snap(position, snapped) == 0)
        return impl->Fail(impl->Name(*slot) + ": warp position " + Format(position) +
                          " is not within the search range " + Format(impl->settings.searchHalfExtents) +
                          " of the navigation mesh");
    impl->Unplace(*slot);
    // Must follow Unplace, which overwrites slot->position with the crowd's position for an agent
    // under way.
    slot->position = snapped;
    return impl->Place(*slot);
}

// The slot is written only once the goal has been snapped, so a rejected destination leaves the
// current walk as it was. True means the destination was accepted, not that a path exists;
// PathState tells that later.
bool NavWorld::SetDestination(NavAgentId id, glm::vec3 destination) {
    Slot* slot = impl->Require(id, "SetDestination");
    if (!slot) return false;
    if (!Impl::Placed(*slot))
        return impl->Fail(impl->Name(*slot) + ": SetDestination needs an enabled agent placed on a mesh");
    if (slot->hasDestination) {
        // Compared with the point last requested, not the snapped one, so a goal off the mesh is
        // recognised when repeated. The limit is 0.0001 units: a shift of 0.00005 is ignored, one
        // of 0.001 replans. A NaN fails this comparison and is caught by the check below.
        const glm::vec3 change = destination - slot->requested;
        if (glm::dot(change, change) < SameDestinationSquared) return true;
    }
    if (!IsFinite(destination))
        return impl->Fail(impl->Name(*slot) + ": destination " + Format(destination) + " is not finite");
    glm::vec3 snapped;
    const dtPolyRef polygon = impl->Snap(destination, snapped);
    if (polygon == 0)
        return impl->Fail(impl->Name(*slot) + ": destination " + Format(destination) +
                          " is not within the search range " + Format(impl->settings.searchHalfExtents) +
                          " of the navigation mesh");
    slot->requested = destination;
    slot->destination = snapped;
    slot->destinationPolygon = polygon;
    slot->hasDestination = true;
    slot->arrived = false;
    // Makes ApplyMove request the new goal even when the agent is already in the crowd with a path
    // to the old one.
    slot->crowdHasTarget = false;
    slot->finalApproach = false;
    // Already close enough: it counts as arrived at once, with no path planned and no crowd step
    // needed.
    if (impl->WithinStoppingDistance(*slot, impl->PositionOf(*slot), snapped)) {
        slot->pathState = NavAgentPathState::Complete;
        impl->Arrive(*slot, snapped);
        return true;
    }
    impl->ApplyMove(*slot);
    return true;
}

// The agent stops where it is and rests outside the crowd.
bool NavWorld::ClearDestination(NavAgentId id) {
    Slot* slot = impl->Require(id, "ClearDestination");
    if (!slot) return false;
    slot->hasDestination = false;
    slot->arrived = false;
    slot->pathState = NavAgentPathState::None;
    impl->ApplyMove(*slot);
    return true;
}

bool NavWorld::HasDestination(NavAgentId id) const {
    const Slot* slot = impl->Find(id);
    return slot && slot->hasDestination;
}

// The snapped point, which may differ from the one requested; without a destination, the agent's
// own position.
glm::vec3 NavWorld::Destination(NavAgentId id) const {
    const Slot* slot = impl->Find(id);
    if (!slot) return glm::vec3(0.0f);
    return slot->hasDestination ? slot->destination : impl->PositionOf(*slot);
}

NavAgentPathState NavWorld::PathState(NavAgentId id) const {
    const Slot* slot = impl->Find(id);
    return slot ? slot->pathState : NavAgentPathState::None;
}

// Halting keeps the destination, the path and the place in the crowd, so walking on needs no new
// plan. A stopped agent may also be given a destination: its path is planned, but it waits until
// released.
bool NavWorld::SetStopped(NavAgentId id, bool stopped) {
    Slot* slot = impl->Require(id, "SetStopped");
    if (!slot) return false;
    if (slot->stopped == stopped) return true;
    slot->stopped = stopped;
    impl->ApplyMove(*slot);
    return true;
}

bool NavWorld::IsStopped(NavAgentId id) const {
    const Slot* slot = impl->Find(id);
    return slot && slot->stopped;
}

bool NavWorld::SetSpeed(NavAgentId id, float speed) {
    Slot* slot = impl->Require(id, "SetSpeed");
    if (!slot) return false;
    if (!(speed >= 0.0f) || !std::isfinite(speed))
        return impl->Fail(impl->Name(*slot) + ": speed " + Format(speed) + " must be zero or more");
    if (slot->settings.speed == speed) return true;
    slot->settings.speed = speed;
    // Resting and unplaced agents only store the speed; Params picks it up when they enter the
    // crowd. For a halted agent Params goes on giving 0.
    if (slot->crowdIndex >= 0) {
        const dtCrowdAgentParams params = impl->Params(*slot);
        impl->crowd->updateAgentParameters(slot->crowdIndex, &params);
    }
    return true;
}

float NavWorld::Speed(NavAgentId id) const {
    const Slot* slot = impl->Find(id);
    return slot ? slot->settings.speed : 0.0f;
}

bool NavWorld::SetStoppingDistance(NavAgentId id, float distance) {
    Slot* slot = impl->Require(id, "SetStoppingDistance");
    if (!slot) return false;
    if (!(distance >= MinStoppingDistance) || !std::isfinite(distance))
        return impl->Fail(impl->Name(*slot) + ": stopping distance " + Format(distance) + " must be at least " +
                          Format(MinStoppingDistance));
    // The crowd has no use for this value; AfterStep reads it after the next step. An agent that
    // has already arrived stays arrived.
    slot->settings.stoppingDistance = distance;
    return true;
}

glm::vec3 NavWorld::Position(NavAgentId id) const {
    const Slot* slot = impl->Find(id);
    return slot ? impl->PositionOf(*slot) : glm::vec3(0.0f);
}

// Zero for agents outside the crowd, which do not move.
glm::vec3 NavWorld::Velocity(NavAgentId id) const {
    const Slot* slot = impl->Find(id);
    const dtCrowdAgent* agent = slot ? impl->Agent(*slot) : nullptr;
    return agent ? ToVec(agent->vel) : glm::vec3(0.0f);
}

bool NavWorld::HasArrived(NavAgentId id) const {
    const Slot* slot = impl->Find(id);
    return slot && slot->hasDestination && slot->arrived;
}

// Measures along the path when there is one and in a straight line otherwise, so the value can
// jump up when planning finishes and the detour becomes known. It is 0 without a destination or
// for an unknown id.
float NavWorld::RemainingDistance(NavAgentId id) const {
    const Slot* slot = impl->Find(id);
    if (!slot || !slot->hasDestination) return 0.0f;
    const glm::vec3 position = impl->PositionOf(*slot);
    // How far the agent stands from the point it arrived at, so seldom exactly 0: one that stopped
    // 0.08 short reports 0.08.
    if (slot->arrived) return glm::distance(position, slot->arrivalPoint);
    if (slot->crowdIndex < 0 || slot->pathState == NavAgentPathState::Pending ||
        slot->pathState == NavAgentPathState::Failed)
        return glm::distance(position, slot->destination);
    // findCorners is not a const method, hence the editable agent.
    dtCrowdAgent* agent = impl->crowd->getEditableAgent(slot->crowdIndex);
    float corners[RemainingCorners * 3];
    unsigned char flags[RemainingCorners];
    dtPolyRef polygons[RemainingCorners];
    const int count = agent->corridor.findCorners(corners, flags, polygons, RemainingCorners,
                                                  impl->mesh->DetourQuery(), &impl->filter);
    float distance = 0.0f;
    glm::vec3 from = position;
    // Adds up the legs from corner to corner: from (0, 0, 0) by way of (3, 0, 0) to (3, 0, 4)
    // gives 3 + 4 = 7, where the straight line would be 5.
    for (int i = 0; i < count; ++i) {
        const glm::vec3 corner = ToVec(&corners[i * 3]);
        distance += glm::distance(from, corner);
        from = corner;
    }
    // The corners stop short of the goal when the path has more than RemainingCorners of them, or
    // when none were found; the rest is then added as a straight line.
    if (count == 0 || (flags[count - 1] & DT_STRAIGHTPATH_END) == 0)
        distance += glm::distance(from, ToVec(agent->corridor.getTarget()));
    return distance;
}

// Splits a long frame into equal steps no longer than maxStepSeconds. With a limit of 0.05, a
// frame of 0.12 gives ceil(2.4) = 3 steps of 0.04. Does nothing before the first successful Build
// or for a zero, negative or non-finite time.
void NavWorld::Update(float deltaSeconds) {
    if (!impl->crowd || !(deltaSeconds > 0.0f) || !std::isfinite(deltaSeconds)) return;
    const int steps = static_cast<int>(std::ceil(deltaSeconds / impl->settings.maxStepSeconds));
    const float step = deltaSeconds / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
        impl->crowd->update(step, nullptr);
        // Run after each step, not once per frame, so that an agent which reaches its goal midway
        // through a long frame leaves the crowd there.
        impl->AfterStep();
    }
}

}  // namespace engine
