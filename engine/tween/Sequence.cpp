/*
 * Builds sequences by turning each call into an entry at a position on the sequence's timeline. A
 * Sequence is only a handle: the timeline's length and the last entry's position live in its pool
 * record, and the TweenSystem found through that record adds the entries. Each building call
 * returns a handle to the same sequence, so calls can be chained.
 */
#include "engine/tween/Sequence.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/scene/Scene.h"
#include "engine/tween/TweenPool.h"
#include "engine/tween/TweenSystem.h"

namespace engine {
namespace {

// The kind is checked as well because a Sequence handle can be made from any tween id.
TweenSystem& SystemOf(TweenId sequence, const char* call) {
    const TweenRecord* s = Pool().Find(sequence);
    if (!s || s->kind != TweenKind::Sequence)
        throw std::logic_error(std::string(call) + ": the sequence is not active (it has ended, or the handle is none)");
    return *s->system;
}

}  // namespace

Sequence Sequence::Create(Scene& scene) {
    return Sequence(scene.System<TweenSystem>().Create(TweenKind::Sequence, nullptr, 0.0, "Sequence::Create"));
}

Sequence Sequence::Append(Tween tween) const {
    TweenSystem& system = SystemOf(Id(), "Sequence::Append");
    const double at = system.EditableSequence(Id(), "Sequence::Append").duration;
    system.AddEntry(Id(), tween.Id(), at, "Sequence::Append");
    return *this;
}

Sequence Sequence::Join(Tween tween) const {
    TweenSystem& system = SystemOf(Id(), "Sequence::Join");
    // After a 0.2 s tween at 0 and a second tween appended at 0.2, Join also places its tween at
    // 0.2.
    const double at = system.EditableSequence(Id(), "Sequence::Join").lastPosition;
    system.AddEntry(Id(), tween.Id(), at, "Sequence::Join");
    return *this;
}

Sequence Sequence::Insert(double atSeconds, Tween tween) const {
    SystemOf(Id(), "Sequence::Insert").AddEntry(Id(), tween.Id(), atSeconds, "Sequence::Insert");
    return *this;
}

Sequence Sequence::AppendInterval(double seconds) const {
    TweenSystem& system = SystemOf(Id(), "Sequence::AppendInterval");
    TweenRecord& s = system.EditableSequence(Id(), "Sequence::AppendInterval");
    if (!std::isfinite(seconds) || seconds < 0.0)
        throw std::invalid_argument("Sequence::AppendInterval: the pause must be a finite number of seconds, at least 0 "
                                    "(got " + std::to_string(seconds) + ")");
    // Only the length grows; lastPosition stays, so a Join after a pause still starts beside the
    // last entry, not after the pause.
    s.duration += seconds;
    return *this;
}

Sequence Sequence::AppendCallback(std::function<void()> callback) const {
    TweenSystem& system = SystemOf(Id(), "Sequence::AppendCallback");
    const double at = system.EditableSequence(Id(), "Sequence::AppendCallback").duration;
    return InsertCallback(at, std::move(callback));
}

Sequence Sequence::InsertCallback(double atSeconds, std::function<void()> callback) const {
    TweenSystem& system = SystemOf(Id(), "Sequence::InsertCallback");
    // Called for its check alone, before the callback's record is created.
    system.EditableSequence(Id(), "Sequence::InsertCallback");
    const TweenId entry = system.Create(TweenKind::Callback, nullptr, 0.0, "Sequence::InsertCallback");
    // A callback entry is a record of zero length whose function sits in onComplete.
    Pool().At(entry.index).onComplete = std::move(callback);
    try {
        system.AddEntry(Id(), entry, atSeconds, "Sequence::InsertCallback");
    } catch (...) {
        // The entry was created on its own, so when it can't be added it must be ended here or it
        // would remain outside any sequence.
        Tween(entry).Kill();
        throw;
    }
    return *this;
}

double Sequence::Duration() const {
    const TweenRecord* s = Pool().Find(Id());
    // Unlike the building calls, this accepts an ended or none handle and gives 0.
    return s && s->kind == TweenKind::Sequence ? s->duration : 0.0;
}

}  // namespace engine
