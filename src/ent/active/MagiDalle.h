// The light plate of the 3D levels (`ent.active.MagiDalle`): a floor tile whose brightness shows
// its state (1 dark, 2 lit and shimmering), showing one fifth by one fifth of a picture, and laying
// a walkable surface over the 3 x 3 cells around it. "light" moves its brightness under the script.
#pragma once

#include "ent/active/Active.h"

namespace ent::active {

class MagiDalle : public Active {
    QV_CLASS(MagiDalle, Active)
public:
    bool autoLight = false;
    double targetLight = 1;

    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void activate(bool a) override;
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    bool heroAction(rt::Callback<void()>, rt::Callback<void()>) override { return false; }

    double brightness();
    void setBrightness(double c);
};

}  // namespace ent::active
