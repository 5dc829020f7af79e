#pragma once
// Tests reach a scene's subsystems as the game does: through its level.

#include "engine/scene/Scene.h"
#include "game/core/Level.h"

namespace gametest {

inline game::Level& LevelOf(engine::Scene& scene) { return scene.System<game::Level>(); }

}  // namespace gametest
