/*
 * Acts on the animator passed in, so it stores none.
 */
#include "game/core/AnimationSetBool.h"

#include "engine/anim/Animator.h"

namespace game {

void AnimationSetBool::OnStateEnter(engine::Animator& animator) { animator.SetBool(m_boolName, false); }

}  // namespace game
