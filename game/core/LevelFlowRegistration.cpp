#include "game/core/LevelFlowRegistration.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/core/Loading.h"

namespace game {

void RegisterLevelFlowComponents() {
    auto& r = engine::ComponentRegistry::Global();
    r.Add<Loading>("Loading");
}

}  // namespace game
