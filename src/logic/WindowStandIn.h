// Stand-in for the HUD's windows that the rules service opens (questions, menus, the level-up
// window, the item pop-up, the game-over menu) until their own classes land: a window of the
// HUD's list that keeps its text, closes when the player confirms and then calls its completion
// once.
#pragma once

#include "rt/ClassDecl.h"
#include "rt/Function.h"
#include "ui/Window.h"

class Game;

namespace logic {

class WindowStandIn : public ui::Window {
    QV_CLASS(WindowStandIn, ui::Window)
public:
    rt::String text;
    bool keep = false;  // not swept away by the death sequence (the game-over menu)

    bool pausedFirst = true;  // the frame it opened in while paused: the press that opened it

    void construct(Game* g, const rt::String& t, rt::Callback<void()> end);
    // While the pause menu is open the game's callback queue stands still: the HUD's update closes
    // it then (a question of the pause menu's pages).
    void update(double dt) override;
    void remove() override;
    bool closed = false;  // once closed it stays on screen only when put back (a question's text)
    // Makes one and opens it.
    static rt::Ref<WindowStandIn> open(Game* g, const rt::String& t, rt::Callback<void()> end);
};

}  // namespace logic
