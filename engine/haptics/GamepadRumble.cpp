/*
 * Turns pulses into SDL controller rumble. Vibrate and HasVibrator both go through Acquire, which
 * drops a detached pad and opens the first one available, so hot-plugging needs no event handling
 * here.
 */
#include "engine/haptics/GamepadRumble.h"

#include <SDL.h>

#include <algorithm>

#include "engine/haptics/HapticsService.h"

namespace engine {

struct GamepadRumble::Controller {
    SDL_GameController* pad = nullptr;
};

GamepadRumble::GamepadRumble() : controller(std::make_unique<Controller>()) {
    initialised = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

// The pad is closed while the subsystem is still up. The subsystem is released only if the
// constructor's init succeeded, which keeps SDL's reference count balanced.
GamepadRumble::~GamepadRumble() {
    if (controller->pad) SDL_GameControllerClose(controller->pad);
    if (initialised) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool GamepadRumble::Acquire() {
    if (!initialised) return false;
    if (controller->pad && !SDL_GameControllerGetAttached(controller->pad)) {
        SDL_GameControllerClose(controller->pad);
        controller->pad = nullptr;
    }
    if (controller->pad) return true;
    // Joystick indices also cover devices without a controller mapping, and an open can fail, so
    // the search goes on until one opens.
    for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
        if (SDL_IsGameController(i))
            if ((controller->pad = SDL_GameControllerOpen(i))) return true;
    return false;
}

void GamepadRumble::Vibrate(std::int64_t milliseconds) {
    if (milliseconds <= 0 || !Acquire()) return;
    // SDL takes a 32-bit duration; the game's pulses are far below a minute.
    const std::int64_t length = std::clamp<std::int64_t>(std::max(milliseconds, minimumMilliseconds), 1, 60000);
    // A 10 ms request goes out as 40 with the default minimum, and a 90000 ms one as 60000.
    SDL_GameControllerRumble(controller->pad, lowMotor, highMotor, static_cast<Uint32>(length));
}

bool GamepadRumble::HasVibrator() { return Acquire() && SDL_GameControllerHasRumble(controller->pad); }

// Here rather than in HapticsService.cpp: only programs that link SDL have the rumble.
void HapticsService::OpenGamepadRumble() { SetVibrator(std::make_unique<GamepadRumble>()); }

}  // namespace engine
