#include "game/core/ThrowAnim.h"

#include <algorithm>
#include <cstdint>
#include <deque>

#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"
#include "game/core/GameServices.h"

namespace game {

glm::vec3 Throw(const glm::vec3& start, const glm::vec3& end, float height, float t) {
    // The rise above the straight line: 0 at both ends, `height` half way.
    auto rise = [height](float x) { return 4.0f * (height * x - height * x * x); };
    const float along = std::clamp(t, 0.0f, 1.0f);
    return {start.x + (end.x - start.x) * along, rise(t) + (start.y + (end.y - start.y) * along),
            start.z + (end.z - start.z) * along};
}

ThrowStyle ThrowStyle::Player() {
    ThrowStyle style;
    style.space = Space::Local;
    style.height = 1.5f;
    style.heightFromItem = true;
    style.rest = glm::vec3(0.45f);
    style.squash = style.rest * glm::vec3(1.5f, 0.8f, 1.5f);
    return style;
}

ThrowStyle ThrowStyle::Shelf(bool handOver) {
    ThrowStyle style;
    style.space = Space::Local;
    style.height = 0.5f;
    style.heightFromItem = true;
    style.rest = glm::vec3(handOver ? 1.25f : 1.0f);
    style.squash = style.rest * glm::vec3(1.25f, 0.9f, 1.25f);
    return style;
}

ThrowStyle ThrowStyle::Station() {
    ThrowStyle style;
    style.space = Space::World;
    style.height = 2.5f;
    style.rest = glm::vec3(1.0f);
    style.squash = glm::vec3(1.5f, 0.8f, 1.5f);
    return style;
}

ThrowStyle ThrowStyle::Customer() {
    ThrowStyle style;
    style.space = Space::World;
    style.height = 2.5f;
    style.rest = glm::vec3(1.25f);
    style.squash = style.rest * glm::vec3(1.5f, 0.8f, 1.5f);
    return style;
}

namespace {

// One hand-off in the air or landing. The tweens' callbacks hold a pointer to it
// (small enough for std::function's inline buffer), so a throw allocates nothing.
struct Flight {
    enum class Phase : std::uint8_t {
        Free,
        Flying,    ///< `live` is the flight tween
        Landing,   ///< inside the landing step
        Settling,  ///< `live` is the scale sequence, which runs `onSettled` at its end
    };
    Phase phase = Phase::Free;
    engine::TweenId live;
    engine::Component* owner = nullptr;
    engine::GameObject* item = nullptr;
    engine::Ref<engine::GameObject> landed;  ///< the item, for the settled step
    glm::vec3 start{0.0f}, target{0.0f};
    float height = 0.0f;
    bool local = false;
    ThrowStyle style;

    // A flight whose tween ended silently (its item or owner went) ran no callback: free too.
    bool Available() const {
        return phase == Phase::Free ||
               ((phase == Phase::Flying || phase == Phase::Settling) && !engine::Tween(live).IsActive());
    }
};

// The process's flights (the game runs on one thread; tween ids are process-wide too).
// A deque: a landing step may throw again while its own record is in use.
class Flights {
public:
    Flight& Take() {
        const std::size_t n = flights.size();
        for (std::size_t i = 0; i < n; ++i) {
            Flight& f = flights[(cursor + i) % n];
            if (!f.Available()) continue;
            cursor = (cursor + i + 1) % n;
            return f;
        }
        return flights.emplace_back();
    }

private:
    std::deque<Flight> flights;
    std::size_t cursor = 0;
};

Flights& InFlight() {
    static Flights flights;
    return flights;
}

void Land(Flight& flight) {
    flight.phase = Flight::Phase::Landing;
    engine::GameObject& item = *flight.item;
    engine::Component& owner = *flight.owner;
    const ThrowStyle& style = flight.style;
    if (style.onLanding) style.onLanding(item);
    engine::Sequence settle = engine::Sequence::Create(owner.GetScene())
                                  .Append(engine::Tween::Scale(item, style.squash, kThrowSquashSeconds))
                                  .Append(engine::Tween::Scale(item, style.rest, kThrowRestSeconds));
    if (!style.onSettled) {
        flight.phase = Flight::Phase::Free;
        return;
    }
    Flight* held = &flight;
    settle.OnComplete([held] {
        // The item may have gone meanwhile (the sequence only ends with its owner).
        held->phase = Flight::Phase::Free;
        if (engine::GameObject* it = held->landed.Get()) held->style.onSettled(*it);
    });
    settle.SetOwner(owner);
    flight.landed = item;
    flight.live = settle.Id();
    flight.phase = Flight::Phase::Settling;
}

}  // namespace

void ThrowAnim(engine::Component& owner, engine::GameObject& item, const glm::vec3& target, float seconds,
               const ThrowStyle& style) {
    const float yaw = Rng(owner).Range(-kThrowMaxYaw, kThrowMaxYaw);
    engine::Tween::LocalRotate(item, glm::vec3(0.0f, yaw, 0.0f), kThrowTurnSeconds).SetOwner(owner);

    engine::Transform& placement = item.GetTransform();
    Flight& flight = InFlight().Take();
    flight.owner = &owner;
    flight.item = &item;
    flight.local = style.space == ThrowStyle::Space::Local;
    flight.start = flight.local ? placement.LocalPosition() : placement.Position();
    flight.target = target;
    // The player and shelf arcs take their height from the item's world height but
    // apply it in the anchor's space, so the item follows the anchor while it flies.
    flight.height = style.height + (style.heightFromItem ? placement.Position().y : 0.0f);
    flight.style = style;
    flight.phase = Flight::Phase::Flying;

    // The flight tween ends with its target and with its owner: while it runs, both are there.
    Flight* held = &flight;
    flight.live = engine::Tween::Float(item, 0.0f, 1.0f, seconds,
                                       [held](float t) {
                                           const glm::vec3 at = Throw(held->start, held->target, held->height, t);
                                           if (held->local)
                                               held->item->GetTransform().SetLocalPosition(at);
                                           else
                                               held->item->GetTransform().SetPosition(at);
                                       })
                      .SetEase(engine::Ease::Linear)
                      .SetOwner(owner)
                      .OnComplete([held] { Land(*held); })
                      .Id();
}

}  // namespace game
