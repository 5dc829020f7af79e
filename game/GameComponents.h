#pragma once
// Registers every game component type, with its fields and callable methods,
// so scene and template files can name them.

namespace game {

void RegisterGameComponents();

}  // namespace game
