// The base of the effect entities that play their kind's "move" once on a 3D model sprite and
// remove themselves at its end (impact and death), keeping full pace while time is stopped.
#pragma once

#include "ent/Entity.h"

namespace ent::fx {

class TimedFx : public Entity {
    QV_CLASS(TimedFx, Entity)
public:
    void init() override;
    void update(double dt) override;
};

}  // namespace ent::fx
