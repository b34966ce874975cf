// A game controller opened by device index.
#pragma once

#include "rt/ClassDecl.h"

struct _SDL_GameController;
struct _SDL_Haptic;

namespace sdl {

class GameController : public rt::Object {
    QV_CLASS(GameController, rt::Object)
public:
    _SDL_GameController* ptr = nullptr;  // null when the device is no game controller
    _SDL_Haptic* haptic = nullptr;       // never opened by this program

    void construct(int deviceIndex);
    void close();

    int getAxis(int axis) const;
    bool getButton(int button) const;
    int getInstanceId() const;

    static int countDevices();
};

}  // namespace sdl
