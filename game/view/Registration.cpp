/*
 * Forwards to the component registration, so callers needn't include its header.
 */
#include "game/view/Registration.h"

#include "game/GameComponents.h"

namespace game::view {

void RegisterGame() { RegisterGameComponents(); }

}  // namespace game::view
