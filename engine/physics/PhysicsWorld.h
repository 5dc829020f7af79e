#pragma once
// The physics world of a scene, on Bullet: rigid bodies, colliders, triggers
// and queries. Get it with `scene.System<PhysicsWorld>()`; physics components
// find it themselves.
//
// The step. Once per fixed step of 0.02 s (after the components' FixedUpdate)
// the world takes up what game code changed (colliders switched on or off,
// fields, Transforms of bodies and static colliders, moves), advances Bullet
// by exactly one step of the fixed time, writes dynamic bodies' poses back to
// their Transforms, and then reports triggers. Gravity is (0, -9.81, 0).
//
// Triggers. A pair of colliders overlaps when at least one of them is a
// trigger, at least one belongs to a Rigidbody (kinematic or not: a trigger
// on a body sees static colliders, a static trigger sees bodies), they belong
// to different bodies or objects, and their exact shapes intersect (a contact
// of negative distance; touching is not enough). For each overlapping pair:
//   OnTriggerEnter(other) in the step the overlap begins,
//   OnTriggerStay(other) in every step it lasts, that first step included,
//   OnTriggerExit(other) in the first step it is over.
// Each callback goes to the components of both colliders' objects (and of
// the object carrying the collider's Rigidbody, when that is another one)
// that are enabled on active objects not being destroyed; `other` is the
// collider on the far side, transient (hold a Ref to keep it).
//
// Events are computed after the Bullet step and delivered after all of them
// are known, so callbacks may create, move, switch off, deactivate and
// destroy anything. An enter or stay not yet delivered is dropped when its
// pair has ended meanwhile or one of its objects is being destroyed; an exit
// follows only a delivered enter.
//
// Leaving. Unlike some engines, a pair also ends when one of its colliders
// leaves the world while inside: switched off, its object deactivated, or its
// object destroyed. The side still in play then gets OnTriggerExit, so game
// code never keeps stale "inside" state; the leaving side's components get it
// too when they are still enabled and active (a collider switched off on a
// live object). A collider switched off or deactivated during a round of
// callbacks exits in that round, otherwise at the next physics step. An object
// marked for destruction leaves at the next physics step, or at the end of the
// frame if that comes first, and its exits go out then, while it still exists.
// Switched on again while still overlapping, a collider enters afresh.
//
// Queries see the world as of the last step, plus colliders switched on or
// off since; a Transform moved since the last step counts from the next one.

#include <cstddef>
#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/SceneSystem.h"

namespace engine {

class Collider;
class Rigidbody;
class Scene;
struct PhysicsBodyRecord;
struct PhysicsColliderRecord;

/// The closest hit of a ray.
struct RaycastHit {
    /// The collider hit; transient, valid until the next change to the scene.
    Collider* collider = nullptr;
    /// Hit point and surface normal, world space.
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    /// From the ray's origin, world units.
    float distance = 0.0f;
};

/// What the latest physics step cost, and what it handled.
struct PhysicsStepStats {
    double syncMilliseconds = 0.0;      ///< taking up changes made by game code
    double simulateMilliseconds = 0.0;  ///< the Bullet step
    double afterMilliseconds = 0.0;     ///< write-back, settling, guides
    double triggerMilliseconds = 0.0;   ///< finding trigger overlaps
    double dispatchMilliseconds = 0.0;  ///< trigger callbacks
    int bodies = 0;
    int colliders = 0;
    int triggerPairs = 0;  ///< overlapping pairs after the step
    int contactManifolds = 0;  ///< contact manifolds of the step with at least one contact point
    int contactPoints = 0;     ///< the contact points of those manifolds
    int events = 0;        ///< trigger callbacks made, one per receiving component
};

class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;

    /// Gravity, world units per second squared.
    glm::vec3 Gravity() const;
    void SetGravity(const glm::vec3& gravity);

    /// Clears `out` and fills it with every collider whose shape intersects the sphere
    /// (centre and radius in world units), triggers only when `includeTriggers`.
    /// Returns the count. The pointers are transient: use them before changing the scene.
    std::size_t OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                              bool includeTriggers = true);
    /// The closest collider along the ray from `origin` in `direction` (need not be
    /// normalised) within `maxDistance` world units; false when nothing is hit.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                 bool includeTriggers = true);

    /// Costs and counts of the latest step.
    const PhysicsStepStats& LastStepStats() const;
    /// Number of physics steps taken.
    std::uint64_t StepCount() const;
    /// The latest problem reported (bad collider or body values), "" before any.
    const std::string& LastError() const;

    /// One physics step of `fixedDeltaTime` seconds; the scene calls it.
    void FixedStep(double fixedDeltaTime) override;

    struct Impl;

private:
    friend class Collider;
    friend class Rigidbody;
    void OnColliderChanged(Collider& collider);
    void OnColliderLeaving(Collider& collider);
    void OnColliderDestroyed(Collider& collider);
    void ForgetCollider(Collider& collider);
    void OnBodyChanged(Rigidbody& body);
    void OnBodyDestroyed(Rigidbody& body);
    void PullPlacement(PhysicsBodyRecord& record);
    void PlaceBody(PhysicsBodyRecord& record, const glm::vec3* position, const glm::quat* rotation);
    void Unsettle(PhysicsBodyRecord& record);

    std::unique_ptr<Impl> impl;
};

}  // namespace engine
