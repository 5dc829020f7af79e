/*
 * Drives the tweens of one scene. `Create` takes a record from the process-wide pool and lists it
 * in `roots`; `Animate` turns scene time into elapsed seconds and hands them to `Advance`, which
 * waits out the delay, takes start values once, applies the eased value and ends the tween.
 * Sequences pass their own time down to their entries through the same `Advance`. An ended record
 * first changes generation, so handles miss it, then waits in `retired` until the outermost
 * `CallbackScope` closes. Scans over the pool must filter by `system`, because other scenes share
 * it.
 */
#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/TweenPool.h"

namespace engine {
namespace {

// Same tolerance as scheduled calls and routines, so a tween and a wait of the
// same length end in the same frame.
constexpr double kEpsilon = Scheduler::kEpsilon;
// Elapsed time meaning "run to the end": infinity minus a finite delay or entry position is still
// infinity, so one value completes nested sequences too.
constexpr double kToEnd = std::numeric_limits<double>::infinity();

// The ends are returned as given because the formula can miss them by rounding: from 1e8 to 1, `b
// - a` rounds to -1e8 and the sum at e = 1 would be 0.
float Lerp(float a, float b, float e) {
    if (e == 0.0f) return a;
    if (e == 1.0f) return b;
    return a + (b - a) * e;
}

glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float e) {
    if (e == 0.0f) return a;
    if (e == 1.0f) return b;
    return a + (b - a) * e;
}

// glm::slerp flips one end when the two are more than half a turn apart, so
// this is always the shorter way; it also extrapolates for overshooting curves.
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float e) {
    // Exact ends again: at 1 the object gets the very quaternion asked for, not a renormalized or
    // sign-flipped equal.
    if (e == 0.0f) return a;
    if (e == 1.0f) return b;
    return glm::normalize(glm::slerp(a, b, e));
}

}  // namespace

// Every entry point that may run callbacks holds one of these: records that
// end meanwhile are only retired once the outermost scope closes, so a
// callback is never destroyed while it runs.
struct TweenSystem::CallbackScope {
    // Depth counts nested entry points: a Kill() inside an OnComplete goes from 1 to 2 and back to
    // 1, so nothing is released until the outer call returns to 0.
    explicit CallbackScope(TweenSystem& system) : system(system) { ++system.callbackDepth; }
    ~CallbackScope() {
        if (--system.callbackDepth == 0) system.FlushRetired();
    }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
    TweenSystem& system;
};

TweenSystem::TweenSystem(Scene& scene) : SceneSystem(scene) {}

// Ends this system's records without running callbacks. `Release` ignores a record that is not
// Ended, so playing ones are marked first; that also makes handles still held elsewhere read as
// inactive.
TweenSystem::~TweenSystem() {
    TweenPool& pool = Pool();
    for (std::uint32_t i = 0; i < pool.Size(); ++i) {
        TweenRecord& r = pool.At(i);
        if (r.system != this || r.state == TweenState::Free) continue;
        if (r.state == TweenState::Playing) pool.MarkEnded(r);
        pool.Release(i);
    }
}

// Searches the shared pool, so it also finds tweens of other scenes; `AddEntry` therefore compares
// `system` itself.
TweenRecord* TweenSystem::Find(TweenId id) { return Pool().Find(id); }

TweenId TweenSystem::Create(TweenKind kind, GameObject* target, double seconds, const char* where) {
    // Checked before a slot is taken, so a throw leaves the pool and `roots` unchanged. `isfinite`
    // also refuses NaN, which would slip past the comparison with 0.
    if (!std::isfinite(seconds) || seconds < 0.0) {
        std::string message = std::string(where);
        if (target) message += " on '" + target->Name() + "'";
        throw std::invalid_argument(message + ": the duration must be a finite number of seconds, at least 0 (got " +
                                    std::to_string(seconds) + ")");
    }
    TweenPool& pool = Pool();
    const std::uint32_t index = pool.Allocate();
    // Ending tweens must not allocate later: room for every record that could end in one pass.
    if (retired.capacity() < pool.Size()) retired.reserve(pool.Size());
    TweenRecord& r = pool.At(index);
    r.kind = kind;
    r.system = this;
    r.ease = defaultEase;
    r.duration = seconds;
    r.startTime = GetScene().Time();
    if (target) r.target = *target;
    const TweenId id{index, r.generation};
    // Every new tween starts as a root, even one about to join a sequence; `Animate` drops it from
    // the list once it has a parent.
    roots.push_back(id);
    return id;
}

// A reference that was never set does not count against the tween; one that was set but no longer
// resolves does. A tween tied to nothing is thus alive.
bool TweenSystem::Alive(const TweenRecord& r) {
    if (r.target.Id().IsValid() && !r.target) return false;
    if (r.link.Id().IsValid() && !r.link) return false;
    if (r.owner.Id().IsValid() && !r.owner) return false;
    return true;
}

// The step length is unused: elapsed time is computed afresh from the scene clock on each pass, so
// rounding errors do not add up over frames.
void TweenSystem::Animate(double deltaTime) {
    (void)deltaTime;
    CallbackScope scope(*this);
    const double now = GetScene().Time();
    // By index: callbacks may add tweens, which get their first advance in this pass.
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const TweenId id = roots[i];
        const TweenRecord* r = Find(id);
        // An entry may still be listed here in the frame it joined; its sequence advances it, and
        // doing so here as well would run it on the wrong clock.
        if (!r || r->parent.IsValid()) continue;
        Advance(id.index, now - r->startTime);
    }
    // Swept only after the loop, since erasing earlier would shift the indices it walks by.
    roots.erase(std::remove_if(roots.begin(), roots.end(),
                               [](TweenId id) {
                                   const TweenRecord* r = Find(id);
                                   return !r || r->parent.IsValid();
                               }),
                roots.end());
}

// Runs once per tween, from `Advance`, after the delay and after `Alive` has passed, so kinds that
// need a target can use `object` unchecked. It is null for tweens without a target, whose cases do
// not touch it.
void TweenSystem::Begin(TweenRecord& r) {
    r.started = true;
    GameObject* object = r.target.Get();
    switch (r.kind) {
        case TweenKind::Move:
            r.fromVector = object->GetTransform().Position();
            r.toVector = r.relative ? r.fromVector + r.endVector : r.endVector;
            break;
        case TweenKind::LocalMove:
            r.fromVector = object->GetTransform().LocalPosition();
            r.toVector = r.relative ? r.fromVector + r.endVector : r.endVector;
            break;
        case TweenKind::Scale:
            r.fromVector = object->GetTransform().LocalScale();
            r.toVector = r.relative ? r.fromVector + r.endVector : r.endVector;
            break;
        case TweenKind::LocalMoveAxis:
            r.fromFloat = object->GetTransform().LocalPosition()[r.axis];
            r.toFloat = r.relative ? r.fromFloat + r.endFloat : r.endFloat;
            break;
        case TweenKind::Float:
            // `fromFloat` is not read from any object here; it keeps the value it already holds.
            r.toFloat = r.relative ? r.fromFloat + r.endFloat : r.endFloat;
            break;
        case TweenKind::LocalRotate:
            r.fromRotation = object->GetTransform().LocalRotation();
            // Multiplying on the right turns the object about its own axes as they stand at the
            // start, not about the parent's.
            r.toRotation = r.relative ? glm::normalize(r.fromRotation * r.endRotation) : r.endRotation;
            break;
        case TweenKind::Rotate:
            r.fromRotation = object->GetTransform().Rotation();
            r.toRotation = r.relative ? glm::normalize(r.fromRotation * r.endRotation) : r.endRotation;
            break;
        case TweenKind::LookAt: {
            const Transform& t = object->GetTransform();
            r.fromRotation = t.Rotation();
            // The fallback is no turn at all, kept when the point gives no usable direction.
            // `relative` plays no part in a look-at.
            r.toRotation = r.fromRotation;
            glm::vec3 direction = r.endVector - t.Position();
            if (r.constraint == AxisConstraint::Y) {
                // Turn about world up by the heading difference: any tilt stays as it is.
                direction.y = 0.0f;
                glm::vec3 forward = r.fromRotation * glm::vec3(0, 0, 1);
                forward.y = 0.0f;
                // The point lies straight above or below, so it has no heading to turn to. The
                // limit is on squared length, about 1e-6 units.
                if (glm::dot(direction, direction) < 1e-12f) break;
                // An object facing straight up or down has no heading to measure from, so it takes
                // the full look rotation and its tilt is not kept.
                if (glm::dot(forward, forward) < 1e-12f) {
                    r.toRotation = Transform::LookRotation(direction);
                    break;
                }
                // Signed heading difference about +Y: from forward (0, 0, 1) to direction (1, 0,
                // 0) this is atan2(1, 0), or +90 degrees. The factor stands on the left below so
                // that the turn is about the world axis.
                const float angle = std::atan2(forward.z * direction.x - forward.x * direction.z,
                                               forward.x * direction.x + forward.z * direction.z);
                r.toRotation = glm::normalize(glm::angleAxis(angle, glm::vec3(0, 1, 0)) * r.fromRotation);
            } else if (glm::dot(direction, direction) >= 1e-12f) {
                r.toRotation = Transform::LookRotation(direction);
            }
            break;
        }
        case TweenKind::Interval:
        case TweenKind::Callback:
        case TweenKind::Sequence:
            break;
    }
}

// `e` is the eased value and may leave 0..1 with overshooting curves; the interpolation then runs
// past the ends.
void TweenSystem::Apply(TweenRecord& r, float e) {
    GameObject* object = r.target.Get();
    switch (r.kind) {
        case TweenKind::Move: object->GetTransform().SetPosition(Lerp(r.fromVector, r.toVector, e)); break;
        case TweenKind::LocalMove: object->GetTransform().SetLocalPosition(Lerp(r.fromVector, r.toVector, e)); break;
        case TweenKind::Scale: object->GetTransform().SetLocalScale(Lerp(r.fromVector, r.toVector, e)); break;
        case TweenKind::LocalMoveAxis: {
            Transform& t = object->GetTransform();
            // Read anew at each step and written back with one component replaced, so changes
            // others make to the remaining axes survive.
            glm::vec3 p = t.LocalPosition();
            p[r.axis] = Lerp(r.fromFloat, r.toFloat, e);
            t.SetLocalPosition(p);
            break;
        }
        case TweenKind::Float:
            if (r.setter) r.setter(Lerp(r.fromFloat, r.toFloat, e));
            break;
        case TweenKind::LocalRotate:
            object->GetTransform().SetLocalRotation(Slerp(r.fromRotation, r.toRotation, e));
            break;
        case TweenKind::Rotate:
        case TweenKind::LookAt: object->GetTransform().SetRotation(Slerp(r.fromRotation, r.toRotation, e)); break;
        case TweenKind::Interval:
        case TweenKind::Callback:
        case TweenKind::Sequence:
            break;
    }
}

// Returns true while the tween still plays. `elapsed` counts from creation for a root and from the
// entry's position for a sequence entry; the delay is included in both.
bool TweenSystem::Advance(std::uint32_t index, double elapsed) {
    TweenRecord& r = Pool().At(index);
    if (r.state != TweenState::Playing) return false;
    // Compared after each callback: ending the record bumps its generation. Reading `r` then is
    // still valid, because the caller's scope keeps the slot from being reused.
    const std::uint32_t generation = r.generation;
    // Set even during the delay, which closes the tween to `AddEntry` from its first advance on.
    r.advanced = true;
    if (!Alive(r)) {
        End(index);
        return false;
    }
    if (elapsed + kEpsilon < r.delay) return true;
    if (!r.started) Begin(r);
    // The tolerance above can let the start through just before the delay is over, which would
    // give a tiny negative time.
    const double local = std::max(elapsed - r.delay, 0.0);
    if (r.kind == TweenKind::Sequence) return AdvanceSequence(index, local);

    bool finished = false;
    float progress = 1.0f;
    // An even number of back-and-forth rounds ends where it began: with 2 rounds the last value
    // applied is the start value.
    const bool evenYoyo = r.loopType == LoopType::Yoyo && r.loops > 0 && r.loops % 2 == 0;
    // A zero duration must end here, even when looping forever, since the other branch divides by
    // it. Infinite time ends endless loops as well, on progress 1.
    if (std::isinf(local) || r.duration <= 0.0 || (r.loops >= 0 && local >= r.duration * r.loops - kEpsilon)) {
        finished = true;
        progress = evenYoyo ? 0.0f : 1.0f;
    } else {
        // With a duration of 2 and local 3.5, `round` is 1 and progress 0.75; Yoyo turns that into
        // 0.25. The flip comes before easing, so the way back retraces the same curve.
        const double round = std::floor(local / r.duration);
        progress = static_cast<float>((local - round * r.duration) / r.duration);
        if (r.loopType == LoopType::Yoyo && std::fmod(round, 2.0) == 1.0) progress = 1.0f - progress;
    }
    Apply(r, EaseValue(r.ease, progress));
    if (r.generation != generation) return false;  // a float setter ended it
    if (r.onUpdate) {
        r.onUpdate();
        if (r.generation != generation) return false;  // the callback ended it
    }
    if (finished) {
        Finish(index);
        return false;
    }
    return true;
}

// `local` is time on the sequence's own timeline. Each entry due by now is advanced, and ended
// ones are skipped because `Find` no longer returns them.
bool TweenSystem::AdvanceSequence(std::uint32_t index, double local) {
    TweenRecord& s = Pool().At(index);
    const std::uint32_t generation = s.generation;
    // Entries are sorted by start time, so earlier ones land before later ones take their start values.
    for (std::size_t i = 0; i < s.children.size(); ++i) {
        const TweenId child = s.children[i];
        const TweenRecord* c = Find(child);
        if (!c) continue;
        // With sorted entries, all later ones are not due either. Infinite time never stops here,
        // so completing a sequence runs each remaining entry to its end in order.
        if (local + kEpsilon < c->position) break;
        Advance(child.index, local - c->position);
        if (s.generation != generation) return false;  // an entry's callback ended the sequence
    }
    const bool finished = local >= s.duration - kEpsilon;
    if (s.onUpdate) {
        s.onUpdate();
        if (s.generation != generation) return false;
    }
    if (finished) {
        Finish(index);
        return false;
    }
    return true;
}

// The record is ended and queued before `onComplete` runs, so inside the callback its handle is
// already inactive and killing it does nothing. The callback itself stays intact until the scope
// closes.
void TweenSystem::Finish(std::uint32_t index) {
    TweenRecord& r = Pool().At(index);
    if (r.kind == TweenKind::Sequence)
        for (const TweenId child : r.children)
            if (Find(child)) End(child.index);
    Pool().MarkEnded(r);
    Retire(index);
    if (r.onComplete && Alive(r)) r.onComplete();
}

// Silent end: no value is applied and no callback runs. The state check keeps a record from being
// queued twice. Ending a single entry leaves its sequence playing with an unchanged duration.
void TweenSystem::End(std::uint32_t index) {
    TweenRecord& r = Pool().At(index);
    if (r.state != TweenState::Playing) return;
    Pool().MarkEnded(r);
    Retire(index);
    if (r.kind == TweenKind::Sequence)
        for (const TweenId child : r.children)
            if (Find(child)) End(child.index);
}

void TweenSystem::KillRecord(TweenId id, bool complete) {
    CallbackScope scope(*this);
    const TweenRecord* r = Find(id);
    if (!r) return;
    if (complete && Alive(*r)) {
        // A tween still in its delay takes its start values on this call and then jumps to its
        // end. When a target, link or owner is gone, the other branch ends it silently.
        Advance(id.index, kToEnd);
    } else {
        End(id.index);
    }
}

void TweenSystem::Retire(std::uint32_t index) { retired.push_back(index); }

// Called only when the callback depth is back at 0; this is where callbacks are dropped and slots
// become free for reuse.
void TweenSystem::FlushRetired() {
    TweenPool& pool = Pool();
    for (const std::uint32_t index : retired) pool.Release(index);
    retired.clear();
}

int TweenSystem::KillTweensOf(const GameObject& object, bool complete) {
    CallbackScope scope(*this);
    const ObjectId id = object.Id();
    TweenPool& pool = Pool();
    int count = 0;
    // Tweens that callbacks create meanwhile are not part of this kill.
    const std::size_t size = pool.Size();
    for (std::uint32_t i = 0; i < size; ++i) {
        const TweenRecord& r = pool.At(i);
        if (r.state != TweenState::Playing || r.system != this) continue;
        // The scan covers the pool, not `roots`, so entries inside sequences match too. A tween
        // tied to the object only through an owner component does not.
        if (r.target.Id() != id && r.link.Id() != id) continue;
        KillRecord({i, r.generation}, complete);
        ++count;
    }
    return count;
}

// `End` runs no callbacks and leaves `roots` alone, so iterating it directly works; the next
// `Animate` removes the ended ids.
void TweenSystem::KillAll() {
    CallbackScope scope(*this);
    for (const TweenId id : roots)
        if (Find(id)) End(id.index);
}

// Also true for a tween in its delay or an entry whose turn in a sequence has not come.
bool TweenSystem::IsTweening(const GameObject& object) const {
    const ObjectId id = object.Id();
    TweenPool& pool = Pool();
    for (std::uint32_t i = 0; i < pool.Size(); ++i) {
        const TweenRecord& r = pool.At(i);
        if (r.state == TweenState::Playing && r.system == this && (r.target.Id() == id || r.link.Id() == id))
            return true;
    }
    return false;
}

// A sequence counts as one, whatever it holds. The checks are needed because `roots` can hold
// ended or joined tweens until the next sweep.
std::size_t TweenSystem::PlayingCount() const {
    std::size_t count = 0;
    for (const TweenId id : roots)
        if (const TweenRecord* r = Find(id); r && !r->parent.IsValid()) ++count;
    return count;
}

TweenRecord& TweenSystem::EditableSequence(TweenId sequence, const char* where) {
    TweenRecord* s = Find(sequence);
    if (!s || s->kind != TweenKind::Sequence)
        throw std::logic_error(std::string(where) + ": the sequence is not active (it has ended, or the handle is none)");
    if (s->advanced)
        throw std::logic_error(std::string(where) +
                               ": the sequence already plays; add its entries in the frame in which it is created");
    // The outer sequence took this one's length when it was added, so entries added later would
    // not be counted in its duration.
    if (s->parent.IsValid())
        throw std::logic_error(std::string(where) +
                               ": the sequence already belongs to another sequence; fill it before adding it there");
    return *s;
}

// All checks come before the first change, so a refused call leaves both the sequence and the
// entry as they were.
void TweenSystem::AddEntry(TweenId sequence, TweenId entry, double atSeconds, const char* where) {
    TweenRecord& s = EditableSequence(sequence, where);
    // The message is built only for a refusal: adding is on the frame's path.
    auto call = [where] { return std::string(where); };
    if (!std::isfinite(atSeconds) || atSeconds < 0.0)
        throw std::invalid_argument(call() + ": the time must be a finite number of seconds, at least 0 (got " +
                                    std::to_string(atSeconds) + ")");
    TweenRecord* e = Find(entry);
    if (!e) throw std::logic_error(call() + ": the tween to add is not active (it has ended, or the handle is none)");
    if (e->system != s.system) throw std::logic_error(call() + ": the tween to add belongs to another scene");
    if (e->parent.IsValid()) throw std::logic_error(call() + ": the tween to add already belongs to a sequence");
    if (e->advanced)
        throw std::logic_error(call() + ": the tween to add already plays on its own; add it in the frame in which "
                                      "it is created");
    // Such a tween has no end time, and `Total` gives -1 for it, which would be useless in the
    // duration below.
    if (e->loops < 0) throw std::logic_error(call() + ": a tween that loops forever cannot be part of a sequence");
    for (TweenId p = sequence; p.IsValid();) {
        if (p == entry) throw std::logic_error(call() + ": a sequence cannot hold itself");
        const TweenRecord* parent = Find(p);
        p = parent ? parent->parent : TweenId{};
    }
    // From here on the sequence drives the entry: `Animate` skips it, and its time counts from
    // `position` instead of its creation.
    e->parent = sequence;
    e->position = atSeconds;
    // Upper bound puts an entry behind those with the same time: adding at 1 to entries at 0, 1
    // and 2 inserts it third, which keeps the order of adding.
    auto at = std::upper_bound(s.children.begin(), s.children.end(), atSeconds,
                               [](double t, TweenId c) { return t < Pool().At(c.index).position; });
    s.children.insert(at, entry);
    // The duration is the latest end of any entry: with 2 so far, an entry at 1.5 with a 0.5 delay
    // and two 1-second rounds raises it to 4.
    s.duration = std::max(s.duration, atSeconds + e->Total());
    s.lastPosition = atSeconds;
}

}  // namespace engine
