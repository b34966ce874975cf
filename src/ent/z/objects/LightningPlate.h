// A floor sign of the final boss's room (`ent.z.objects.LightningPlate`): a tile of the floor that
// glows as the hero comes near, fully under his feet, keeps its glow 20 steps after he leaves and
// then fades. The room (`map.ZFinalBoss`) makes and re-lights the signs around the hero and retires
// those far from him (`active` false): a retired sign removes itself once faded out and frees its
// cell in the room's grid of signs.
#pragma once

#include "ent/Entity.h"

namespace ent::z::objects {

class LightningPlate : public Entity {
    QV_CLASS(LightningPlate, Entity)
public:
    double cooldown = 0;  // steps before the glow may fade
    double power = 0;     // the glow's target, 0 to 1
    bool active = true;   // kept lit by the room
    double cpt = 0;       // shimmer phase

    void construct(double x, double y);
    void update(double dt) override;
    void activate();

    // The glow's target for a hero at squared distance d2: 1 − d2 ÷ 5.
    static double glowFor(double d2) { return 1 - d2 / 5; }
};

}  // namespace ent::z::objects
