/*
 * Grows a fading ring and hurts the fighters inside it until its growth runs low. The callback
 * holds the sprite and the shared scale and growth, not this object, so the ring can outlive it.
 */
#include "ent/fx/Expand.h"

#include <cmath>

#include "ent/Damage.h"
#include "ent/FighterBase.h"
#include "ent/fx/SpriteFx.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::Expand, "ent.fx.Expand") {}

void Expand::construct(double x, double y) {
    game = Game::inst.get();
    auto s = playFrames(squareFrames("shoot/past/fx/expand.png"), x, y, true, std::nullopt, false);
    auto st = std::make_shared<std::pair<double, double>>(1.0, 0.3);  // scale, growth
    Game* g = game;
    g->event->waitUntil([g, s, st, x, y](double dt) {
        auto& [sc, gr] = *st;
        gr *= std::pow(0.95, dt);
        sc += gr;
        s->setScale(sc);
        s->set_alpha(s->get_alpha() - 0.05 * dt);
        auto fighters = g->fighters;
        for (auto& f : fighters) {
            double dx = f->sprite->x - x, dy = f->sprite->y - y;
            // The reach is half the scale: about 0.64 after the first step of 1 and 2.4 on the
            // last.
            if (std::sqrt(dx * dx + dy * dy) < sc / 2)
                f->hurt(rt::create<Damage>(50, x, y).get(), Const::defaultWeapon(0));
        }
        // Tested after the hurting, so the last step still does damage.
        if (gr < 0.1) {
            s->remove();
            return true;
        }
        return false;
    });
}

}  // namespace ent::fx
