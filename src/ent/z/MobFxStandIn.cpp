/*
 * Each effect bumps its own shared counter and ignores its arguments, even null entities.
 */
#include "ent/z/MobFxStandIn.h"

namespace ent::z {

void MobFxStandIn::puff(double, double, double, bool) { puffs++; }

void MobFxStandIn::death(Entity*) { deaths++; }

void MobFxStandIn::explode(Entity*, double, double, double) { explodes++; }

}  // namespace ent::z
