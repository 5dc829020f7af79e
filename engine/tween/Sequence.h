#pragma once
// A tween sequence: tweens, pauses and callbacks laid out on one timeline.
//
//   engine::Sequence::Create(GetScene())
//       .Append(engine::Tween::Scale(board, 1.35f * s, 0.2))
//       .Append(engine::Tween::Scale(board, 0.9f * s, 0.15))
//       .Join(engine::Tween::LocalRotate(lid, glm::vec3(0, 0, 120), 0.15))
//       .AppendInterval(0.1)
//       .AppendCallback([this] { Ready(); })
//       .SetOwner(*this);
//
// Build the whole sequence right where it is created: its timeline starts like
// any tween's (see Tween.h) and it refuses new entries once it has started.
// An entry takes its start values when its turn comes, so a later entry starts
// where the earlier ones left off. Each entry still ends with its own target:
// an entry whose object is gone drops out silently and the rest plays on. The
// sequence itself ends with its owner and link (SetOwner/SetLink); killing it
// stops every entry where it stands.
//
// Adding a tween that already plays, already belongs to a sequence, loops
// forever, belongs to another scene or has ended throws std::logic_error.

#include <functional>

#include "engine/tween/Tween.h"

namespace engine {

class Sequence : public Tween {
public:
    /// The none handle.
    Sequence() = default;
    /// Handle of an existing sequence id.
    explicit Sequence(TweenId id) : Tween(id) {}

    /// A new, empty sequence in `scene`; it starts playing like a tween.
    static Sequence Create(Scene& scene);

    /// Adds `tween` after everything added so far (after the end of the timeline).
    Sequence Append(Tween tween) const;
    /// Adds `tween` at the start time of the entry added last (plays beside it).
    Sequence Join(Tween tween) const;
    /// Adds `tween` at `atSeconds` from the sequence's start.
    Sequence Insert(double atSeconds, Tween tween) const;
    /// Extends the timeline by a pause of `seconds`.
    Sequence AppendInterval(double seconds) const;
    /// Calls `callback` at the end of the timeline so far.
    Sequence AppendCallback(std::function<void()> callback) const;
    /// Calls `callback` at `atSeconds` from the sequence's start.
    Sequence InsertCallback(double atSeconds, std::function<void()> callback) const;

    /// Length of the timeline in seconds, without the sequence's own delay.
    double Duration() const;

    // Options of the whole sequence (see Tween); easing, relative values and
    // loops are for single tweens.

    /// Waits `seconds` before the timeline starts.
    Sequence SetDelay(double seconds) const { return Sequence(Tween::SetDelay(seconds).Id()); }
    /// Runs once after the last entry (not when killed or when its owner or link is gone).
    Sequence OnComplete(std::function<void()> callback) const {
        return Sequence(Tween::OnComplete(std::move(callback)).Id());
    }
    /// Runs after every advance of the timeline.
    Sequence OnUpdate(std::function<void()> callback) const {
        return Sequence(Tween::OnUpdate(std::move(callback)).Id());
    }
    /// Ends the whole sequence silently once `owner` is destroyed.
    Sequence SetOwner(Component& owner) const { return Sequence(Tween::SetOwner(owner).Id()); }
    /// Ends the whole sequence silently once `link` is destroyed.
    Sequence SetLink(GameObject& link) const { return Sequence(Tween::SetLink(link).Id()); }
    Tween SetEase(Ease) const = delete;
    Tween SetRelative(bool) const = delete;
    Tween SetLoops(int, LoopType) const = delete;
};

}  // namespace engine
