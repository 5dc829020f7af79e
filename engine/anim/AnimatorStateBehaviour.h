#pragma once
// Base of components that belong to one animation state: put one on the
// animator's object with "state" naming the state that carries it, and its
// OnStateEnter runs each time the animator enters that state.
//
//   registry.Add<AnimationSetBool>("AnimationSetBool")
//       .Inherit(*registry.Find("AnimatorStateBehaviour"))   // the "state" field
//       .Field("m_boolName", &AnimationSetBool::m_boolName);
//
// The base type "AnimatorStateBehaviour" is registered by RegisterAnimComponents
// (run it before the game's registration); it cannot be created by itself.

#include <string>

#include "engine/anim/AnimatorStateListener.h"
#include "engine/scene/Component.h"

namespace engine {

class AnimatorStateBehaviour : public Component, public AnimatorStateListener {
public:
    /// Name of the state this behaviour belongs to (content field "state").
    std::string state;

    /// Runs when the animator on this object enters `state`.
    virtual void OnStateEnter(Animator& animator) = 0;

    void OnAnimatorStateEnter(Animator& animator, std::string_view entered) final;
};

}  // namespace engine
