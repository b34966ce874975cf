// The tactics grid: the board snapshot the rules read, the path map of a unit, the painted move
// preview and the player's move order.
#include <cmath>

#include "ent/t/Fighter.h"
#include "game/Data.h"
#include "game/Game.h"
#include "h2d/Graphics.h"
#include "h2d/Layers.h"
#include "logic/TacticsIA.h"
#include "ent/HeroApi.h"
#include "map/CollideKind.h"
#include "map/Level.h"
#include "rt/MainLoop.h"

namespace logic {

// Bounds are tested before the level is asked, so a cell off the map counts as blocked and callers
// may pass a neighbour beyond the edge.
bool TacticsIA::walkable(int32_t x, int32_t y) const {
    auto& l = *game->level;
    if (x < 0 || y < 0 || x >= l.width || y >= l.height) return false;
    return l.getCollideKind(x, y, true) == map::CollideKind::No;
}

tactics::Board TacticsIA::board() const {
    tactics::Board b;
    auto& l = *game->level;
    b.resize(l.width, l.height);
    for (int32_t y = 0; y < l.height; y++)
        for (int32_t x = 0; x < l.width; x++)
            b.free[size_t(x + y * l.width)] = l.getCollideKind(x, y, true) == map::CollideKind::No;
    for (auto& a : allies) b.put(a->get_px(), a->get_py(), true);
    for (auto& m : monsters) b.put(m->get_px(), m->get_py(), false);
    // The flood's row bound is the width; the board answers only inside the level.
    b.width = width;
    return b;
}

// The unit leaves itself out of its own mates. A unit without a weapon gets a range of 0, so its
// reach is its move distance.
tactics::Mover TacticsIA::mover(const ent::t::Fighter& u) const {
    tactics::Mover m;
    m.at = {u.get_px(), u.get_py()};
    m.playerSide = u.pSide;
    m.moveDist = u.moveDist;
    m.rangeMax = u.weapon ? u.weapon->rangeMax : 0;
    for (auto& o : u.pSide ? allies : monsters)
        if (o.get() != &u) m.mates.push_back({o->get_px(), o->get_py()});
    return m;
}

// Overwrites the single pathFind map, which getPath, initMove and actMove read afterwards. The map
// therefore describes the unit given last, at the cell it held then.
void TacticsIA::initPath(ent::t::Fighter& u, bool check, bool withRange) {
    auto b = board();
    tactics::initPath(pathFind, b, mover(u), check, withRange);
}

std::vector<tactics::Cell> TacticsIA::getPath(int32_t x, int32_t y) const { return tactics::getPath(pathFind, width, x, y); }

// Gives null when the cell is free. `except` lets a unit ask about its own cell without finding
// itself.
TacticsIA::Unit TacticsIA::unitAt(const std::vector<Unit>& list, int32_t x, int32_t y, const ent::t::Fighter* except) const {
    for (auto& u : list)
        if (u.get() != except && u->get_px() == x && u->get_py() == y) return u;
    return nullptr;
}

rt::Ref<h2d::Graphics> TacticsIA::newPreview() {
    auto g = rt::create<h2d::Graphics>();
    auto root = game->level->root2d;
    root->addChildAt(g, Const::LAYER_UNDER);
    root->under(g.get());
    return g;
}

// The path map must be filled before painting, since each cell's colour comes from its value
// there. The preview is kept in movePreview until removePreview takes it off.
void TacticsIA::initMove(ent::t::Fighter& u) {
    showCancel(true);
    initPath(u);
    movePreview = newPreview();
    auto& l = *game->level;
    double cs = l.cellSize;
    // Half the side of the scanned square: a move of 4 and a range of 1 give 5, so 11 by 11 cells
    // around the unit.
    int32_t e = u.moveDist + (u.weapon ? u.weapon->rangeMax : 0);
    for (int32_t h = -e; h <= e; h++)
        for (int32_t i = -e; i <= e; i++) {
            int32_t x = u.get_px() + h, y = u.get_py() + i;
            // Painting stays on the level, whatever rows the flood reached.
            if (x < 0 || y < 0 || x >= width || y >= l.height) continue;
            // Cells are keyed row by row: with a width of 20, cell (3, 2) is 3 + 2 * 20 = 43.
            int32_t v = pathFind.get(int64_t(x) + int64_t(y) * width);
            if (v == 0) continue;
            if (v < 0 && !walkable(x, y)) continue;
            // For a player unit, a cell held by another ally stays unpainted, and one held by a
            // monster turns red even where the map gives a positive value.
            if (u.pSide) {
                if (unitAt(allies, x, y, &u)) continue;
                if (unitAt(monsters, x, y)) v = -1;
            }
            if (v >= 0)
                movePreview->beginFill(0x20F0F0, 0.6);
            else
                movePreview->beginFill(0xF03C3C, 0.7);
            movePreview->drawRect(x * cs, y * cs, cs, cs);
            movePreview->endFill();
        }
}

void TacticsIA::actMove(const Unit& u, bool confirm) {
    // Cancelling leaves the unit where it stands and brings the cursor back to it.
    if (!confirm) {
        u->play(rt::String("stand"));
        removePreview();
        showCancel(false);
        cx = u->get_px();
        cursor->sprite->set_x(cx);
        cy = u->get_py();
        cursor->sprite->set_y(cy);
        return;
    }
    if (checkAttack()) return;
    int32_t v = pathFind.get(int64_t(cx) + int64_t(cy) * width);
    // Another ally's cell is refused like a red one: the sound plays, and the preview and order
    // stay open.
    if (unitAt(allies, cx, cy, u.get())) v = -1;
    if (v < 1) {
        ent::t::sfx("sfxBank/ui/cancel.wav");
        return;
    }
    showCancel(false);
    ent::t::sfx("sfxBank/ui/confirm.wav");
    auto path = getPath(cx, cy);
    removePreview();
    if (game->heroApi) game->heroApi->setLock(true);
    rt::Ref<TacticsIA> self(this);
    rt::MainLoop::runInMainThread([self, u, path] {
        if (!running(self.get())) return;
        // The cell the unit leaves is noted before moveTo and passed to initChoose, whose Cancel
        // entry puts the unit back there.
        int32_t sx = u->get_px(), sy = u->get_py();
        self->moveTo(u, path, [self, u, sx, sy] {
            if (running(self.get())) self->initChoose(u, sx, sy);
        });
    });
}

}  // namespace logic
