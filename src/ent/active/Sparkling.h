// The hidden sparkle (`ent.active.Sparkling`, kind "Sparkling"): an item lying on the ground that
// shows itself only in short random twinkles, takes no part in collisions and gives its item (or
// runs its action script) when the hero presses the action button at it; collected for good.
#pragma once

#include "ent/active/Active.h"

namespace ent::active {

class Sparkling : public Active {
    QV_CLASS(Sparkling, Active)
public:
    rt::String item;  // the level's value as text; null for none

    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void activate(bool a) override;
    void update(double dt) override;
    bool heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) override;
};

}  // namespace ent::active
