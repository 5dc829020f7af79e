#pragma once
// The per-scene tween player: advances every tween of its scene in the frame's
// tween stage (Animate) and runs their completion callbacks there.
//
// Obtained by scene.System<TweenSystem>(); Tween's creation functions find it
// through their target's scene, so game code rarely names it. Create it when
// the scene is set up if its first tween may start inside another system's
// stage (a trigger callback during the physics step): the scene's list of
// systems must not grow while the scene walks it. Tween records
// live in one pool shared by all scenes and are reused, so a frame in which no
// tween is created allocates nothing. Destroying the scene ends its tweens
// without callbacks.
//
// Order: tweens advance in creation order (a sequence's entries in timeline
// order), so of two tweens driving the same value the newer one wins. A tween
// created inside a callback of this stage gets its first advance in the same
// stage; a callback that starts a zero-second tween that starts itself again
// therefore never lets the stage end, as any unbounded recursion would.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/SceneSystem.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace engine {

class GameObject;
struct TweenRecord;
enum class TweenKind : std::uint8_t;

class TweenSystem : public SceneSystem {
public:
    /// Made by Scene::System<TweenSystem>(); lives as long as its scene.
    explicit TweenSystem(Scene& scene);
    /// Ends every tween of the scene without callbacks; their handles read as inactive.
    ~TweenSystem() override;

    /// Stage 6: advances every tween to the scene's Time(); `deltaTime` is not
    /// summed (the scene clock is), so tweens never drift from their deadlines.
    void Animate(double deltaTime) override;

    /// Ends every tween whose target or link is `object` (also entries inside
    /// sequences): where they stand, or at their end with callbacks when
    /// `complete`. Children of `object` keep their tweens. Returns how many.
    int KillTweensOf(const GameObject& object, bool complete = false);
    /// Ends every tween of this scene where it stands, without callbacks.
    void KillAll();
    /// True while a tween targets or links `object`.
    bool IsTweening(const GameObject& object) const;
    /// Top-level tweens and sequences still playing (entries of sequences not counted).
    std::size_t PlayingCount() const;

    /// Curve given to new tweens that name none.
    Ease defaultEase = kDefaultEase;

private:
    friend class Tween;
    friend class Sequence;
    struct CallbackScope;

    TweenId Create(TweenKind kind, GameObject* target, double seconds, const char* where);
    void AddEntry(TweenId sequence, TweenId entry, double atSeconds, const char* where);
    TweenRecord& EditableSequence(TweenId sequence, const char* where);
    static TweenRecord* Find(TweenId id);
    bool Advance(std::uint32_t index, double elapsed);
    bool AdvanceSequence(std::uint32_t index, double local);
    void Begin(TweenRecord& record);
    static void Apply(TweenRecord& record, float eased);
    static bool Alive(const TweenRecord& record);
    void Finish(std::uint32_t index);
    void End(std::uint32_t index);
    void KillRecord(TweenId id, bool complete);
    void Retire(std::uint32_t index);
    void FlushRetired();

    std::vector<TweenId> roots;  ///< top-level tweens, creation order
    std::vector<std::uint32_t> retired;  ///< ended records waiting until no callback can still be running
    int callbackDepth = 0;
};

}  // namespace engine
