#include "game/GameComponents.h"

#include "engine/EngineComponents.h"
#include "game/core/FeedbackRegistration.h"
#include "game/core/LevelFlowRegistration.h"
#include "game/dining/BeltRegistration.h"
#include "game/util/UtilRegistration.h"

namespace game {

void RegisterGameComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngineComponents();
    RegisterLevelFlowComponents();
    RegisterBeltComponents();
    RegisterFeedbackComponents();
    RegisterUtilComponents();
}

}  // namespace game
