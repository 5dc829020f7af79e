#pragma once

namespace game {

/// Registers the loading scene's component and the level's game manager.
void RegisterLevelFlowComponents();

}  // namespace game
