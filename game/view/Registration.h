#pragma once
// The game's one start-up entry for the programs around it: before they load
// content, they register the game's component types through here, so they
// include nothing of the game outside its view.

namespace game::view {

/// Registers every engine and game component type, with its fields and callable methods,
/// so scene and template files can name them. Runs once; later calls do nothing.
void RegisterGame();

}  // namespace game::view
