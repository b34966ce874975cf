// Stand-in until the forest's fairy lands: sent out by the hero's "Fairy" power in the present, it
// flies nowhere and gives the locked hero back after a second, as the fairy does when it returns.
#pragma once

namespace ent::z {
class Hero;
}

namespace ent::z::sylves {

struct FairyStandIn {
    static inline int created = 0;  // for tests
    static void send(Hero& hero, double x, double y);
};

}  // namespace ent::z::sylves
