#pragma once
// Clears a bool parameter when the animator enters the state this behaviour
// belongs to, so a one-shot animation (an emote, a throw) does not replay as
// long as the flag that started it stays set.

#include <string>

#include "engine/anim/AnimatorStateBehaviour.h"

namespace game {

class AnimationSetBool : public engine::AnimatorStateBehaviour {
public:
    /// Name of the bool parameter set to false on entering the state. Level design.
    std::string m_boolName;

    void OnStateEnter(engine::Animator& animator) override;
};

}  // namespace game
