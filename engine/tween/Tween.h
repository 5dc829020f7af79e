#pragma once
// Tweens: a scene object's position, scale or rotation, or any float, eased
// from where it is to where it should be over a number of seconds.
//
//   engine::Tween::Move(plate, seat, 0.5).SetEase(engine::Ease::Linear).OnComplete([this] { Eat(); })
//       .SetOwner(*this);
//   engine::Tween::Float(item, 0.0f, 1.0f, 0.2, [=](float t) { item.GetTransform().SetLocalPosition(Arc(t)); });
//
// A `Tween` is a small value handle (slot + generation, like Ref): copy it,
// keep it in a field, and ask IsActive() or Kill() it later; once the tween
// has ended the handle reads as inactive and does nothing. Option setters are
// meant to be chained right after creation; on an ended handle they do nothing.
//
// Clock. A tween's clock starts at the scene time of the frame in which it is
// created (Scene::Time()). Tweens advance in the frame's tween stage (after
// per-frame callbacks, scheduled calls and routines, before LateUpdate) and
// reach their end value, with OnComplete, in the first tween stage at which
// Time() ≥ start + delay + duration (within 1e-7 s). So at 120 frames a second
// a 1 s tween created anywhere in frame N ends in frame N + 120, the frame in
// which a routine's 1 s wait started in frame N also resumes (the routine runs
// first). Its first advance is the tween stage of frame N when it is created
// before or during that stage (it then sets the start value), otherwise that
// of frame N + 1; so a zero-second tween lands in its first advance. Start
// values are taken at the first advance after the delay, not at creation:
// whatever moved the object until then counts.
//
// Lifetime. A tween holds its target by Ref: when the target object is
// destroyed (at the end of the frame, as every destroy) the tween ends
// silently, without OnComplete. SetOwner(component) and SetLink(object) add
// further objects whose destruction ends the tween silently; tie every tween
// whose callbacks capture a component's `this` to that component. Tweens keep
// running while their target is inactive. Callbacks run inside the tween stage
// (or inside Kill(true)/Complete()); they may create, kill and complete
// tweens, also their own.

#include <cstdint>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/tween/Ease.h"

namespace engine {

class Component;
class GameObject;
class Scene;

/// Value id of a tween: slot index plus generation; generation 0 is none.
struct TweenId {
    std::uint32_t index = 0;       ///< slot in the tween pool
    std::uint32_t generation = 0;  ///< changes whenever the slot's tween ends; 0 = none
    /// False for the none id (it may still name a tween that has ended).
    bool IsValid() const { return generation != 0; }
    friend bool operator==(const TweenId&, const TweenId&) = default;
};

/// How a looping tween starts each further round.
enum class LoopType : std::uint8_t {
    Restart,  ///< from the start value again
    Yoyo,     ///< backwards, then forwards again, ...
};

/// Which axes a look-at turn may use.
enum class AxisConstraint : std::uint8_t {
    None,  ///< turn freely so that forward points right at the point
    Y,     ///< turn about the world vertical only (heading), keeping any tilt
};

class Tween {
public:
    /// The none handle: inactive, every call does nothing.
    Tween() = default;
    /// Handle of an existing id (as kept from Id()).
    explicit Tween(TweenId id) : id(id) {}

    // --- creation: each starts playing at once (see the clock above) ----------
    // `seconds` is the duration, finite and ≥ 0; a bad value or a non-finite
    // end value throws std::invalid_argument naming the call and the object.

    /// World position to `worldPosition`.
    static Tween Move(GameObject& target, const glm::vec3& worldPosition, double seconds);
    /// Local position (relative to the parent) to `localPosition`.
    static Tween LocalMove(GameObject& target, const glm::vec3& localPosition, double seconds);
    /// Local x only; y and z stay free for others to change meanwhile.
    static Tween LocalMoveX(GameObject& target, float x, double seconds);
    /// Local y (height) only; x and z stay free for others to change meanwhile.
    static Tween LocalMoveY(GameObject& target, float y, double seconds);
    /// Local z only; x and y stay free for others to change meanwhile.
    static Tween LocalMoveZ(GameObject& target, float z, double seconds);
    /// Local scale to `localScale`.
    static Tween Scale(GameObject& target, const glm::vec3& localScale, double seconds);
    /// Local scale to (s, s, s).
    static Tween Scale(GameObject& target, float uniformScale, double seconds);
    /// Local rotation to `localRotation`, the shortest way round.
    static Tween LocalRotate(GameObject& target, const glm::quat& localRotation, double seconds);
    /// Local rotation to Euler angles in degrees (Z, then X, then Y), the shortest way round.
    static Tween LocalRotate(GameObject& target, const glm::vec3& localEulerDegrees, double seconds);
    /// World rotation to `worldRotation`, the shortest way round.
    static Tween Rotate(GameObject& target, const glm::quat& worldRotation, double seconds);
    /// World rotation to Euler angles in degrees, the shortest way round.
    static Tween Rotate(GameObject& target, const glm::vec3& worldEulerDegrees, double seconds);
    /// Turns to face a world point (forward = +Z towards it); the end rotation is
    /// fixed when the turn starts. Up stays world +Y where possible.
    static Tween LookAt(GameObject& target, const glm::vec3& worldPoint, double seconds,
                        AxisConstraint constraint = AxisConstraint::None);
    /// A float from `from` to `to`, handed to `setter` at every step (also the
    /// last, with exactly `to`). Ends with `target` like the tweens above.
    static Tween Float(GameObject& target, float from, float to, double seconds, std::function<void(float)> setter);
    /// As above, tied to no object (use SetOwner/SetLink when the setter captures one).
    static Tween Float(Scene& scene, float from, float to, double seconds, std::function<void(float)> setter);
    /// Calls `callback` after `seconds` (it is the tween's OnComplete).
    static Tween DelayedCall(Scene& scene, double seconds, std::function<void()> callback);

    /// Ends every tween whose target or link is `object` (see TweenSystem::KillTweensOf);
    /// returns how many. Creates no tween system when the scene has none yet.
    static int KillTweensOf(GameObject& object, bool complete = false);

    // --- options: chain them right after creation ------------------------------

    /// Easing curve (default: the tween system's `defaultEase`, OutQuad).
    Tween SetEase(Ease ease) const;
    /// Waits `seconds` before starting; start values are taken after the wait.
    /// Must be set before the tween starts or joins a sequence.
    Tween SetDelay(double seconds) const;
    /// The end value is an offset from the start value (for rotations: a turn
    /// applied after the start rotation). Must be set before the tween starts.
    Tween SetRelative(bool relative = true) const;
    /// Plays `count` rounds (-1: forever; a sequence cannot hold a tween that
    /// loops forever). OnComplete runs once, after the last round.
    Tween SetLoops(int count, LoopType type = LoopType::Restart) const;
    /// Runs once when the tween reaches its end (not when killed or when its
    /// target, owner or link is gone). Replaces an earlier callback.
    Tween OnComplete(std::function<void()> callback) const;
    /// Runs after every step that changed the value.
    Tween OnUpdate(std::function<void()> callback) const;
    /// Ends the tween silently once `owner` is destroyed, so callbacks that
    /// capture it never run late.
    Tween SetOwner(Component& owner) const;
    /// Ends the tween silently once `link` is destroyed; KillTweensOf(link) kills it.
    Tween SetLink(GameObject& link) const;

    // --- control --------------------------------------------------------------

    /// True until the tween ends (completes, is killed, or loses its target).
    bool IsActive() const;
    /// Ends the tween. complete = false: it stops where it stands, no callback;
    /// complete = true: it jumps to its end value and runs OnComplete.
    void Kill(bool complete = false) const;
    /// Jumps to the end value and runs OnComplete (for a sequence: every entry
    /// not yet done, in order). A tween that loops forever ends on its end value.
    void Complete() const;
    /// Seconds from the start to the end: delay + duration × rounds (-1 when looping forever).
    double TotalSeconds() const;

    /// The value id behind this handle; stays as it is after the tween ends.
    TweenId Id() const { return id; }
    friend bool operator==(const Tween&, const Tween&) = default;

private:
    TweenId id;
};

}  // namespace engine
