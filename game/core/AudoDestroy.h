#pragma once
// A self-removing effect: its object goes 2.5 s after it first becomes active
// (not after it is created inactive, so pooled-in-scene templates work too).

#include "engine/scene/Component.h"

namespace game {

class AudoDestroy : public engine::Component {
public:
    /// Seconds from first activation to removal.
    static constexpr double kLifetime = 2.5;

    void Start() override;
};

}  // namespace game
