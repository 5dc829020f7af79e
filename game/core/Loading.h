#pragma once
// The loading scene's one component: makes sure "Level" and its arrival key
// exist, then starts that level.

#include "engine/scene/Component.h"

namespace game {

/// The loading scene's one component: makes sure "Level" and its arrival key
/// exist, then starts that level.
class Loading : public engine::Component {
public:
    void Awake() override;
    /// Valid level numbers.
    static constexpr int kFirstLevel = 1, kLastLevel = 5;
};

}  // namespace game
