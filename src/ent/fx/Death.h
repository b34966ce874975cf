// The death burst of a monster or of the shoot-em-up hero (`ent.fx.Death`): construct(source)
// at the source's position, scaled to the source's box in the futur period and doubled in the
// shoot-em-up; it plays once and removes itself.
#pragma once

#include "ent/fx/TimedFx.h"

namespace ent::fx {

class Death : public TimedFx {
    QV_CLASS(Death, TimedFx)
public:
    void construct(Entity* source);
    // The futur burst's scale for a source box of w × h tiles.
    static double burstScale(double w, double h);
};

}  // namespace ent::fx
