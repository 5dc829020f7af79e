/*
 * Calls the registration function of each engine module, from navigation to camera, and lets only
 * the first call through.
 */
#include "engine/EngineComponents.h"

#include "engine/anim/AnimComponents.h"
#include "engine/audio/AudioComponents.h"
#include "engine/camera/CameraComponents.h"
#include "engine/input/InputComponents.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/ui/UIComponents.h"

namespace engine {

void RegisterEngineComponents() {
    static bool done = false;
    if (done) return;
    // Set before the calls, so a nested call returns at once.
    done = true;
    RegisterNavComponents();
    RegisterAnimComponents();
    RegisterAudioComponents();
    RegisterPhysicsComponents();
    RegisterUIComponents();
    RegisterInputComponents();
    RegisterCameraComponents();
}

}  // namespace engine
