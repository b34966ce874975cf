/*
 * Adds the seconds to one total shared by all callers, ignoring the sprite.
 */
#include "ent/fx/ModelAnimStandIn.h"

#include "game/Sprite.h"

namespace ent::fx {

void ModelAnimStandIn::advance(Sprite&, double seconds) { advanced += seconds; }

}  // namespace ent::fx
