#include "game/core/ThrowAnim.h"

#include <algorithm>

#include "engine/scene/GameObject.h"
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

void Land(engine::Component& owner, engine::GameObject& item, const ThrowStyle& style) {
    if (style.onLanding) style.onLanding(item);
    engine::Sequence settle = engine::Sequence::Create(owner.GetScene())
                                  .Append(engine::Tween::Scale(item, style.squash, kThrowSquashSeconds))
                                  .Append(engine::Tween::Scale(item, style.rest, kThrowRestSeconds));
    if (style.onSettled) {
        engine::Ref<engine::GameObject> landed(item);
        auto settled = style.onSettled;
        settle.OnComplete([landed, settled] {
            if (engine::GameObject* it = landed.Get()) settled(*it);
        });
        settle.SetOwner(owner);
    }
}

}  // namespace

void ThrowAnim(engine::Component& owner, engine::GameObject& item, const glm::vec3& target, float seconds,
               ThrowStyle style) {
    const float yaw = Rng(owner).Range(-kThrowMaxYaw, kThrowMaxYaw);
    engine::Tween::LocalRotate(item, glm::vec3(0.0f, yaw, 0.0f), kThrowTurnSeconds).SetOwner(owner);

    engine::Transform& placement = item.GetTransform();
    const bool local = style.space == ThrowStyle::Space::Local;
    const glm::vec3 start = local ? placement.LocalPosition() : placement.Position();
    // The player and shelf arcs take their height from the item's world height but
    // apply it in the anchor's space, so the item follows the anchor while it flies.
    const float height = style.height + (style.heightFromItem ? placement.Position().y : 0.0f);

    engine::GameObject* flying = &item;  // the flight tween ends with its target
    engine::Component* by = &owner;      // and with its owner
    engine::Tween::Float(item, 0.0f, 1.0f, seconds,
                         [flying, start, target, height, local](float t) {
                             const glm::vec3 at = Throw(start, target, height, t);
                             if (local)
                                 flying->GetTransform().SetLocalPosition(at);
                             else
                                 flying->GetTransform().SetPosition(at);
                         })
        .SetEase(engine::Ease::Linear)
        .SetOwner(owner)
        .OnComplete([by, flying, style = std::move(style)] { Land(*by, *flying, style); });
}

}  // namespace game
