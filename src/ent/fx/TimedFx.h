// The base of the effect entities that play their kind's "move" once on a 3D model sprite and
// remove themselves at its end (impact and death), keeping full pace while time is stopped.
#pragma once

#include "ent/Entity.h"
#include "ent/fx/EndLink.h"

namespace ent::fx {

class TimedFx : public Entity {
    QV_CLASS(TimedFx, Entity)
public:
    void init() override;
    void update(double dt) override;

private:
    EndLink endLink;  // the end of its animation removes it
};

}  // namespace ent::fx
