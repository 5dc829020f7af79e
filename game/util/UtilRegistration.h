#pragma once

namespace game {

/// Registers the shared utility components (the outlined-text effect) and their fields.
void RegisterUtilComponents();

}  // namespace game
