// Stand-in until the platform mode's allies land: the platform form of Vadid's power
// (`ent.p.fx.VadidPower`), which the top-down hero builds while the game forces the platform
// style. It only counts its calls.
#pragma once

#include <cstdint>

namespace ent {
class Entity;
}

namespace ent::p::fx {

struct VadidPowerStandIn {
    static inline int created = 0;  // for tests
    static void construct(Entity* owner, int32_t level);
};

}  // namespace ent::p::fx
