/*
 * Counts each call and remembers the ally's name from the latest one.
 */
#include "ent/p/fx/AlliesPowersStandIn.h"

namespace ent::p::fx {

void AlliesPowersStandIn::construct(const rt::String& ally, Entity*, int32_t) {
    created++;
    last = ally;
}

}  // namespace ent::p::fx
