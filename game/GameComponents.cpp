#include "game/GameComponents.h"

#include "engine/EngineComponents.h"

namespace game {

void RegisterGameComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::RegisterEngineComponents();
}

}  // namespace game
