// Stand-in until the final boss's room objects land: the lightning plate
// (`ent.z.objects.LightningPlate`) that `map.ZFinalBoss` lights near the hero. It keeps its own
// `active` flag, which the room switches off and `activate` switches on.
#pragma once

#include "ent/Entity.h"

namespace ent::z::objects {

class LightningPlate : public Entity {
    QV_CLASS(LightningPlate, Entity)
public:
    bool active = true;
    void construct(double x, double y);
    void activate() { active = true; }
};

}  // namespace ent::z::objects
