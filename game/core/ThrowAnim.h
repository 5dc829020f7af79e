#pragma once
// The throw arc: every food object that changes holder (box or shelf to the
// hand, hand to a shelf, shelf to the board, dish to a customer's table) flies
// along a parabola, turns to a small random yaw on the way and lands with a
// short squash and stretch.
//
// Four owners start such hand-offs (the carry stack, a shelf, a station, a
// customer). They share one routine and differ only in the space the flight is
// evaluated in, the arc height and what happens at the landing, which is what
// `ThrowStyle` says. Each owner keeps its own `ThrowAnim` member that fills in
// its style and calls `game::ThrowAnim` below.
//
// A hand-off keeps nothing on the owner: several run side by side. It is made
// of three tweens (rotation, flight, landing scale) tied to the item and to the
// owner, so it ends silently when either is destroyed; it cannot be cancelled.
// Throws happen all the time (every dish, every bill), so one allocates nothing
// once as many have flown at once before: the flight's values sit in a kept
// record and the landing steps are small inline callables.

#include <cstddef>
#include <glm/vec3.hpp>
#include <new>
#include <type_traits>

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace game {

/// Point of the arc from `start` to `end` at parameter `t` (0 ≤ t ≤ 1), rising
/// `height` above the straight line at t = 0.5: the straight line uses clamp01(t),
/// the rise 4·h·t·(1 − t) uses t as given. Pure; world units.
glm::vec3 Throw(const glm::vec3& start, const glm::vec3& end, float height, float t);

/// A landing step: any callable taking the item, kept inline (no allocation). It may
/// capture up to `kCapacity` bytes of trivially copyable values (pointers, Refs, flags);
/// a larger or owning capture is refused when it is compiled. Empty when default-made.
class ThrowCallback {
public:
    /// Bytes a capture may take (a Ref and a pointer and a flag fit).
    static constexpr std::size_t kCapacity = 32;

    /// Empty.
    ThrowCallback() = default;
    ThrowCallback(std::nullptr_t) {}
    /// Keeps a copy of `callable`.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, ThrowCallback> &&
                                                std::is_invocable_v<const F&, engine::GameObject&>>>
    ThrowCallback(F callable) {
        static_assert(sizeof(F) <= kCapacity, "a landing step captures at most ThrowCallback::kCapacity bytes");
        static_assert(alignof(F) <= alignof(std::max_align_t), "a landing step's capture is over-aligned");
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "a landing step captures plain values only (pointers, Refs, flags): it is copied as bytes");
        ::new (static_cast<void*>(storage)) F(callable);
        invoke = [](const void* at, engine::GameObject& item) { (*static_cast<const F*>(at))(item); };
    }

    /// True when a callable is set.
    explicit operator bool() const { return invoke != nullptr; }
    /// Runs it; must be set.
    void operator()(engine::GameObject& item) const { invoke(storage, item); }

private:
    alignas(std::max_align_t) unsigned char storage[kCapacity] = {};
    void (*invoke)(const void*, engine::GameObject&) = nullptr;
};

/// What distinguishes one owner's hand-off from another's.
struct ThrowStyle {
    /// Space of the start point and the target.
    enum class Space {
        World,  ///< world coordinates
        Local,  ///< local to the item's parent at the start (an anchor the item follows)
    };
    Space space = Space::World;
    /// Arc height h: `height`, plus the item's world height at the start when `heightFromItem`.
    float height = 2.5f;
    bool heightFromItem = false;
    /// Landing scale steps: to `squash` in 0.1 s, then to `rest` in 0.07 s.
    glm::vec3 squash{1.5f, 0.8f, 1.5f};
    glm::vec3 rest{1.0f, 1.0f, 1.0f};
    /// Runs when the flight reaches its target, before the scale steps start (may re-parent the item).
    ThrowCallback onLanding;
    /// Runs when the scale steps are done.
    ThrowCallback onSettled;

    /// The carry stack: local to the hand anchor, h = item height + 1.5, lands at 0.45.
    static ThrowStyle Player();
    /// A shelf: local to its anchor, h = item height + 0.5; rest 1.25 when handing over, else 1.
    static ThrowStyle Shelf(bool handOver);
    /// A station: world space, h = 2.5, lands at 1.
    static ThrowStyle Station();
    /// A customer: world space, h = 2.5, lands at 1.25.
    static ThrowStyle Customer();
};

/// Durations the landing takes, seconds.
inline constexpr double kThrowSquashSeconds = 0.1;
inline constexpr double kThrowRestSeconds = 0.07;
/// Seconds of the turn to the random yaw, which runs beside the flight.
inline constexpr double kThrowTurnSeconds = 0.15;
/// Largest random yaw either way, degrees.
inline constexpr float kThrowMaxYaw = 15.0f;

/// Starts a hand-off of `item` to `target` (in the style's space) over `seconds`
/// and returns at once. The yaw is drawn from the run's random source of `owner`'s
/// scene; the tweens end with `owner` and with `item`.
void ThrowAnim(engine::Component& owner, engine::GameObject& item, const glm::vec3& target, float seconds,
               const ThrowStyle& style);

}  // namespace game
