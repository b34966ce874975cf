// Stand-in until the allies' powers in platform mode land (`ent.p.fx.DezaPower`, `VadidPower`,
// `RarizaPower`): the platform hero's `unlockSpecial` starts them; the stand-in only counts them.
#pragma once

#include <cstdint>

#include "rt/String.h"

namespace ent {
class Entity;
}

namespace ent::p::fx {

struct AlliesPowersStandIn {
    static inline int created = 0;  // for tests
    static inline rt::String last;
    static void construct(const rt::String& ally, Entity* owner, int32_t level);
};

}  // namespace ent::p::fx
