/*
 * Wraps one library controller handle: construct opens it by device index, and each reading falls
 * back to a neutral value while the handle is null.
 */
#include "sdl/GameController.h"
#include "rt/Reflect.h"

#include <SDL.h>

namespace sdl {

QV_REFLECT(sdl::GameController, "sdl.GameController") {}

void GameController::construct(int deviceIndex) {
    ptr = SDL_IsGameController(deviceIndex) ? SDL_GameControllerOpen(deviceIndex) : nullptr;
}

void GameController::close() {
    // Both handles are nulled once closed, so a second close does nothing.
    if (haptic) {
        SDL_HapticClose(haptic);
        haptic = nullptr;
    }
    if (ptr) SDL_GameControllerClose(ptr);
    ptr = nullptr;
}

int GameController::getAxis(int axis) const {
    return ptr ? SDL_GameControllerGetAxis(ptr, SDL_GameControllerAxis(axis)) : 0;
}

bool GameController::getButton(int button) const {
    return ptr && SDL_GameControllerGetButton(ptr, SDL_GameControllerButton(button)) == 1;
}

int GameController::getInstanceId() const {
    // -1 marks no controller, since 0 is a valid instance id.
    return ptr ? SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(ptr)) : -1;
}

int GameController::countDevices() { return SDL_NumJoysticks(); }

}  // namespace sdl
