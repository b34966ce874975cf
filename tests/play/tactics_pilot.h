// What the tactics battles' keyboard pilots share: the board's cursor tapped towards a cell, and
// the cell a unit walks to beside a fighter.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "ent/t/Fighter.h"
#include "logic/TacticsIA.h"
#include "play/harness.h"

namespace tactics_pilot {

// Taps the arrow that moves the cursor towards (x, y), along x first; true, and no tap, once the
// cursor is on it.
inline bool cursorTo(play::KeyTaps& keys, logic::TacticsIA& ia, int32_t x, int32_t y) {
    if (ia.cx < x) keys.tap(SDLK_RIGHT);
    else if (ia.cx > x) keys.tap(SDLK_LEFT);
    else if (ia.cy < y) keys.tap(SDLK_DOWN);
    else if (ia.cy > y) keys.tap(SDLK_UP);
    else return true;
    return false;
}

// The cell unit `u` walks to, searched beside the fighters given to `beside`: of the cells next to
// them that its flood reaches and no other fighter holds, the one of the lowest flood value (the
// first such in the order given); where the unit stands while none is found.
struct Goal {
    logic::TacticsIA& ia;
    const ent::t::Fighter& u;
    logic::tactics::Cell cell{u.get_px(), u.get_py()};
    int best = 1000;

    bool found() const { return best < 1000; }

    void beside(const ent::t::Fighter& m) {
        static const int d[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
        for (auto& s : d) {
            int32_t x = m.get_px() + s[0], y = m.get_py() + s[1];
            int v = flood(x, y);
            if (free(x, y) && v < best) best = v, cell = {x, y};
        }
    }

private:
    int flood(int32_t x, int32_t y) const { return ia.pathFind.get(int64_t(x) + int64_t(y) * ia.width); }
    bool free(int32_t x, int32_t y) const {
        if (flood(x, y) < 1) return false;
        for (auto& o : ia.fighters)
            if (o.get() != &u && o->get_px() == x && o->get_py() == y) return false;
        return true;
    }
};

}  // namespace tactics_pilot
