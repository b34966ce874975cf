// The HUD's panels in the screen's top left corner (the status panel, the menu icon at its edge and
// the power gauge under it) and the boss bar that a drawn figure meets on the screen, shared by the
// play-tests that walk the hero into a level's corner or read where he and a boss stand in the view.
#pragma once

#include <string>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h2d/Scene.h"
#include "map/fx/Scene.h"
#include "play/screen_box.h"
#include "ui/Bar.h"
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

// Where the hero and the bosses stand on the screen of a 2D level: " hero out" when the hero's
// figure is not wholly in the view, " hero under <panel>" when a HUD panel or the boss bar covers
// it, the same for each boss shown ("<boss> out", "<boss> under bar"); empty when all are in the
// view, clear of the HUD.
inline std::string framing() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->ui || !g->sfx || !g->ui->s2d) return "";
    int zoom = g->sfx->get_zoom(), hz = g->ui->s2d->get_zoom();
    play::Box screen{0, 0, double(g->sfx->width * zoom), double(g->sfx->height * zoom)};
    play::Box bar;
    bool barShown = g->ui->bossBar && g->ui->bossBar->visible && g->ui->bossBar->parent;
    if (barShown) bar = play::onScreen(*g->ui->bossBar, hz);
    std::string out;
    auto check = [&](const std::string& who, ent::Entity& e, bool isHero) {
        h2d::Sprite* s = e.sprite && e.sprite->anim ? static_cast<h2d::Sprite*>(e.sprite->anim.get()) : nullptr;
        if (!s || !e.sprite->get_visible()) return;
        play::Box b = play::onScreen(*s, zoom);
        if (b.x0 < screen.x0 || b.y0 < screen.y0 || b.x1 > screen.x1 || b.y1 > screen.y1) out += " " + who + " out";
        if (barShown && b.meets(bar)) out += " " + who + " under bar";
        if (isHero) out += meeting(b, " " + who + " under ");
    };
    check("hero", *g->hero, true);
    for (auto& e : g->entities) {
        auto* f = dynamic_cast<ent::FighterBase*>(e.get());
        if (f && !e->isRemoved() && f->isBoss()) check(e->kind.name.utf8(), *e, false);
    }
    return out;
}

}  // namespace hud_panels
