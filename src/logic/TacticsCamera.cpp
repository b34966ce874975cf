// The tactics camera target and the ally navigation (next and previous unit that has not acted).
#include <algorithm>
#include <functional>

#include "ent/t/Hero.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Scroll.h"
#include "h2d/Graphics.h"
#include "logic/TacticsIA.h"
#include "ent/HeroApi.h"
#include "map/Level.h"
#include "map/fx/Scene.h"

namespace logic {

namespace tactics_camera {
namespace {

// Keeps the order of the list, so an index returned by the tactics functions is also an index into
// `allies`.
std::vector<tactics::Mate> mates(const std::vector<TacticsIA::Unit>& list) {
    std::vector<tactics::Mate> m;
    for (auto& u : list) m.push_back({u->played, u->sprite->x, u->sprite->y});
    return m;
}

// Returns -1 for no unit and -2 for a unit that is not in the list; callers that do not need the
// difference fold both into -1.
int32_t indexOf(const std::vector<TacticsIA::Unit>& list, const ent::t::Fighter* u) {
    if (!u) return -1;
    for (size_t i = 0; i < list.size(); i++)
        if (list[i].get() == u) return int32_t(i);
    return -2;
}

// The selection moved from the current unit (standing again, its action dropped) to the ally
// `pick` gives from it: the markers and the cursor on its cell, the view scrolled there, its
// tip shown. False when there is none.
bool selectAlly(TacticsIA& ia, const std::function<TacticsIA::Unit(const TacticsIA::Unit&)>& pick) {
    if (ia.disposed) return false;
    TacticsIA::Unit from;
    if (ia.target) {
        ia.target->play(rt::String("stand"));
        ia.action = nullptr;
        from = ia.target;
    }
    // `from` is null when nothing was selected, and `pick` has to accept that. When it finds
    // nobody, the target is left null and the former unit has already dropped its action.
    ia.target = pick(from);
    if (!ia.target) return false;
    ia.removePreview();
    ia.cx = ia.target->get_px();
    ia.cy = ia.target->get_py();
    ia.tsEntity->sprite->set_x(ia.cx);
    ia.tsEntity->sprite->set_y(ia.cy);
    // Cell coordinates name a corner, so 0.5 is added to aim at the centre: cell 7 gives 7.5. The
    // tsEntity marker above stays on the corner.
    ia.moveScrollTo(ia.cx + 0.5, ia.cy + 0.5);
    ia.initTip();
    ia.cursor->sprite->set_x(ia.cx + 0.5);
    ia.cursor->sprite->set_y(ia.cy + 0.5);
    ia.updateScrollPos(ia.cursor->sprite->x, ia.cursor->sprite->y);
    return true;
}

}  // namespace
}  // namespace tactics_camera

void TacticsIA::reinitScroll() {
    if (game->scroll) game->scroll->follow = scroll;
}

void TacticsIA::moveScrollTo(double x, double y) {
    if (!scroll) return;
    scroll->sprite->set_x(x);
    scroll->sprite->set_y(y);
}

void TacticsIA::updateScrollPos(double ex, double ey) {
    if (!scroll) return;
    auto& sp = *scroll->sprite;
    // With touch the scroll point follows the target itself, in whole cells. It keeps its own
    // fraction, so it stops less than one cell past the target: from 6 towards 3.5 it goes down to
    // 3, then back to 4.
    if (game->input && game->input->useTouch) {
        while (ex < sp.x) sp.set_x(sp.x - 1);
        while (ex > sp.x) sp.set_x(sp.x + 1);
        while (ey < sp.y) sp.set_y(sp.y - 1);
        while (ey > sp.y) sp.set_y(sp.y + 1);
        return;
    }
    double cs = game->level && game->level->cellSize > 0 ? game->level->cellSize : 16;
    // Half the view, in cells: 640 pixels with cells of 16 give 20. The loops below move the view
    // until the point is at least 4 cells inside each edge. With the scroll at 30 the left edge is
    // 10, so a point at 12 pulls it to 28. In a view under 8 cells the margins conflict and the
    // later loop wins.
    double hw = (game->sfx ? game->sfx->width : 0) / cs * 0.5, hh = (game->sfx ? game->sfx->height : 0) / cs * 0.5;
    while (ex - (sp.x - hw) < 4) sp.set_x(sp.x - 1);
    while (ex - (sp.x + hw) > -4) sp.set_x(sp.x + 1);
    while (ey - (sp.y - hh) < 4) sp.set_y(sp.y - 1);
    while (ey - (sp.y + hh) > -4) sp.set_y(sp.y + 1);
}

TacticsIA::Unit TacticsIA::nextAlly(const Unit& from, bool nearest) const {
    auto m = tactics_camera::mates(allies);
    int32_t f = tactics_camera::indexOf(allies, from.get());
    auto hero = getHero();
    int32_t h = tactics_camera::indexOf(allies, hero.get());
    // `from->pSide` is read after the f >= 0 test, which also rules out a null `from`.
    int32_t i = tactics::nextAlly(m, f < 0 ? -1 : f, f >= 0 && from->pSide, h < 0 ? -1 : h, nearest);
    return i < 0 ? nullptr : allies[size_t(i)];
}

TacticsIA::Unit TacticsIA::previousAlly(const Unit& from) const {
    auto m = tactics_camera::mates(allies);
    int32_t f = tactics_camera::indexOf(allies, from.get());
    int32_t last = tactics_camera::indexOf(allies, lastAlly.get());
    // Unlike in nextAlly, `f` is passed unchanged, so -1 and -2 stay distinct here.
    int32_t i = tactics::previousAlly(m, f, last < 0 ? -1 : last);
    return i < 0 ? nullptr : allies[size_t(i)];
}

bool TacticsIA::scrollToNextAlly(bool nearest) {
    return tactics_camera::selectAlly(*this, [&](const Unit& from) { return nextAlly(from, nearest); });
}

bool TacticsIA::scrollToPreviousAlly() {
    return tactics_camera::selectAlly(*this, [&](const Unit& from) { return previousAlly(from); });
}

}  // namespace logic
