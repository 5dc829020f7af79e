#pragma once

namespace game {

/// Registers the player's components (movement, carry stack, boxes, cash, piles)
/// and the kitchen's progress ring, need icon and cutting-board marker, with
/// their designer fields and the methods timers, buttons and animation events call.
void RegisterPlayerComponents();

}  // namespace game
