// Stand-in for the death and impact effects of `ent.fx` (smoke puff, 3D death, 2D burst) until they
// land: each call is only counted, nothing shows. The monsters, bombs and projectiles call them here.
#pragma once

#include <cstdint>

namespace ent {
class Entity;
}

namespace ent::z {

struct MobFxStandIn {
    static inline int32_t puffs = 0, deaths = 0, explodes = 0;
    // `ent.fx.Puff` at the position; `first` is its first option.
    static void puff(double x, double y, double z, bool first);
    // `ent.fx.Death` on the entity (3D levels).
    static void death(Entity* e);
    // `ent.fx.Explode` of the entity's picture (2D levels), with its last argument.
    static void explode(Entity* e, double amount, double w = 0, double h = 0);
};

}  // namespace ent::z
