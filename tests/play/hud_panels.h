// The HUD's panels in the screen's top left corner (the status panel, the menu icon at its edge and
// the power gauge under it) that a drawn figure meets on the screen, shared by the play-tests that
// walk the hero into a level's corner or read where he stands in the view.
#pragma once

#include <string>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h2d/Scene.h"
#include "map/fx/Scene.h"
#include "play/screen_box.h"
#include "ui/UI.h"

namespace hud_panels {

// `before` and the panel's name ("status", "menu", "power") for each panel the screen box meets.
inline std::string meeting(const play::Box& b, const std::string& before) {
    Game* g = Game::inst.get();
    if (!g || !g->ui || !g->ui->s2d) return "";
    int hz = g->ui->s2d->get_zoom();
    std::string met;
    auto panel = [&](const char* name, h2d::Sprite* p) {
        if (p && p->visible && p->parent && play::onScreen(*p, hz).meets(b)) met += before + name;
    };
    panel("status", g->ui->statusBg.get());
    panel("menu", g->ui->menuIcon.get());
    if (g->ui->energyBar) panel("power", g->ui->energyBar->root.get());
    return met;
}

// " status", " menu", " power" for each panel the hero's drawn figure meets ("" when none); "-"
// without a hero drawn in 2D.
inline std::string heroMeets() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->ui || !g->sfx || !g->ui->s2d || !g->hero->sprite->anim) return "-";
    return meeting(play::onScreen(*g->hero->sprite->anim, g->sfx->get_zoom()), " ");
}

}  // namespace hud_panels
