// The wind guardian's power sequence (`ent.fx.PazuPower`, "present" resources): construct(ally
// handle, guardian handle, onEnd). A "WindGardian" figure stands in for the hidden guardian and
// plays its disappearance; the ally takes the power with its "victory" before onEnd.
#pragma once

#include "ent/fx/GuardianPower.h"

namespace ent::fx {

class PazuPower : public GuardianPower {
    QV_CLASS(PazuPower, GuardianPower)
public:
    void construct(rt::Ref<logic::ScriptEntity> ally, rt::Ref<logic::ScriptEntity> invoc, rt::Callback<void()> onEnd);
    void getPower() override;

protected:
    void glowColour(double s) override;
    void fadeStep(double dt, bool first) override;
};

}  // namespace ent::fx
