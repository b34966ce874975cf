// The play-tests' reach into a running game's interactive objects: found by the id their level
// gives them, and the hero set down beside them.
#pragma once

#include "ent/active/Active.h"
#include "ent/p/Hero.h"
#include "game/Game.h"
#include "rt/Error.h"

namespace playactives {

// The object of that id in the current game, or null (also without a game).
inline ent::active::Active* find(const char* id) {
    if (!Game::inst) return nullptr;
    for (auto& e : Game::inst->entities)
        if (auto* a = dynamic_cast<ent::active::Active*>(e.get()); a && a->id == rt::String(id)) return a;
    return nullptr;
}

// The object of that id as a T; a missing one fails the frame naming it.
template <class T>
T* get(const char* id) {
    auto* t = dynamic_cast<T*>(find(id));
    if (!t) rt::throwError(rt::Value(rt::String("no object ") + rt::String(id)));
    return t;
}

inline void put(double x, double y) {
    Game::inst->hero->sprite->set_x(x);
    Game::inst->hero->sprite->set_y(y);
}

}  // namespace playactives
