#pragma once

namespace game {

/// Registers the belt components (straight, curved, slat loop and its builder).
void RegisterBeltComponents();

}  // namespace game
