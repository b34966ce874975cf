// The tactics enemy phase: one enemy unit after the other chooses a cell and a target, walks and
// strikes; then the player's phase comes back. The walker is shared with the player's moves.
#include <cmath>
#include <cstdlib>

#include "ent/t/Hero.h"
#include "ent/t/Mob.h"
#include "game/Game.h"
#include "hxd/Direction.h"
#include "hxd/Math.h"
#include "logic/TacticsIA.h"
#include "ent/HeroApi.h"
#include "map/Level.h"
#include "rt/ClassCast.h"

namespace logic {

namespace tactics_enemy {
namespace {

// A unit walking a path, one cell a step, held by its step on the game's queue.
class Walker : public rt::Object {
public:
    rt::Ref<TacticsIA> ia;
    TacticsIA::Unit unit;
    // Consumed from the back, so the last element is the first cell to walk to.
    std::vector<tactics::Cell> path;
    rt::Callback<void()> onDone;
    double speed = 1;

    // Takes one cell off the path and queues a callback that walks there and calls next again.
    // That callback holds the walker, which keeps it alive between steps. If the battle stops
    // running, the walk ends without calling onDone.
    void next() {
        if (!TacticsIA::running(ia.get())) return;
        // A path that is empty from the start calls onDone at once, inside moveTo.
        if (path.empty()) {
            if (onDone) onDone();
            return;
        }
        auto c = path.back();
        path.pop_back();
        auto& u = *unit;
        if (u.isMob("TCatapult") || u.isMob("TBadCatapult")) ent::t::sfx("sfxBank/tactics/catapult_move.ogg");
        bool armour = false;
        for (const char* n : {"TPaladin", "TKnight", "TBadPaladin", "TBadKnight", "TLieutenant", "TDalkin"})
            armour = armour || u.isMob(n);
        ent::t::sfx(armour ? "sfxBank/tactics/armor_move.ogg" : "sfxBank/tactics/move.wav");
        // A unit stands at the middle of its cell's bottom edge: cell (4, 7) gives (4.5, 8).
        double gx = c.x + 0.5, gy = c.y + 1;
        u.setDir(hxd::Direction::from(gx - u.sprite->x, gy - u.sprite->y));
        rt::Ref<Walker> self(this);
        auto calls = ent::makeCell(0);
        ia->game->event->waitUntil([self, gx, gy, calls](double dt) {
            auto& sp = *self->unit->sprite;
            double dx = gx - sp.x, dy = gy - sp.y;
            double dist = std::sqrt(dx * dx + dy * dy);
            calls->value++;
            double s = self->speed * dt * 0.1;
            // A step is 0.1 cell per unit of dt at speed 1. Once the rest is shorter than a step
            // the unit snaps to the exact spot, which avoids overshooting and dividing by a tiny
            // distance. The 301st call forces the arrival, so a very slow walk cannot hold up the
            // turn.
            if (calls->value >= 301 || dist < s) {
                sp.set_x(gx);
                sp.set_y(gy);
                self->next();
                return true;
            }
            sp.set_x(sp.x + dx * s / dist);
            sp.set_y(sp.y + dy * s / dist);
            return false;
        });
    }
};

// Distance is counted in cells along both axes, without diagonals. With a range of 2 to 3, a
// target 2 across and 1 down is reached, while an adjacent one is too close. Without a weapon the
// range is 0 to 0.
bool inReach(const ent::t::Fighter& u, int32_t x, int32_t y, const ent::t::Fighter& t) {
    int32_t rmin = u.weapon ? u.weapon->rangeMin : 0, rmax = u.weapon ? u.weapon->rangeMax : 0;
    int32_t d = std::abs(x - t.get_px()) + std::abs(y - t.get_py());
    return rmin <= d && d <= rmax;
}

}  // namespace
}  // namespace tactics_enemy

void TacticsIA::moveTo(const Unit& u, std::vector<tactics::Cell> path, rt::Callback<void()> onDone, double speed) {
    auto w = rt::create<tactics_enemy::Walker>();
    w->ia = rt::Ref<TacticsIA>(this);
    w->unit = u;
    w->path = std::move(path);
    w->onDone = std::move(onDone);
    w->speed = speed;
    // Called last, because it reads the fields set above and may finish the walk immediately.
    w->next();
}

// Plays one unit from the back of enemyOrder, then calls itself from that unit's onDone. Each path
// through iaTurn must therefore end in onDone, or the phase stops there.
void TacticsIA::enemyStep() {
    if (!running(this)) return;
    rt::Ref<TacticsIA> self(this);
    game->event->waitUntil([self](double) {
        if (!running(self.get())) return true;
        // Returning false asks again later: the next unit waits until the queued deaths are over,
        // and so does the end of the phase.
        if (!self->tabDeathEnCours.empty()) return false;
        if (self->enemyOrder.empty()) {
            self->endEnemyPhase();
            return true;
        }
        auto u = self->enemyOrder.back();
        self->enemyOrder.pop_back();
        // A unit may have died since the order was drawn up; it is skipped and the next one is
        // queued.
        if (u->life < 1) {
            self->enemyStep();
            return true;
        }
        if (u->scriptLock) u->set_played(true);
        u->play(rt::String("move"));
        self->updateScrollPos(u->sprite->x, u->sprite->y);
        self->game->event->wait(0.35, [self, u] {
            if (!running(self.get())) return;
            self->iaTurn(u, [self, u] {
                if (!running(self.get())) return;
                u->play(rt::String("stand"));
                u->set_played(true);
                // With the hero dead no further unit is started and the player's phase is not
                // given back; the view goes to the hero instead.
                if (self->game->hero && self->game->hero->life >= 1) {
                    self->enemyStep();
                    return;
                }
                if (auto h = self->getHero()) self->moveScrollTo(h->get_px() + 0.5, h->get_py() + 0.5);
                self->dalkinProtect = false;
            });
        });
        return true;
    });
}

void TacticsIA::endEnemyPhase() {
    for (auto& m : monsters) m->set_played(false);
    if (game->heroApi) game->heroApi->setLock(false);
    // The hero becomes the reference for previousAlly. Without one, the markers stay on the last
    // cx and cy.
    lastAlly = getHero();
    if (lastAlly) {
        cx = lastAlly->get_px();
        cy = lastAlly->get_py();
    }
    tsEntity->sprite->set_x(cx);
    tsEntity->sprite->set_y(cy);
    cursor->sprite->set_x(cx + 0.5);
    cursor->sprite->set_y(cy + 0.5);
    dalkinProtect = false;
    transition(rt::String("playerTurn"), nullptr);
}

void TacticsIA::iaTurn(const Unit& u, rt::Callback<void()> onDone) {
    currentFighter = u;
    auto* mob = rt::classCast<ent::t::Mob>(u.get());
    // Such a unit passes its turn, and still reports it so that the phase goes on.
    if (mob && mob->noAggro) {
        if (onDone) onDone();
        return;
    }
    int32_t rmin = u->weapon ? u->weapon->rangeMin : 0, rmax = u->weapon ? u->weapon->rangeMax : 0;
    // Has to come before decide and getPath, which work from the paths computed here for this
    // unit.
    initPath(*u);
    std::vector<tactics::Cell> cells;
    for (auto& m : monsters) cells.push_back({m->get_px(), m->get_py()});
    std::vector<tactics::Foe> foes;
    // Built in the order of `allies`, because decide returns its target as an index into this
    // list. The last field marks the foe the unit was already targeting.
    for (auto& a : allies)
        foes.push_back({{a->get_px(), a->get_py()}, a->sprite->x, a->sprite->y, a->life, a == u->target});
    auto d = tactics::decide(pathFind, width, game->level->height, {u->get_px(), u->get_py()}, rmin, rmax, u->sprite->x,
                             u->sprite->y, cells, foes, [] { return hxd::Math::random(); });
    if (!d.dest) {
        if (onDone) onDone();
        return;
    }
    // A negative index means a move without a strike. The unit is looked up before the walk, so
    // the callback does not depend on the list's later order.
    Unit t = d.target >= 0 ? allies[size_t(d.target)] : nullptr;
    rt::Ref<TacticsIA> self(this);
    moveTo(u, getPath(d.dest->x, d.dest->y), [self, u, t, onDone] {
        self->updateScrollPos(u->sprite->x, u->sprite->y);
        auto* priest = u->isMob("TGreatPriest") ? rt::classCast<ent::t::Mob>(u.get()) : nullptr;
        // The reach is measured again from the cell where the walk ended. onDone is handed to
        // attack, or to updateMagus for a priest out of reach, so it is not called here as well.
        if (t && tactics_enemy::inReach(*u, u->get_px(), u->get_py(), *t)) {
            if (priest) priest->reinitFireball();
            self->updateScrollPos(t->sprite->x, t->sprite->y);
            self->attack(u, t, onDone);
            return;
        }
        if (priest)
            priest->updateMagus(onDone);
        else if (onDone)
            onDone();
    });
}

}  // namespace logic
