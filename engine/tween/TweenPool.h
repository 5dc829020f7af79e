#pragma once
// Internal to engine/tween: the records behind Tween handles. Game code uses
// Tween.h, Sequence.h and TweenSystem.h.
//
// One pool for the process (the game runs on one thread), so a handle finds
// its record without knowing its scene. Records sit in a deque: a callback may
// create tweens while the player holds a reference to the record it runs, and
// deque growth at the back keeps references valid. An ended record keeps its
// slot (under a new generation, so handles read it as gone) until its player
// retires it, which happens once no callback of it can still be running.

#include <cstdint>
#include <deque>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace engine {

class Component;
class GameObject;
class TweenSystem;

enum class TweenKind : std::uint8_t {
    Move, LocalMove, LocalMoveAxis, Scale, LocalRotate, Rotate, LookAt, Float, Interval, Callback, Sequence,
};

enum class TweenState : std::uint8_t {
    Free,     ///< on the free list
    Playing,  ///< created, maybe still in its delay
    Ended,    ///< generation already moved on; waiting to be retired
};

struct TweenRecord {
    std::uint32_t generation = 1;
    TweenState state = TweenState::Free;
    TweenKind kind = TweenKind::Interval;
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    AxisConstraint constraint = AxisConstraint::None;
    std::uint8_t axis = 0;  ///< LocalMoveAxis: 0 x, 1 y, 2 z
    bool relative = false;
    bool advanced = false;  ///< its clock has run (also inside its delay)
    bool started = false;   ///< start values taken
    TweenSystem* system = nullptr;

    Ref<GameObject> target;  ///< none for float tweens of a scene, intervals, callbacks and sequences
    Ref<GameObject> link;
    Ref<Component> owner;

    // End value as given, and the values the tween runs between once started.
    glm::vec3 endVector{0.0f}, fromVector{0.0f}, toVector{0.0f};
    glm::quat endRotation{1, 0, 0, 0}, fromRotation{1, 0, 0, 0}, toRotation{1, 0, 0, 0};
    float endFloat = 0.0f, fromFloat = 0.0f, toFloat = 0.0f;

    double delay = 0.0;
    double duration = 0.0;  ///< one round; for a sequence, its timeline
    int loops = 1;          ///< -1: forever
    double startTime = 0.0;  ///< scene time of creation (top-level records)
    double position = 0.0;   ///< start inside the parent sequence
    TweenId parent;          ///< the sequence holding this entry, or none

    std::function<void()> onComplete;
    std::function<void()> onUpdate;
    std::function<void(float)> setter;

    std::vector<TweenId> children;  ///< sequence entries by start time, then by order added
    double lastPosition = 0.0;      ///< sequence: start of the entry added last (for Join)

    /// delay + duration × rounds; negative when looping forever.
    double Total() const { return loops < 0 ? -1.0 : delay + duration * loops; }
};

class TweenPool {
public:
    /// A fresh record in state Playing, from the free list or a new slot.
    std::uint32_t Allocate();
    /// The live record of `id`, or nullptr when it has ended or never was.
    TweenRecord* Find(TweenId id);
    TweenRecord& At(std::uint32_t index) { return records[index]; }
    /// Moves a record to Ended: every handle to it reads as gone from now on.
    void MarkEnded(TweenRecord& record);
    /// Returns an Ended record to the free list, dropping its callbacks.
    void Release(std::uint32_t index);
    std::size_t Size() const { return records.size(); }

private:
    std::deque<TweenRecord> records;
    std::vector<std::uint32_t> freeSlots;
};

/// The process's pool.
TweenPool& Pool();

}  // namespace engine
