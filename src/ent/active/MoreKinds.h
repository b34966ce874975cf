// The factory rows of the doors, rails and carts, pushable blocks, power-reactive objects, set
// pieces, ghost rocks, pistons, pillars, portals and emitters: `Active::create` asks here first.
#pragma once

#include "ent/active/Active.h"

namespace ent::active {

// The object of that kind when one of these classes builds it, else null.
rt::Ref<Active> createMoreKinds(const rt::String& kind, const rt::Value& value, double x, double y, const rt::String& id);

}  // namespace ent::active
