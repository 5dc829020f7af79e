#pragma once
// Short ways for game components to reach the run's services: the store,
// the random source, the content. Game scenes always run inside a Runtime.

#include <cassert>

#include "engine/prefs/PreferenceStore.h"
#include "engine/random/Random.h"
#include "engine/scene/Component.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"

namespace game {

inline engine::Runtime& RuntimeOf(const engine::Component& c) {
    engine::Runtime* rt = c.GetScene().GetRuntime();
    assert(rt && "game components run in a scene owned by a Runtime");
    return *rt;
}
inline engine::PreferenceStore& Prefs(const engine::Component& c) { return RuntimeOf(c).Prefs(); }
inline engine::Random& Rng(const engine::Component& c) { return RuntimeOf(c).GetRandom(); }
inline engine::Resources& Res(const engine::Component& c) { return RuntimeOf(c).GetResources(); }
/// Frame time; inside a physics step, the step time.
inline float DeltaTime(const engine::Component& c) { return static_cast<float>(c.GetScene().DeltaTime()); }

}  // namespace game
