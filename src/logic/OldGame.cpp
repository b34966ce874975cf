/*
 * Runs one retro minigame from opening to hand-back. Construction switches the touch pad's layout,
 * creates the window and queues `update`, which does nothing until the window sets `isFinish`; it
 * then rolls the layout back before calling `onEnd`. `dispose` takes the poll off the queue and
 * disposes the window.
 */
#include "logic/OldGame.h"

#include "game/Game.h"
#include "game/Input.h"
#include "game/WaitEvent.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "ui/Invader.h"
#include "ui/Pacman.h"
#include "ui/Pong.h"
#include "ui/Snake.h"

namespace logic {

QV_REFLECT(logic::OldGame, "logic.OldGame") {
    b.constructor<rt::String>();
    b.field("onEnd", &OldGame::onEnd);
    b.field("uiOldGame", &OldGame::uiOldGame);
    b.method("update", &OldGame::update);
    b.method("dispose", &OldGame::dispose);
}

OldGame::OldGame() = default;
OldGame::~OldGame() = default;

bool OldGame::isKnown(const rt::String& name) {
    for (const char* n : {"invader", "pacman", "pong", "snake"})
        if (name == rt::String(n)) return true;
    return false;
}

void OldGame::construct(const rt::String& name) {
    game = Game::inst.get();
    // An unknown name fails before the touch pad's layout changes: nobody would roll it back.
    if (!isKnown(name)) rt::throwError(rt::Value(rt::String("Jeu ") + name + rt::String(" non prévu.")));
    if (game && game->input) game->input->setInputState(InputState::MINIGAME);
    // `isKnown` has already refused other names, so the last branch can only mean "snake"; a name
    // added there without a branch here would open Snake.
    if (name == rt::String("invader")) uiOldGame = rt::create<ui::Invader>();
    else if (name == rt::String("pacman")) uiOldGame = rt::create<ui::Pacman>();
    else if (name == rt::String("pong")) uiOldGame = rt::create<ui::Pong>();
    else uiOldGame = rt::create<ui::Snake>();
    // Kept in a field because `dispose` hands this same callback to the queue to remove it.
    poll = rt::bind(this, &OldGame::update);
    if (game && game->event) game->event->add(poll);
}

void OldGame::update(double) {
    if (!uiOldGame || !uiOldGame->isFinish) return;
    if (game && game->input) game->input->rollbackInputState();
    if (onEnd) onEnd();
}

void OldGame::dispose() {
    if (poll && game && game->event) game->event->remove(poll);
    poll = nullptr;  // the bound method held this controller
    if (uiOldGame) uiOldGame->dispose();
}

}  // namespace logic
