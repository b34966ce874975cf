// The retro-minigame mode's controller (`logic.OldGame`): made by the game object's mode switch, it
// opens the minigame of that name in its frame window with the touch pad's minigame layout, polls
// for the window's end on the game's queue and then hands back to the rules service through `onEnd`.
#pragma once

#include "rt/ClassDecl.h"
#include "rt/Function.h"
#include "rt/String.h"

class Game;
namespace ui {
class OldGame;
}

namespace logic {

class OldGame : public rt::Object {
    QV_CLASS(OldGame, rt::Object)
public:
    Game* game = nullptr;
    rt::Callback<void()> onEnd;  // set by the rules service right after construction
    rt::Ref<ui::OldGame> uiOldGame;
    rt::Callback<void(double)> poll;  // `update` bound, as the queue holds it

    OldGame();
    ~OldGame() override;
    // Fails with "Jeu <name> non prévu." for a name other than "invader", "pacman", "pong", "snake",
    // before anything changed.
    void construct(const rt::String& name);
    void update(double dt);
    void dispose();
    static bool isKnown(const rt::String& name);
};

}  // namespace logic
