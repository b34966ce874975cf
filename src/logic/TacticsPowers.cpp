// The power targeting (`specialMove`): the area a companion's power reaches, shown in red; for
// Deza's and Rariza's own attacks the player turns the ally and the cells in that direction are
// marked in white, the enemies on them becoming the power's targets (`hittedMonsters`). Confirm
// and cancel call the menu's `action`. One frame callback on the game's queue runs it until the
// preview is removed.
#include <cmath>

#include "ent/t/Ally.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Graphics.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "logic/TacticsIA.h"
#include "logic/TacticsPowerRules.h"
#include "map/Level.h"
#include "rt/ClassCast.h"

namespace logic {

namespace {

struct Marked : rt::Object {
    struct Cand {
        rt::Ref<h2d::Bitmap> g;
        int32_t x = 0, y = 0;
    };
    std::vector<Cand> cells;
    double t = 0;
    int32_t last = -1;  // the last direction code seen; −1 none yet

    void clear() {
        for (auto& c : cells)
            if (c.g) {
                c.g->remove();
                c.g = nullptr;
            }
    }
    void blink(double s) {
        for (auto& c : cells)
            if (c.g) c.g->alpha = std::cos(t);
        t += 0.8 * s;
    }
};

}  // namespace

void TacticsIA::specialMove(const Unit& ally, int32_t level) {
    auto* a = rt::classCast<ent::t::Ally>(ally.get());
    tactics::Companion who = a ? a->companion() : tactics::Companion::None;
    auto shape = tactics::powerShape(who, level);
    if (shape == tactics::PowerShape::Move) {
        initMove(*ally);
        return;
    }
    int32_t range = a ? a->getPowerRange(level) : 0;
    tactics::Cell at{ally->get_px(), ally->get_py()};
    int32_t kept = ally->moveDist;
    ally->moveDist = range;
    initPath(*ally, false, false);
    movePreview = newPreview();
    double cs = game->level->cellSize;
    auto marked = rt::create<Marked>();
    for (auto& c : tactics::powerCandidates(shape, range, at, pathFind, width)) {
        movePreview->beginFill(0xF03C3C, 0.7);
        movePreview->drawRect(c.x * cs, c.y * cs, cs, cs);
        movePreview->endFill();
        marked->cells.push_back({nullptr, c.x, c.y});
    }
    ally->moveDist = kept;

    rt::Ref<TacticsIA> self(this);
    Unit unit = ally;
    // Marks a cell: its white marker, and the enemy standing on it.
    auto mark = [self, cs](Marked::Cand& c, bool target) {
        auto root = self->game->level->root2d;
        c.g = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFFFFFF, int(cs), int(cs), 0.8));
        c.g->setPos(c.x * cs, c.y * cs);
        // Over the red overlay (beneath it, the level's ground would hide it).
        root->addChildAt(c.g, Const::LAYER_UNDER);
        if (!target) return;
        for (auto& m : self->monsters)
            if (m->sprite->x == c.x + 0.5 && m->sprite->y == c.y + 1) {
                self->hittedMonsters.push_back(m);
                break;
            }
    };
    auto confirm = [self] {
        self->touchConfirm = false;
        ent::t::sfx("sfxBank/ui/confirm.wav");
        if (self->action) self->action(true);
    };
    auto cancel = [self] {
        self->touchCancel = false;
        ent::t::sfx("sfxBank/ui/cancel.wav");
        auto k = self->action;
        self->action = nullptr;
        if (k) k(false);
    };

    if (shape == tactics::PowerShape::Area) {
        ally->setDir(9);
        for (auto& c : marked->cells) mark(c, false);
        game->event->waitUntil([self, marked, confirm, cancel](double s) {
            if (!running(self.get()) || !self->movePreview) {
                marked->clear();
                return true;
            }
            auto& keys = *self->game->keys;
            if (keys.pressed.confirm || self->touchConfirm)
                confirm();
            else if (keys.pressed.cancel || self->touchCancel)
                cancel();
            marked->blink(s);
            return false;
        });
        return;
    }

    game->event->waitUntil([self, unit, marked, shape, at, mark, confirm, cancel](double s) {
        if (!running(self.get()) || !self->movePreview) {
            marked->clear();
            return true;
        }
        auto& sp = *unit->sprite;
        // The direction chooser: the touch turns toward the cursor and a second tap confirms; the
        // stick turns and the keys confirm or cancel.
        Game& g = *self->game;
        if (g.input && g.input->useTouch) {
            int32_t before = marked->last < 0 ? 0 : marked->last;
            unit->setDir(tactics::touchFacing(at, {self->cx, self->cy}));
            if (sp.dir == before) {
                if (self->touchConfirm)
                    confirm();
                else if (self->touchCancel)
                    cancel();
            }
        } else {
            if (int32_t d = tactics::stickFacing(g.keys->down.xAxis, g.keys->down.yAxis)) unit->setDir(d);
            if (g.keys->pressed.confirm)
                confirm();
            else if (g.keys->pressed.cancel)
                cancel();
        }
        if (marked->last < 0 || marked->last != sp.dir) {
            self->hittedMonsters.clear();
            marked->last = sp.dir;
            marked->t = 0;
            marked->clear();
            for (auto& c : marked->cells)
                if (tactics::inFacing(shape, sp.dir, at, {c.x, c.y})) mark(c, true);
        }
        marked->blink(s);
        return false;
    });
}

}  // namespace logic
