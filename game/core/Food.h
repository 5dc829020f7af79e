#pragma once
// Marker on food templates: tells food objects apart from other scene objects.

#include "engine/scene/Component.h"

namespace game {

class Food : public engine::Component {};

}  // namespace game
