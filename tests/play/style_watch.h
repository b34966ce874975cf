// What the play-tests that go from style to style read: the level now and every game style
// running in it, and the game's window of a kind.
#pragma once

#include <string>

#include "game/Game.h"
#include "logic/StreetFighter.h"
#include "logic/cg/CardGame.h"
#include "map/Level.h"
#include "ui/CapitalGame.h"
#include "ui/UI.h"
#include "ui/enigma/Puzzle.h"
#include "ui/vq/VikingQuest.h"

namespace style_watch {

// The game's open window of kind T, or null.
template <class T>
T* windowOf() {
    Game* g = Game::inst.get();
    if (!g || !g->ui) return nullptr;
    for (auto& w : g->ui->windows)
        if (auto* t = dynamic_cast<T*>(w.get())) return t;
    return nullptr;
}

// "<level> <style> ...": the level now and every game style running in it; "-" without a level.
inline std::string styleWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->level) return "-";
    std::string s = g->level->id().utf8();
    if (g->tacticsIA) s += " tactics";
    if (g->laboModeIA) s += " labo";
    if (g->oldGame) s += " oldgame";
    if (g->DDR) s += " rhythm";
    if (logic::cg::CardGame::current) s += " cards";
    if (ui::vq::VikingQuest::inst) s += " gems";
    if (windowOf<logic::StreetFighter>()) s += " versus";
    if (windowOf<ui::enigma::Puzzle>()) s += " puzzle";
    if (windowOf<ui::CapitalGame>()) s += " chance";
    return s;
}

}  // namespace style_watch
