#pragma once
// Reacting to an animator entering a state. Any component on the animator's
// object that also derives from AnimatorStateListener is told each time the
// animator enters a state (the default state at start included, and every
// re-entry), enabled or not, in component order, during the animator's update
// of that frame. AnimatorStateBehaviour is the ready-made form bound to one
// state by name, as content uses it.

#include <string_view>

namespace engine {

class Animator;

class AnimatorStateListener {
public:
    virtual ~AnimatorStateListener() = default;
    /// `state` is the entered state's name; valid for the call only.
    virtual void OnAnimatorStateEnter(Animator& animator, std::string_view state) = 0;
};

}  // namespace engine
