#pragma once
// A rigid body: makes its object's colliders (on the object and on children
// without a body of their own) move as one under gravity, contacts and code.
//
// Placement. The body's pose is its object's world position and rotation.
//   - Setting the object's Transform, or SetPosition / SetRotation, places the
//     body there at once (a teleport: no motion, contacts sort themselves out).
//   - MovePosition / MoveRotation move it during the next physics step. A
//     kinematic body travels there with the matching velocity, so what rests
//     on it is carried along; a dynamic body is driven there by velocity for
//     that step (walls stop it) and keeps its previous velocity afterwards.
//   - After each step the world writes the poses of dynamic bodies, and of
//     kinematic ones that moved, to their Transforms.
//
// A conveyor belt moves its surface without moving itself, in either of two
// equivalent ways each physics step (from FixedUpdate):
//   body.SetKinematicSurfaceVelocity(forward * speed, {0, 0, 0});
// or, placing it back by one step's displacement d and moving it forward:
//   body.SetPosition(body.Position() - d);
//   body.MovePosition(body.Position() + d);
// Both leave the belt where it was after the step while plates on it are
// dragged at d / step by friction (friction 0.7 or more on both helps: the
// world multiplies the two values). A curved belt turns instead, about an axis
// through its position (SetRotation / MoveRotation, or an angular surface
// velocity); set `keepRidersOnCircle` so that plates follow the curve, and on a
// straight belt `carryRidersAtSurfaceSpeed` so that they keep its speed.
//
// Settling. Thin bodies piled up (bills on a table) never come fully to rest
// in the solver. With `settleOnLanding` the body falls normally and, once it
// rests on top of a static collider or of a settled body that itself stands on
// the ground (never on its own pile, never against a side) with a speed below
// `settleSpeed`, or would hit one within the coming step (a fast fall is swept
// so it stops on top instead of sinking in), it freezes there (kinematic, in
// its landing pose). Kinematic moving bodies are no support. It falls
// again if what it rests on goes away, and on SetPosition, a Transform change,
// a non-zero SetVelocity or Unsettle().
//
// Field changes take effect at the next physics step.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;
struct PhysicsBodyRecord;

class Rigidbody : public Component {
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    /// Mass in kilograms (> 0).
    float mass = 1.0f;
    /// Moved only by code; pushes dynamic bodies, is pushed by nothing.
    bool isKinematic = false;
    bool useGravity = true;
    /// Linear drag, per second: the velocity is divided by (1 + drag × step) each step.
    float drag = 0.0f;
    /// Angular drag, per second, as `drag`.
    float angularDrag = 0.05f;
    /// Friction coefficient of the body; below 0 the first solid collider's value is used.
    float friction = -1.0f;
    /// Freezes movement along / rotation about world axes.
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
    /// Freeze in place once landed (see the banner).
    bool settleOnLanding = false;
    /// Speed below which a landed body settles, world units per second.
    float settleSpeed = 0.25f;
    /// For a turning kinematic body: dynamic bodies resting on it keep the distance
    /// from its turning axis they had when they landed, instead of drifting outward.
    bool keepRidersOnCircle = false;
    /// For a kinematic belt driven along a straight line: dynamic bodies resting on it
    /// travel at its surface speed along the drive, whatever their drag (friction alone
    /// leaves them behind); sideways they move freely.
    bool carryRidersAtSurfaceSpeed = false;

    /// World position of the body (includes Transform changes made since the last step).
    glm::vec3 Position();
    glm::quat Rotation();
    /// Immediate placement of the body and its object.
    void SetPosition(const glm::vec3& position);
    void SetRotation(const glm::quat& rotation);
    /// Kinematic move: the body reaches this pose at the end of the next physics step.
    void MovePosition(const glm::vec3& position);
    void MoveRotation(const glm::quat& rotation);

    /// Linear velocity, world units per second.
    glm::vec3 Velocity() const;
    void SetVelocity(const glm::vec3& velocity);
    /// Angular velocity, radians per second about a world axis.
    glm::vec3 AngularVelocity() const;
    void SetAngularVelocity(const glm::vec3& velocity);

    /// Kinematic bodies: surface motion for the coming physics step only, without moving
    /// the body. `linear` in world units per second; `angular` in radians per second
    /// about a world axis through the body's position. Call it every step it should last.
    void SetKinematicSurfaceVelocity(const glm::vec3& linear, const glm::vec3& angular);

    /// True while a `settleOnLanding` body is frozen in its landing pose.
    bool IsSettled() const;
    /// Lets a settled body fall again.
    void Unsettle();
    /// True while the solver has put the body to sleep (it wakes when touched or moved).
    bool IsSleeping() const;
    void WakeUp();

    /// Joins the world with the colliders below it (taken up at the next step or query).
    void OnEnable() override;
    /// Leaves the world; its colliders become static (or join a body further up).
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world = nullptr;
    PhysicsBodyRecord* record = nullptr;
    // Requests kept until the world has a Bullet body (or until the next step).
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};
    bool hasMovePosition = false, hasMoveRotation = false, hasSurfaceVelocity = false;
    glm::vec3 movePosition{0.0f};
    glm::quat moveRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 surfaceLinear{0.0f}, surfaceAngular{0.0f};
};

}  // namespace engine
