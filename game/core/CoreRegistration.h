#pragma once
// Registers the core components (progress store and wallet, item and dish
// components, scene references) with their fields and callable methods.

namespace game {

void RegisterCoreComponents();

}  // namespace game
