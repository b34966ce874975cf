// The ice guardian's power sequence (`ent.fx.SkadiPower`, "past" resources): construct(ally
// handle, guardian handle, onEnd). The guardian narrows and stretches up as it fades; the ally
// takes the power with a charge animation and ten light pulses before onEnd.
#pragma once

#include "ent/fx/GuardianPower.h"

namespace ent::fx {

class SkadiPower : public GuardianPower {
    QV_CLASS(SkadiPower, GuardianPower)
public:
    void construct(rt::Ref<logic::ScriptEntity> ally, rt::Ref<logic::ScriptEntity> invoc, rt::Callback<void()> onEnd);
    void getPower() override;

protected:
    void glowColour(double s) override;
    void fadeStep(double dt, bool first) override;
};

}  // namespace ent::fx
