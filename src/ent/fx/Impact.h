// The hit spark where a blow lands (`ent.fx.Impact`): construct(x, y, source) puts it 0.7 above
// the ground under the source; it plays once and removes itself.
#pragma once

#include "ent/fx/TimedFx.h"

namespace ent::fx {

class Impact : public TimedFx {
    QV_CLASS(Impact, TimedFx)
public:
    void construct(double x, double y, Entity* source);
};

}  // namespace ent::fx
