#pragma once

namespace game {

/// Registers the dining-room components (tables, table manager, spawner,
/// plate counter, customers, faces) with their designer-set fields and the
/// methods their scheduled calls name. Safe to call more than once.
void RegisterDiningComponents();

}  // namespace game
