#include "game/GameComponents.h"

#include "engine/EngineComponents.h"
#include "game/core/LevelFlowRegistration.h"
#include "game/dining/BeltRegistration.h"

namespace game {

void RegisterGameComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngineComponents();
    RegisterLevelFlowComponents();
    RegisterBeltComponents();
}

}  // namespace game
