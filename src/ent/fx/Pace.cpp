#include "ent/fx/Pace.h"

#include "game/Game.h"

namespace ent::fx {

double effectStep(const Game* g, double dt) {
    // A speed of 0 would stop the effect for good; it then keeps the world's step.
    if (g && g->stopTime && g->speed > 0) return dt / g->speed;
    return dt;
}

}  // namespace ent::fx
