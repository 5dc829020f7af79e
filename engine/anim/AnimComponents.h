#pragma once
// Registers the animation component types with the global component registry:
// "Animator" (fields "controller", "keepStateOnDisable") and the base type
// "AnimatorStateBehaviour" (field "state") that state behaviours inherit.
// Safe to call more than once.

namespace engine {

void RegisterAnimComponents();

}  // namespace engine
