#pragma once
// Marks the cutting-board object of a station. No behaviour.

#include "engine/scene/Component.h"

namespace game {

class CuttingBoard : public engine::Component {};

}  // namespace game
