#pragma once
// Moves the chef avatar. The on-screen joystick reports its deflection through
// Move and its release through StopMove; every physics step the avatar walks
// at full `speed` in the camera-relative direction of the stick (any
// deflection gives a unit direction), turns to face it, and drives the walk
// and carry animation parameters. The lift freezes it while it carries the
// avatar. The avatar's position is written to the store every second.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

namespace engine {
class Animator;
class Rigidbody;
class Template;
}  // namespace engine

namespace game {

class PickManager;

class PlayerController : public engine::Component {
public:
    /// Walking speed, world units per second; the scene's value until the first
    /// 刷新数据, then the "玩家速度" upgrade value every 0.5 s.
    float speed = 0.0f;
    /// Stick x (right positive), as last reported.
    float _horizontalMovement = 0.0f;
    /// Stick y (forward positive), as last reported.
    float _verticalMovement = 0.0f;
    /// The avatar's rigid body; fetched on creation.
    engine::Ref<engine::Rigidbody> rigbody;
    /// The avatar's animator; fetched on creation.
    engine::Ref<engine::Animator> anim;
    /// The avatar's carry stack; fetched on creation.
    engine::Ref<PickManager> pickManager;
    /// Anchor of the run-puff effect; scene.
    engine::Ref<engine::GameObject> efxpos;
    /// Run-puff effect template; scene.
    const engine::Template* runEfx = nullptr;
    /// The stick is held.
    bool move = false;
    /// Movement is suspended (the lift carries the avatar).
    bool fraze = false;

    /// On creation: first position keys, references, registers with the level, the two timers.
    void Awake() override;
    /// Every physics step: walk, turn, animation parameters (nothing while frozen).
    void FixedUpdate() override;

    /// Joystick deflection (x right, y forward, each −1..1): move = true, values kept.
    void Move(glm::vec2 newMovement);
    /// Joystick released: move = false, both values 0.
    void StopMove();
    /// Whether the stick is held.
    bool IsMove() const { return move; }
    /// Freezes movement and sets "Walk" (the lift walks the avatar itself).
    void Fraze();
    /// Sets the freeze flag (animation events and scene wiring).
    void Fraze2(bool f) { fraze = f; }
    /// Clears "Walk"; does not unfreeze.
    void StopByFraze();
    /// While the stick is held: a run puff under efxpos, destroyed 2 s later.
    void ShowRunEfx();
    /// Writes world x, z and the yaw (degrees) to "posx", "posz", "roty".
    void SavePlayerPos();
    /// speed = the "玩家速度" upgrade value now in force.
    void 刷新数据();
    /// Camera-relative unit walking direction (zero for no input), horizontal.
    glm::vec3 GetDesiredMovement(float inputForward, float inputRight) const;

    /// Stick values at or below this (absolute) do not count as walking for the animation.
    static constexpr float kWalkThreshold = 0.01f;

private:
    // Calls into other subsystems, one place each.
    bool MainCameraAxes(glm::vec3& right, glm::vec3& forward) const;
    float UpgradedSpeed() const;
    void MoveBody(const glm::vec3& displacement);
    void SetAnimBool(const char* name, bool value);
};

}  // namespace game
