// The dynamite (`ent.active.Dynamite`): it drops from the sky, the hero pushes it (the pose after a
// quarter second, the move after 0.7 s) and crushes fighters caught against walls, and the power
// "Vadid" or a bomb's flame blows it up; a fresh one then drops at the start place, waiting while
// the hero stands there.
#pragma once

#include "ent/active/Active.h"

namespace ent::active {

class Dynamite : public Active {
    QV_CLASS(Dynamite, Active)
public:
    bool explode = false;
    double startX = 0, startY = 0;
    bool waitHeroGoOut = false;

    void construct(const rt::String& kind, const rt::String& id, double x, double y);
    void update(double dt) override;
    bool powerAction(const rt::String& power, int32_t level, Continuation next) override;
    bool pushAction(double t) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    // Sets it off: the dynamite blast, and a new dynamite at the start place.
    virtual void doExplode();
    // The one built in its place by the last explosion, for tests.
    rt::Ref<Dynamite> replacement;

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::active
