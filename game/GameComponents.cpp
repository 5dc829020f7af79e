/*
 * Puts the engine's component types, then the game's groups, and last the number ranges for their
 * fields into the shared registries. A static flag turns later calls into no-ops, so any program
 * that loads content can call it first without asking whether it already ran.
 */
#include "game/GameComponents.h"

#include "engine/EngineComponents.h"
#include "game/ContentRanges.h"
#include "game/core/CoreRegistration.h"
#include "game/core/FeedbackRegistration.h"
#include "game/core/LevelFlowRegistration.h"
#include "game/dining/BeltRegistration.h"
#include "game/dining/DiningRegistration.h"
#include "game/kitchen/KitchenRegistration.h"
#include "game/player/PlayerRegistration.h"
#include "game/progression/ProgressionRegistration.h"
#include "game/util/UtilRegistration.h"

namespace game {

void RegisterGameComponents() {
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a call from inside a registration would return at once.
    done = true;
    engine::RegisterEngineComponents();
    RegisterCoreComponents();
    RegisterLevelFlowComponents();
    RegisterFeedbackComponents();
    RegisterUtilComponents();
    RegisterPlayerComponents();
    RegisterKitchenComponents();
    RegisterBeltComponents();
    RegisterDiningComponents();
    RegisterProgressionComponents();
    RegisterContentRanges();
}

}  // namespace game
