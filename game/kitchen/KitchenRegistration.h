#pragma once

namespace game {

/// Registers the kitchen's stations, shelves and workers with their designer
/// fields and the methods that timers, scheduled calls and animation events call.
void RegisterKitchenComponents();

}  // namespace game
