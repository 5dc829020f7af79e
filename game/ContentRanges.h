#pragma once
// What content may ask of the game's numbers: prices, counts, caps, speeds.

namespace game {

/// Sets the loader's ranges for the game's designer-set numbers (once per process).
void RegisterContentRanges();

}  // namespace game
