// The base of every pop-up on the HUD (`ui.Window`): a container in the HUD's scene, registered in
// the HUD's window list from construction to `remove`, updated by the HUD every frame, able to stop
// the hero or every entity while open, and reporting its end once through `onEnd`.
#pragma once

#include <cstdint>

#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;
namespace h2d {
class Sprite;
}

namespace ui {

class Window : public rt::Object {
    QV_CLASS(Window, rt::Object)
public:
    Game* game = nullptr;
    rt::Ref<h2d::Sprite> cont;
    rt::Callback<void()> onEnd;  // cleared, then called, by the first `remove`
    bool allowPause = false;
    int32_t width = 0, height = 0;
    bool lockHero = false;
    bool lockEntities = false;

    // Locks the hero, makes the container and registers the window through the virtual `add`, so
    // a derived class's `add` runs as part of this construction.
    void construct();
    virtual void scrollNext() {}
    // Registers the window and shows its container on layer 0, or on layer 2 (and keeping on while
    // paused) when the pause menu is open.
    virtual void add();
    virtual void remove();
    virtual void onResize() {}
    virtual void update(double dt) { (void)dt; }
    bool isRemoved() const;
    double get_x() const;
    double get_y() const;
    double set_x(double v);
    double set_y(double v);
};

}  // namespace ui
