/*
 * Creates tweens, sets their options and ends them, all through small handles that hold a pool id.
 * A creating call checks its values, has the scene's TweenSystem create a record of the right
 * kind, and then writes the end values into that record. Option calls look the record up again by
 * id and change it in place, so they do nothing when the tween has already ended. Options that
 * would upset a running timeline or a sequence's layout throw std::logic_error instead.
 */
#include "engine/tween/Tween.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/tween/TweenPool.h"
#include "engine/tween/TweenSystem.h"

namespace engine {
namespace {

TweenSystem& SystemOf(GameObject& object) { return object.GetScene().System<TweenSystem>(); }

// `target` may be null for calls without an object; the message then names only the call.
[[noreturn]] void BadValue(const char* call, const GameObject* target, const std::string& what) {
    std::string message(call);
    if (target) message += " on '" + target->Name() + "'";
    throw std::invalid_argument(message + ": " + what);
}

void RequireFinite(const glm::vec3& v, const char* call, const GameObject& target, const char* what) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        BadValue(call, &target, std::string(what) + " must be finite");
}

// Takes a pointer, unlike the vector overload, because a Float tween on a scene has no target
// object to name.
void RequireFinite(float v, const char* call, const GameObject* target, const char* what) {
    if (!std::isfinite(v)) BadValue(call, target, std::string(what) + " must be finite");
}

// Returns the unit quaternion, so callers must store the result rather than their argument: (0, 0,
// 0, 2) becomes (0, 0, 0, 1).
glm::quat RequireRotation(const glm::quat& q, const char* call, const GameObject& target) {
    const float length2 = glm::dot(q, q);
    // The limit applies to the squared length, so it rejects lengths below 1e-6, where normalising
    // would divide by almost nothing. A NaN or infinite component makes the dot product non-finite
    // and is caught by the same test.
    if (!std::isfinite(length2) || length2 < 1e-12f)
        BadValue(call, &target, "the rotation must be a finite quaternion of non-zero length");
    return glm::normalize(q);
}

// Null once the tween has ended; the option calls then skip their change and return the handle, so
// a chain on an ended tween doesn't throw.
TweenRecord* Editable(TweenId id) { return Pool().Find(id); }

// Guards options that must be fixed before the first advance, such as the delay and relative
// values.
void RequireNotStarted(const TweenRecord& r, const char* call) {
    if (r.advanced)
        throw std::logic_error(std::string(call) + ": the tween already plays; set this right after creating it");
}

// Guards the delay and the loops, which affect how long a tween takes and so must be settled
// before a sequence places it.
void RequireNotInSequence(const TweenRecord& r, const char* call) {
    if (r.parent.IsValid())
        throw std::logic_error(std::string(call) +
                               ": the tween already belongs to a sequence; set this before adding it there");
}

// Sequence deletes these options, but a sequence held as a plain Tween can still reach them, so
// the kind is also checked at run time.
void RequireSingle(const TweenRecord& r, const char* call) {
    if (r.kind == TweenKind::Sequence)
        throw std::logic_error(std::string(call) + ": sequences have no easing, relative values or loops");
}

}  // namespace

// --- creation ------------------------------------------------------------------

Tween Tween::Move(GameObject& target, const glm::vec3& worldPosition, double seconds) {
    // Values are checked before Create, so a bad one throws without leaving a half-filled record
    // in the pool. The other creating calls keep this order.
    RequireFinite(worldPosition, "Tween::Move", target, "the position");
    const TweenId id = SystemOf(target).Create(TweenKind::Move, &target, seconds, "Tween::Move");
    // Only the end value is stored; the object's current position is not read here.
    Pool().At(id.index).endVector = worldPosition;
    return Tween(id);
}

Tween Tween::LocalMove(GameObject& target, const glm::vec3& localPosition, double seconds) {
    RequireFinite(localPosition, "Tween::LocalMove", target, "the position");
    const TweenId id = SystemOf(target).Create(TweenKind::LocalMove, &target, seconds, "Tween::LocalMove");
    Pool().At(id.index).endVector = localPosition;
    return Tween(id);
}

Tween Tween::LocalMoveX(GameObject& target, float x, double seconds) {
    RequireFinite(x, "Tween::LocalMoveX", &target, "x");
    const TweenId id = SystemOf(target).Create(TweenKind::LocalMoveAxis, &target, seconds, "Tween::LocalMoveX");
    TweenRecord& r = Pool().At(id.index);
    // The three single-axis moves share one kind; `axis` selects the component (0 for x, 1 for y,
    // 2 for z) and endFloat holds its target.
    r.axis = 0;
    r.endFloat = x;
    return Tween(id);
}

Tween Tween::LocalMoveY(GameObject& target, float y, double seconds) {
    RequireFinite(y, "Tween::LocalMoveY", &target, "y");
    const TweenId id = SystemOf(target).Create(TweenKind::LocalMoveAxis, &target, seconds, "Tween::LocalMoveY");
    TweenRecord& r = Pool().At(id.index);
    r.axis = 1;
    r.endFloat = y;
    return Tween(id);
}

Tween Tween::LocalMoveZ(GameObject& target, float z, double seconds) {
    RequireFinite(z, "Tween::LocalMoveZ", &target, "z");
    const TweenId id = SystemOf(target).Create(TweenKind::LocalMoveAxis, &target, seconds, "Tween::LocalMoveZ");
    TweenRecord& r = Pool().At(id.index);
    r.axis = 2;
    r.endFloat = z;
    return Tween(id);
}

Tween Tween::Scale(GameObject& target, const glm::vec3& localScale, double seconds) {
    RequireFinite(localScale, "Tween::Scale", target, "the scale");
    const TweenId id = SystemOf(target).Create(TweenKind::Scale, &target, seconds, "Tween::Scale");
    Pool().At(id.index).endVector = localScale;
    return Tween(id);
}

Tween Tween::Scale(GameObject& target, float uniformScale, double seconds) {
    // The vector overload does the finite check, so a NaN scale is reported from there.
    return Scale(target, glm::vec3(uniformScale), seconds);
}

Tween Tween::LocalRotate(GameObject& target, const glm::quat& localRotation, double seconds) {
    // The checked, normalised copy is what goes into the record, not the caller's quaternion.
    const glm::quat q = RequireRotation(localRotation, "Tween::LocalRotate", target);
    const TweenId id = SystemOf(target).Create(TweenKind::LocalRotate, &target, seconds, "Tween::LocalRotate");
    Pool().At(id.index).endRotation = q;
    return Tween(id);
}

Tween Tween::LocalRotate(GameObject& target, const glm::vec3& localEulerDegrees, double seconds) {
    RequireFinite(localEulerDegrees, "Tween::LocalRotate", target, "the angles");
    // Checking the angles first gives an error about the angles; otherwise a NaN would surface as
    // a complaint about a quaternion the caller never passed.
    return LocalRotate(target, Transform::FromEuler(localEulerDegrees), seconds);
}

Tween Tween::Rotate(GameObject& target, const glm::quat& worldRotation, double seconds) {
    const glm::quat q = RequireRotation(worldRotation, "Tween::Rotate", target);
    const TweenId id = SystemOf(target).Create(TweenKind::Rotate, &target, seconds, "Tween::Rotate");
    Pool().At(id.index).endRotation = q;
    return Tween(id);
}

Tween Tween::Rotate(GameObject& target, const glm::vec3& worldEulerDegrees, double seconds) {
    RequireFinite(worldEulerDegrees, "Tween::Rotate", target, "the angles");
    return Rotate(target, Transform::FromEuler(worldEulerDegrees), seconds);
}

Tween Tween::LookAt(GameObject& target, const glm::vec3& worldPoint, double seconds, AxisConstraint constraint) {
    RequireFinite(worldPoint, "Tween::LookAt", target, "the point");
    const TweenId id = SystemOf(target).Create(TweenKind::LookAt, &target, seconds, "Tween::LookAt");
    TweenRecord& r = Pool().At(id.index);
    // The world point is stored rather than a rotation worked out now, together with the
    // constraint needed to turn it into one.
    r.endVector = worldPoint;
    r.constraint = constraint;
    return Tween(id);
}

Tween Tween::Float(GameObject& target, float from, float to, double seconds, std::function<void(float)> setter) {
    RequireFinite(from, "Tween::Float", &target, "the start value");
    RequireFinite(to, "Tween::Float", &target, "the end value");
    const TweenId id = SystemOf(target).Create(TweenKind::Float, &target, seconds, "Tween::Float");
    TweenRecord& r = Pool().At(id.index);
    // Here the caller supplies the start value too, since a value passed to a setter can't be read
    // back from the object.
    r.fromFloat = from;
    r.endFloat = to;
    r.setter = std::move(setter);
    return Tween(id);
}

Tween Tween::Float(Scene& scene, float from, float to, double seconds, std::function<void(float)> setter) {
    RequireFinite(from, "Tween::Float", nullptr, "the start value");
    RequireFinite(to, "Tween::Float", nullptr, "the end value");
    // Without a target object the tween is tied to nothing but the scene; SetOwner or SetLink can
    // bind it to something that may go away earlier.
    const TweenId id = scene.System<TweenSystem>().Create(TweenKind::Float, nullptr, seconds, "Tween::Float");
    TweenRecord& r = Pool().At(id.index);
    r.fromFloat = from;
    r.endFloat = to;
    r.setter = std::move(setter);
    return Tween(id);
}

Tween Tween::DelayedCall(Scene& scene, double seconds, std::function<void()> callback) {
    const TweenId id = scene.System<TweenSystem>().Create(TweenKind::Interval, nullptr, seconds, "Tween::DelayedCall");
    // The callback takes the onComplete slot, so calling OnComplete on the returned handle
    // replaces it and the delayed call is lost.
    Pool().At(id.index).onComplete = std::move(callback);
    return Tween(id);
}

int Tween::KillTweensOf(GameObject& object, bool complete) {
    // The scene may have no tween system yet; then there is nothing to kill and the count is 0.
    TweenSystem* system = object.GetScene().FindSystem<TweenSystem>();
    return system ? system->KillTweensOf(object, complete) : 0;
}

// --- options -------------------------------------------------------------------

Tween Tween::SetEase(Ease ease) const {
    if (TweenRecord* r = Editable(id)) {
        RequireSingle(*r, "Tween::SetEase");
        // There is no check for a started tween here, so the curve can be changed while the tween
        // plays.
        r->ease = ease;
    }
    return *this;
}

Tween Tween::SetDelay(double seconds) const {
    // The argument is checked before the record is looked up, so a bad delay throws even on an
    // ended tween. NaN needs the isfinite test because it would pass `seconds < 0.0`.
    if (!std::isfinite(seconds) || seconds < 0.0)
        BadValue("Tween::SetDelay", nullptr,
                 "the delay must be a finite number of seconds, at least 0 (got " + std::to_string(seconds) + ")");
    if (TweenRecord* r = Editable(id)) {
        RequireNotStarted(*r, "Tween::SetDelay");
        RequireNotInSequence(*r, "Tween::SetDelay");
        r->delay = seconds;
    }
    return *this;
}

Tween Tween::SetRelative(bool relative) const {
    if (TweenRecord* r = Editable(id)) {
        RequireSingle(*r, "Tween::SetRelative");
        RequireNotStarted(*r, "Tween::SetRelative");
        // Allowed inside a sequence as long as the tween hasn't started, unlike the delay and the
        // loops.
        r->relative = relative;
    }
    return *this;
}

Tween Tween::SetLoops(int count, LoopType type) const {
    // 1 plays the tween once and -1 repeats it without end; 0 and anything below -1 are refused.
    if (count == 0 || count < -1)
        BadValue("Tween::SetLoops", nullptr, "the count must be at least 1, or -1 for ever (got " +
                                                 std::to_string(count) + ")");
    if (TweenRecord* r = Editable(id)) {
        RequireSingle(*r, "Tween::SetLoops");
        // A sequence takes no endless tweens, so the count has to be set before the tween is
        // added; setting it afterwards would get round that rule.
        RequireNotInSequence(*r, "Tween::SetLoops");
        r->loops = count;
        r->loopType = type;
    }
    return *this;
}

// Each tween has one slot per callback kind: a second call replaces the first function, and an
// empty function clears it.
Tween Tween::OnComplete(std::function<void()> callback) const {
    if (TweenRecord* r = Editable(id)) r->onComplete = std::move(callback);
    return *this;
}

Tween Tween::OnUpdate(std::function<void()> callback) const {
    if (TweenRecord* r = Editable(id)) r->onUpdate = std::move(callback);
    return *this;
}

Tween Tween::SetOwner(Component& owner) const {
    // Assigning replaces an earlier owner; owner and link are separate fields, so a tween can have
    // both.
    if (TweenRecord* r = Editable(id)) r->owner = owner;
    return *this;
}

Tween Tween::SetLink(GameObject& link) const {
    if (TweenRecord* r = Editable(id)) r->link = link;
    return *this;
}

// --- control ---------------------------------------------------------------------

bool Tween::IsActive() const {
    const TweenRecord* r = Pool().Find(id);
    // Being in the pool isn't enough: Alive must agree too, so a record can still exist while its
    // tween already counts as inactive.
    return r && TweenSystem::Alive(*r);
}

void Tween::Kill(bool complete) const {
    // Passes the id on, not the record pointer, and does nothing when the record is gone, so
    // killing a tween twice is harmless.
    if (TweenRecord* r = Pool().Find(id)) r->system->KillRecord(id, complete);
}

void Tween::Complete() const { Kill(true); }

double Tween::TotalSeconds() const {
    const TweenRecord* r = Pool().Find(id);
    // An ended or none handle gives 0, so a result of 0 doesn't prove that the tween is still
    // there.
    return r ? r->Total() : 0.0;
}

}  // namespace engine
