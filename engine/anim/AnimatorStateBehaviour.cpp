/*
 * Forwards a state entry to `OnStateEnter` only when the names match exactly.
 */
#include "engine/anim/AnimatorStateBehaviour.h"

namespace engine {

void AnimatorStateBehaviour::OnAnimatorStateEnter(Animator& animator, std::string_view entered) {
    if (entered == state) OnStateEnter(animator);
}

}  // namespace engine
