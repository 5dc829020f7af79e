/*
 * Hands the delay to the scene and keeps no timer.
 */
#include "game/core/AudoDestroy.h"

#include "engine/scene/Scene.h"

namespace game {

void AudoDestroy::Start() { GetScene().Destroy(GetObject(), kLifetime); }

}  // namespace game
