/*
 * Turns the per-frame stick state into move and release callbacks, with enabling and disabling
 * controlling whether the scene's InputSystem feeds it.
 */
#include "engine/input/Joystick.h"

#include <cmath>

#include "engine/input/InputService.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/Scene.h"

namespace engine {

void Joystick::OnEnable() { GetScene().System<InputSystem>().AddJoystick(*this); }

void Joystick::OnDisable() {
    GetScene().System<InputSystem>().RemoveJoystick(*this);
    if (held) LetGo();
}

void Joystick::Feed(const StickState& stick) {
    if (!stick.held) {
        if (held) LetGo();
        return;
    }
    held = true;
    deflection = stick.deflection;
    if (std::sqrt(deflection.x * deflection.x + deflection.y * deflection.y) < deadZone) deflection = glm::vec2(0.0f);
    const std::size_t count = onMove.size();
    for (std::size_t i = 0; i < count && i < onMove.size(); ++i) onMove[i].Invoke(deflection);
}

// The state is cleared before the bindings run, so a handler sees the stick as released, and one
// that disables this joystick does not trigger a second release.
void Joystick::LetGo() {
    held = false;
    deflection = glm::vec2(0.0f);
    const std::size_t count = onRelease.size();
    for (std::size_t i = 0; i < count && i < onRelease.size(); ++i) onRelease[i].Invoke();
}

}  // namespace engine
