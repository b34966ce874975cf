/*
 * Starts the effect at the given point, then sets its height from the level's ground under the
 * source, or from 0 without a level.
 */
#include "ent/fx/Impact.h"

#include "game/Game.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::fx {

QV_REFLECT(ent::fx::Impact, "ent.fx.Impact") {}

void Impact::construct(double x, double y, Entity* source) {
    Entity::construct(EntityKind::of(FxKind::FxImpact), x, y);
    set_rotation(0);
    auto& s = *source->sprite;
    double h = game && game->level ? game->level->getHeight(s.x, s.y, s.get_z()) : 0;
    sprite->set_z(h + 0.7);
}

}  // namespace ent::fx
