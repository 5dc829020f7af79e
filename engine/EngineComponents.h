#pragma once
// Registers the engine's own component types (colliders, bodies, agents,
// animators, audio sources, UI elements, camera rig, joystick) with the
// global component registry, so content files can name them.

namespace engine {

void RegisterEngineComponents();

}  // namespace engine
