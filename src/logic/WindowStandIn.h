// Stand-in for the HUD's windows (speech boxes, banners, questions, menus, the level-up window)
// until they land: it joins the HUD's window list, keeps its text, closes when the player
// confirms and then calls its completion once.
#pragma once

#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;

namespace logic {

class WindowStandIn : public rt::Object {
    QV_CLASS(WindowStandIn, rt::Object)
public:
    Game* game = nullptr;
    rt::String text;
    rt::Callback<void()> onEnd;
    bool keep = false;     // not swept away by the death sequence (the game-over menu)
    bool closed = false;

    void construct(Game* g, const rt::String& t, rt::Callback<void()> end);
    // Makes one and opens it.
    static rt::Ref<WindowStandIn> open(Game* g, const rt::String& t, rt::Callback<void()> end);
    // Leaves the window list and runs the completion, once.
    void remove();

private:
    rt::Callback<bool(double)> poll_;
};

}  // namespace logic
