// The rock generator (`ent.active.RockGenerator`): never drawn, it drops a falling rock every 3 to
// 6 seconds while the hero walks in the strip below it (5 tiles either side, `maxY` tiles down).
#pragma once

#include "ent/active/Active.h"

namespace ent::active {

class RockGenerator : public Active {
    QV_CLASS(RockGenerator, Active)
public:
    double genTime = 0;
    int32_t maxY = 30;

    void construct(const rt::String& kind, const rt::Value& value, const rt::String& id, double x, double y);
    // Runs no base update: the generator has no animation nor queue of its own to run.
    void update(double dt) override;
};

}  // namespace ent::active
