/*
 * Makes Joystick and its three content fields known to the global component registry, once per
 * process however often it is called.
 */
#include "engine/input/InputComponents.h"

#include "engine/input/Joystick.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

void RegisterInputComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Global()
        .Add<Joystick>("Joystick")
        .Field("onMove", &Joystick::onMove)
        .Field("onRelease", &Joystick::onRelease)
        .Field("deadZone", &Joystick::deadZone);
}

}  // namespace engine
