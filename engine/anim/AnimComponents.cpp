/*
 * Ties content names to member pointers in the global component registry, on the first call only.
 */
#include "engine/anim/AnimComponents.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorStateBehaviour.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void RegisterAnimComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& registry = ComponentRegistry::Global();
    // Content refers to these strings, so renaming a C++ member must leave them as they are.
    registry.Add<Animator>("Animator")
        .Field("controller", &Animator::controller)
        .Field("keepStateOnDisable", &Animator::keepStateOnDisable);
    registry.Add<AnimatorStateBehaviour>("AnimatorStateBehaviour").Field("state", &AnimatorStateBehaviour::state);
}

}  // namespace engine
