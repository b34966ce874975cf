// What the companions' powers do to a troop: Vadid's push slides it one cell, Rariza's bolts
// freeze it until the player's phase ends.
#include <cmath>

#include "ent/t/Mob.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "logic/TacticsIA.h"
#include "logic/TacticsPowerRules.h"
#include "map/Level.h"
#include "rt/ClassCast.h"

namespace ent::t {

bool Mob::pushedByVadid(logic::tactics::Cell dir) {
    auto* ia = game ? game->tacticsIA.get() : nullptr;
    auto& lv = *game->level;
    double sx = sprite->x, sy = sprite->y;
    auto wall = [&](double b, double d) { return lv.fcollide(b, d, this, true); };
    auto blocked = [&](double b, double d) {
        if (!ia) return false;
        for (auto& u : ia->fighters)
            if (u.get() != this && !u->pushed && u->sprite->x == b && u->sprite->y == d) return true;
        return false;
    };
    auto go = logic::tactics::pushTarget(sx, sy, dir, lv.width, lv.height, wall, blocked);
    if (!go) {
        pushed = false;
        return false;
    }
    rt::Ref<Mob> self(this);
    double ux = go->x, uy = go->y;
    auto rx = makeCell(std::abs(ux)), ry = makeCell(std::abs(uy));
    game->event->waitUntil([self, ux, uy, rx, ry](double dt) {
        auto& s = *self->sprite;
        if (self->isRemoved()) return true;
        if (rx->value <= 0 && ry->value <= 0) {
            s.set_x(std::floor(s.x) + 0.5);
            s.set_y(std::floor(s.y + 0.5));
            return true;
        }
        double mx = 0.05 * ux * dt, my = 0.05 * uy * dt;
        self->move(mx, my);
        rx->value -= std::abs(mx);
        ry->value -= std::abs(my);
        return false;
    });
    return true;
}

// The entity's freeze with its tint and ice, held at its factor while `stillFreezing` is set: the
// base thaws at once (no duration), and this step puts the factor back every frame until the
// controller clears the flag at the end of the player's phase.
void Mob::freeze(double factor, double, rt::Callback<void()> onEnd) {
    if (!canBeFreeze) {
        if (onEnd) onEnd();
        return;
    }
    if (get_freezeFactor() != 1) return;
    stillFreezing = true;
    Fighter::freeze(factor, 0, std::move(onEnd));
    rt::Ref<Mob> self(this);
    event->waitUntil([self, factor](double) {
        if (!self->stillFreezing) return true;
        self->set_freezeFactor(factor);
        return false;
    });
}

}  // namespace ent::t
