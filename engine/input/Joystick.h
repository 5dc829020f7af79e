#pragma once
// The on-screen joystick in a scene. In every frame's input stage, while the
// stick is held, it calls its `onMove` bindings with the deflection (x right,
// y forward, at most 1 long); in the first input stage after the stick is let
// go it calls its `onRelease` bindings, once.
//
//   engine::Joystick::RegisterMoveHandler("Move", &PlayerController::Move);
//   {"type": "Joystick", "onMove": [{"target": "player", "method": "Move"}],
//                        "onRelease": [{"target": "player", "method": "StopMove"}]}
//
// A joystick that is disabled (or whose object goes inactive) while held lets
// go at once: its release bindings run then, so nothing keeps walking.

#include <glm/vec2.hpp>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/ui/EventBinding.h"

namespace engine {

struct StickState;

class Joystick : public Component {
public:
    /// Called every frame while held, with the deflection.
    std::vector<Vec2Binding> onMove;
    /// Called once when the stick is let go.
    std::vector<EventBinding> onRelease;
    /// Deflections shorter than this are reported as (0, 0) (still held).
    float deadZone = 0.0f;

    /// Enabled joysticks are fed in the input stage; disabling a held one lets go.
    void OnEnable() override;
    void OnDisable() override;

    bool IsHeld() const { return held; }
    /// The deflection last reported (zero when not held).
    glm::vec2 Deflection() const { return deflection; }

    /// One input stage: reports the frame's stick (by the InputSystem).
    void Feed(const StickState& stick);

    /// Registers `void T::name(glm::vec2)` (or const glm::vec2&) for move bindings.
    template <class T, class Param>
    static void RegisterMoveHandler(std::string name, void (T::*fn)(Param)) {
        ArgumentHandlers<glm::vec2>::Register(std::move(name), fn);
    }

private:
    void LetGo();
    bool held = false;
    glm::vec2 deflection{0.0f};
};

}  // namespace engine
