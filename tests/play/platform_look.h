// What the platform play-tests read of the game, as a player sees it: the side-scrolling hero, the
// level's id, the first live entity of a class and the script's flags. Shared by the platform
// bosses' and the fights' files.
#pragma once

#include <string>

#include "ent/p/Hero.h"
#include "game/Game.h"
#include "logic/Logic.h"
#include "map/Level.h"

namespace platform_look {

inline ent::p::Hero* hero() {
    Game* g = Game::inst.get();
    return g ? dynamic_cast<ent::p::Hero*>(g->hero.get()) : nullptr;
}

inline std::string levelId() {
    Game* g = Game::inst.get();
    return g && g->level ? g->level->id().utf8() : "";
}

template <class T>
T* find() {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& e : g->entities)
        if (auto* t = dynamic_cast<T*>(e.get()); t && !t->isRemoved()) return t;
    return nullptr;
}

inline bool flag(const char* f) {
    Game* g = Game::inst.get();
    return g && g->logic && g->logic->hasFlag(rt::String(f));
}

}  // namespace platform_look
