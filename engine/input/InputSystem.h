#pragma once
// The input stage of a scene (stage 3 of the frame): reads the run's
// InputService once, hands its clicks to the UI and its stick to every
// enabled Joystick, in the order they were enabled.
//
// In a scene of a runtime the source is the runtime's InputService; a bare
// test scene gets one of its own (Source()), or uses one set with SetSource.
// Frame numbers are the runtime's frame count (the scene's without one).

#include <memory>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/SceneSystem.h"

namespace engine {

class InputService;
class Joystick;

class InputSystem : public SceneSystem {
public:
    explicit InputSystem(Scene& scene);
    ~InputSystem() override;

    /// The service this scene reads.
    InputService& Source();
    /// Reads `service` instead (it must outlive this system, or be unset with nullptr).
    void SetSource(InputService* service) { chosen = service; }

    /// Stage 3: the service's frame, then clicks to the UI, then the stick to the joysticks.
    void Input(double deltaTime) override;

    // --- used by Joystick ---------------------------------------------------------
    void AddJoystick(Joystick& joystick);
    void RemoveJoystick(Joystick& joystick);

private:
    InputService* chosen = nullptr;
    std::unique_ptr<InputService> own;
    std::vector<ObjectId> joysticks;
};

}  // namespace engine
