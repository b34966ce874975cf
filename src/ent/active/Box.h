// The box (`ent.active.Box`): the action button opens it and runs its action script; opening one
// box sets bit 0 of the hero's flags, and from then on every box is removed as soon as it is built.
#pragma once

#include "ent/active/Active.h"

namespace ent::active {

class Box : public Active {
    QV_CLASS(Box, Active)
public:
    rt::String item;  // the level's value; kept, not read
    bool waiting = false;

    void construct(const rt::String& item, const rt::String& id, double x, double y);
    void activate(bool a) override;
    bool heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) override;
};

}  // namespace ent::active
