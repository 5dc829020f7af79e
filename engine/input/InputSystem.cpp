/*
 * Runs a scene's input stage: picks the service to read, has it fix the frame, then passes clicks
 * to the UI before the stick goes to the joysticks. Joysticks are kept as ids and resolved on each
 * use, so one that no longer resolves is skipped.
 */
#include "engine/input/InputSystem.h"

#include <algorithm>

#include "engine/input/InputService.h"
#include "engine/input/Joystick.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UISystem.h"

namespace engine {

// Nothing here may ask the runtime for its InputService: the service's own
// constructor creates this system for the scene that is playing.
InputSystem::InputSystem(Scene& scene) : SceneSystem(scene, 0) {}

// Looks the service up with FindService, which may return null, instead of Source(), which could
// create one during teardown. The pointer is cleared only if it still names this scene, because
// another scene may have taken it over.
InputSystem::~InputSystem() {
    InputService* service = chosen ? chosen : own.get();
    if (!service)
        if (Runtime* runtime = GetScene().GetRuntime()) service = runtime->FindService<InputService>();
    if (service && service->UIScene() == &GetScene()) service->SetUIScene(nullptr);
}

InputService& InputSystem::Source() {
    if (chosen) return *chosen;
    if (Runtime* runtime = GetScene().GetRuntime()) return runtime->Service<InputService>();
    if (!own) own = std::make_unique<InputService>();
    return *own;
}

void InputSystem::Input(double) {
    Scene& scene = GetScene();
    InputService& input = Source();
    input.SetUIScene(&scene);
    Runtime* runtime = scene.GetRuntime();
    input.BeginFrame(runtime ? runtime->FrameCount() : scene.FrameCount());

    if (!input.FrameClicks().empty()) {
        UISystem& ui = scene.System<UISystem>();
        for (std::size_t i = 0; i < input.FrameClicks().size(); ++i) ui.Click(input.FrameClicks()[i]);
    }

    const StickState stick = input.FrameStick();
    // Handlers may enable or disable joysticks while this runs. The count taken beforehand keeps
    // the loop from chasing a growing list, and the second bound stops it if the list shrinks.
    const std::size_t count = joysticks.size();
    for (std::size_t i = 0; i < count && i < joysticks.size(); ++i) {
        auto* joystick = static_cast<Joystick*>(Object::Resolve(joysticks[i]));
        if (joystick && joystick->IsActiveAndEnabled() && !joystick->GetObject().IsDestroying()) joystick->Feed(stick);
    }
}

void InputSystem::AddJoystick(Joystick& joystick) {
    if (std::find(joysticks.begin(), joysticks.end(), joystick.Id()) == joysticks.end())
        joysticks.push_back(joystick.Id());
}

void InputSystem::RemoveJoystick(Joystick& joystick) {
    joysticks.erase(std::remove(joysticks.begin(), joysticks.end(), joystick.Id()), joysticks.end());
}

}  // namespace engine
