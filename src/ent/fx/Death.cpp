/*
 * Places a one-shot burst at the source's sprite and sizes it by period and game mode.
 */
#include "ent/fx/Death.h"

#include <algorithm>
#include <cmath>

#include "game/Game.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::Death, "ent.fx.Death") {}

// A 1 × 1 box gives sqrt(1.2), about 1.1; a 0.5 × 0.4 box gives 0.77 and is raised to 0.8.
double Death::burstScale(double w, double h) { return std::max(std::sqrt(std::max(w, h) * 1.2), 0.8); }

void Death::construct(Entity* source) {
    auto& s = *source->sprite;
    Entity::construct(EntityKind::of(FxKind::FxDeath), s.x, s.y);
    set_rotation(0);
    bool futur = game && game->state && game->state->currentTime == 2;
    if (!futur) sprite->set_blendMode(Sprite::BlendMode::Alpha);
    if (futur) {
        auto& b = *source->collideBounds;
        sprite->setScale(burstScale(b.xMax - b.xMin, b.yMax - b.yMin));
    }
    if (game && game->mode == Game::Shooter) {
        sprite->set_z(s.get_z());
        // Doubles whatever scale was set above, so it must come after setScale; x then copies y.
        sprite->set_scaleY(sprite->get_scaleY() * 2);
        sprite->set_scaleX(sprite->get_scaleY());
    } else {
        sprite->set_z(game && game->level ? game->level->getHeight(s.x, s.y, s.get_z()) : 0);
    }
}

}  // namespace ent::fx
