// The HUD's panels in the screen's top left corner (the status panel, the menu icon at its edge and
// the power gauge under it) that the hero's drawn figure meets on the screen, shared by the
// play-tests that walk him into a level's corner.
#pragma once

#include <string>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h2d/Scene.h"
#include "h2d/col/Bounds.h"
#include "map/fx/Scene.h"
#include "ui/UI.h"

namespace hud_panels {

// " status", " menu", " power" for each panel the hero's figure meets ("" when none); "-" without
// a hero drawn in 2D.
inline std::string heroMeets() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->ui || !g->sfx || !g->ui->s2d || !g->hero->sprite->anim) return "-";
    struct Box {
        double x0, y0, x1, y1;
    };
    auto onScreen = [](h2d::Sprite& s, double zoom) {
        auto b = s.getBounds();
        return Box{b->xMin * zoom, b->yMin * zoom, b->xMax * zoom, b->yMax * zoom};
    };
    Box hero = onScreen(*g->hero->sprite->anim, g->sfx->get_zoom());
    double hz = g->ui->s2d->get_zoom();
    std::string met;
    auto test = [&](const char* name, h2d::Sprite* s) {
        if (!s || !s->visible || !s->parent) return;
        Box b = onScreen(*s, hz);
        if (b.x0 < hero.x1 && hero.x0 < b.x1 && b.y0 < hero.y1 && hero.y0 < b.y1) met += std::string(" ") + name;
    };
    test("status", g->ui->statusBg.get());
    test("menu", g->ui->menuIcon.get());
    if (g->ui->energyBar) test("power", g->ui->energyBar->root.get());
    return met;
}

}  // namespace hud_panels
