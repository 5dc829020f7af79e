/*
 * Links scene components to a NavWorld. The first update gathers the enabled floors and obstacles
 * and builds the mesh if that has not happened yet; each update then warps agents whose objects
 * were moved from outside, advances the world and copies positions back to the transforms. The
 * fields written, lastWritten and lastAgentPosition carry that exchange from frame to frame. Agent
 * methods forward to the world through their handle and, where it is null, leave the world alone
 * or return a neutral value.
 */
#include "engine/nav/NavComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {
NavAgentSettings SettingsOf(const NavMeshAgent& a) {
    NavAgentSettings s;
    s.speed = a.speed;
    s.radius = a.radius;
    s.height = a.height;
    s.acceleration = a.acceleration;
    s.stoppingDistance = a.stoppingDistance;
    return s;
}
}  // namespace

NavSystem::NavSystem(Scene& scene) : SceneSystem(scene, -50) {}

bool NavSystem::Rebuild() {
    // Set before anything can fail, so a scene with no floors or a failed build is not tried again
    // on each update.
    built = true;
    NavBuildInput input;
    std::vector<NavSurface*> surfaces;
    std::vector<NavObstacle*> obstacles;
    GetScene().FindObjectsOfType(surfaces);
    GetScene().FindObjectsOfType(obstacles);
    for (NavSurface* s : surfaces) {
        if (!s->Enabled()) continue;
        const Transform& t = s->GetTransform();
        glm::vec3 scale = t.LossyScale();
        // The floor is passed as an axis-aligned box, without the object's rotation. abs keeps
        // extents from going negative under a mirrored scale: size 10 with scale -2 gives 20.
        input.floorBoxes.push_back(
            {s->GetObject().Name(), t.TransformPoint(s->center), glm::abs(s->size * scale)});
    }
    for (NavObstacle* o : obstacles) {
        if (!o->Enabled()) continue;
        const Transform& t = o->GetTransform();
        glm::vec3 size = glm::abs(o->size * t.LossyScale());
        glm::vec3 centre = t.TransformPoint(o->center);
        // Only the x size sets the radius, so x = 2 gives radius 1 and z is ignored. Any shape
        // text other than cylinder ends up as a box.
        if (o->shape == "cylinder") {
            input.obstacleCylinders.push_back({o->GetObject().Name(), centre, size.x * 0.5f, size.y});
        } else {
            float yaw = glm::radians(t.EulerAngles().y);
            input.obstacleBoxes.push_back({o->GetObject().Name(), centre, size, yaw});
        }
    }
    if (input.floorBoxes.empty()) return false;  // a scene without floors has no navigation
    if (!world.Build(input)) {
        std::fprintf(stderr, "sushiya: %s: navigation mesh: %s\n", GetScene().Name().c_str(), world.LastError().c_str());
        return false;
    }
    return true;
}

void NavSystem::BeforeUpdate(double deltaTime) {
    if (!built) Rebuild();
    // Code that placed an agent's object directly wins over the crowd: warp to it.
    for (NavMeshAgent* a : agents) {
        if (a->GetObject().IsDestroying() || a->agent.IsNull() || !a->written) continue;
        glm::vec3 p = a->GetTransform().Position();
        if (glm::distance(p, a->lastWritten) > 1e-3f) {
            world.Warp(a->agent, p);
            a->written = false;  // written again below, wherever the warp put it
        }
    }
    world.Update(static_cast<float>(deltaTime));
    for (NavMeshAgent* a : agents) {
        if (a->GetObject().IsDestroying() || a->agent.IsNull() || !world.IsPlaced(a->agent)) continue;
        Transform& t = a->GetTransform();
        glm::vec3 p = world.Position(a->agent);
        if (a->written && p == a->lastAgentPosition) continue;  // stood still: the object is where it was
        a->lastAgentPosition = p;
        t.SetPosition(p);
        // Read back rather than taken from p, so the next check for an outside move compares
        // against exactly what the transform reports, including any rounding in SetPosition.
        a->lastWritten = t.Position();
        a->written = true;
        glm::vec3 v = world.Velocity(a->agent);
        v.y = 0;
        // dot(v, v) is the speed squared, so 0.01 means 0.1 units per second. At or below that the
        // object keeps its facing; a zero vector would give no direction to look along.
        if (a->updateRotation && glm::dot(v, v) > 0.01f) t.SetRotation(Transform::LookRotation(v));
    }
}

bool NavMeshAgent::SetDestination(const glm::vec3& point) {
    auto& sys = GetScene().System<NavSystem>();
    if (agent.IsNull()) return false;
    // speed is a plain field that can be changed without SetSpeed, so the current value is passed
    // on with each new destination.
    sys.world.SetSpeed(agent, speed);
    return sys.world.SetDestination(agent, point);
}

void NavMeshAgent::SetStopped(bool stopped) {
    if (!agent.IsNull()) GetScene().System<NavSystem>().world.SetStopped(agent, stopped);
}
bool NavMeshAgent::IsStopped() const {
    return !agent.IsNull() && GetScene().System<NavSystem>().world.IsStopped(agent);
}
void NavMeshAgent::SetSpeed(float unitsPerSecond) {
    speed = unitsPerSecond;
    if (!agent.IsNull()) GetScene().System<NavSystem>().world.SetSpeed(agent, speed);
}
bool NavMeshAgent::Warp(const glm::vec3& point) {
    GetTransform().SetPosition(point);
    lastWritten = point;
    written = false;  // the object takes the snapped point at the next update
    return !agent.IsNull() && GetScene().System<NavSystem>().world.Warp(agent, point);
}
bool NavMeshAgent::HasArrived() const {
    return !agent.IsNull() && GetScene().System<NavSystem>().world.HasArrived(agent);
}
// A result of 0 also stands for no agent, so it does not by itself mean arrival; HasArrived
// returns false in that case.
float NavMeshAgent::RemainingDistance() const {
    return !agent.IsNull() ? GetScene().System<NavSystem>().world.RemainingDistance(agent) : 0.0f;
}
glm::vec3 NavMeshAgent::Velocity() const {
    return !agent.IsNull() ? GetScene().System<NavSystem>().world.Velocity(agent) : glm::vec3(0.0f);
}
bool NavMeshAgent::IsOnMesh() const {
    return !agent.IsNull() && GetScene().System<NavSystem>().world.IsPlaced(agent);
}

void NavSystem::Enlist(NavMeshAgent& agent) {
    if (std::find(agents.begin(), agents.end(), &agent) == agents.end()) agents.push_back(&agent);
}

void NavSystem::Dismiss(NavMeshAgent& agent) { std::erase(agents, &agent); }

void NavMeshAgent::OnEnable() {
    NavSystem& system = GetScene().System<NavSystem>();
    system.Enlist(*this);
    NavWorld& world = system.world;
    glm::vec3 p = GetTransform().Position();
    // A first enable adds the agent; later ones reuse the handle kept by OnDisable and warp it to
    // where the object now stands, as it may have moved while disabled.
    if (agent.IsNull()) agent = world.AddAgent(p, SettingsOf(*this), true);
    else {
        world.Warp(agent, p);
        world.SetEnabled(agent, true);
    }
    lastWritten = p;
    written = false;
}

void NavMeshAgent::OnDisable() {
    NavSystem& system = GetScene().System<NavSystem>();
    system.Dismiss(*this);
    if (!agent.IsNull()) system.world.SetEnabled(agent, false);
}

void NavMeshAgent::OnDestroy() {
    NavSystem& system = GetScene().System<NavSystem>();
    // Harmless if OnDisable already ran. The list holds raw pointers, so the entry must be gone
    // before the component is.
    system.Dismiss(*this);
    if (!agent.IsNull()) system.world.RemoveAgent(agent);
    agent = {};
}

void RegisterNavComponents() {
    // Lets several callers ask for registration while the types are added to the global registry
    // once.
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ComponentRegistry::Global();
    r.Add<NavSurface>("NavSurface").Field("size", &NavSurface::size).Field("center", &NavSurface::center);
    r.Add<NavObstacle>("NavObstacle")
        .Field("shape", &NavObstacle::shape)
        .Field("size", &NavObstacle::size)
        .Field("center", &NavObstacle::center);
    r.Add<NavMeshAgent>("NavMeshAgent")
        .Field("speed", &NavMeshAgent::speed)
        .Field("radius", &NavMeshAgent::radius)
        .Field("height", &NavMeshAgent::height)
        .Field("acceleration", &NavMeshAgent::acceleration)
        .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .Field("updateRotation", &NavMeshAgent::updateRotation);
}

}  // namespace engine
