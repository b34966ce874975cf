// Objects that change the ground's height under the hero: `Piston`, whose top is a 4 x 4 bridge
// block of the 3D level pressed down by the hero's weight (lit and the script told at the
// bottom, the script told again when it has risen back), driven like a lift by "move"; and
// `AutoPlatform`, which rises out of the water while the hero is near. In a 2D level a piston
// writes no bridge cells.
#pragma once

#include "ent/active/Active.h"

namespace hxd::snd {
class Channel;
}

namespace ent::active {

class Piston : public Active {
    QV_CLASS(Piston, Active)
public:
    double baseZ = 0;  // how far the hero has pressed it, 0 to maxZ
    bool moving = false;
    double maxZ = 0;
    rt::Ref<hxd::snd::Channel> chanPiston;

    Piston();
    ~Piston() override;
    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void activate(bool a) override;
    bool heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) override;
    // Writes the bridge block at the current height (3D levels).
    void setBridge();

protected:
    void releaseCallbacks() override;

private:
    void startSound();
    void stopSound();
    void tellScript();
    // The script's "move": the piston as a lift, by a height at a speed.
    void lift(const rt::Value& value, rt::Callback<void()> onEnd);
};

class AutoPlatform : public Active {
    QV_CLASS(AutoPlatform, Active)
public:
    double baseZ = 0;

    void construct(const rt::String& kind, const rt::String& id, double x, double y);
    void update(double dt) override;
};

}  // namespace ent::active
