/*
 * Raises a shared counter on each call; both arguments go unread.
 */
#include "ent/p/fx/VadidPowerStandIn.h"

namespace ent::p::fx {

void VadidPowerStandIn::construct(Entity*, int32_t) { created++; }

}  // namespace ent::p::fx
