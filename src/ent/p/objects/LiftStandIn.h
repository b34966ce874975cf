// Stand-ins until the platform objects land: the lift (`ent.p.objects.Lift`) and the falling rock
// (`ent.p.objects.FallingRock`) that platform levels build from their triggers. They only keep
// their arguments, so that the level's build can be checked.
#pragma once

#include "ent/Entity.h"

namespace ent::p::objects {

class Lift : public Entity {
    QV_CLASS(Lift, Entity)
public:
    int32_t cx = 0, cy = 0, size = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double liftSpeed = 0, sleep = 0;
    void construct(int32_t cx, int32_t cy, int32_t size, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double speed,
                   double sleep);
};

class FallingRock : public Entity {
    QV_CLASS(FallingRock, Entity)
public:
    double delay = 0;
    void construct(double x, double y, double delay);
};

}  // namespace ent::p::objects
