#pragma once
// What the two belt kinds share: finding the renderer that carries the belt
// material, writing "_Speed" into it, and giving a belt without a collider a
// mesh collider made from its visual.

#include <string>

#include "engine/physics/Collider.h"
#include "engine/scene/GameObject.h"

namespace game::belt {

/// The object's own renderer, else the first renderer among its children; null if none.
engine::GameObject* FindRenderer(engine::GameObject& belt);
/// Writes "_Speed": into the shared material, or into a private copy when `instanced`.
void WriteSpeed(engine::GameObject& renderer, bool instanced, float speed);
/// The belt's collider, or a mesh collider added from its visual's box.
engine::Collider* EnsureCollider(engine::GameObject& belt);

}  // namespace game::belt
