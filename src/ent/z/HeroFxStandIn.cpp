/*
 * All three bodies are empty, so a call has no effect.
 */
#include "ent/z/HeroFxStandIn.h"

namespace ent::z::herofx {

void swordTrail(Entity*) {}
void impact(Entity*, double, double) {}
void explode(double, double, double) {}

}  // namespace ent::z::herofx
