// Stand-ins for the effects the top-down hero starts (sword trail, impact, block burst, boat
// wake) until the effect classes land: they show nothing, and the wake counts its particles.
#pragma once

#include "rt/Object.h"

namespace ent {
class Entity;
}

namespace ent::z::herofx {

void swordTrail(Entity* hero);
// An impact on the hero at the point (x, y) in tiles.
void impact(Entity* hero, double x, double y);
// The burst of a blocked blow at (x, y, z).
void explode(double x, double y, double z);

// The boat's wake.
class Sillage : public rt::Object {
public:
    int parts = 0;
    void construct() {}
    void addPart() { parts++; }
    void update(double) {}
    void remove() {}
};

}  // namespace ent::z::herofx
