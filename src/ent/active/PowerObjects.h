// The objects that answer a power or the hero's hand rather than a push: `Freezable` water that
// the power "Rariza" freezes into a walkable floe, `Sand` that any power blows away (then its
// action script runs) and `Deflector`, a mirror turned a quarter turn by the action button or the
// sword.
#pragma once

#include "ent/active/Active.h"

namespace ent::active {

class Freezable : public Active {
    QV_CLASS(Freezable, Active)
public:
    double time = 0;  // phase of the floe's bobbing

    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void update(double dt) override;
    bool powerAction(const rt::String& power, int32_t level, Continuation next) override;
    void activate(bool a) override;

private:
    void frozen();
};

class Sand : public Active {
    QV_CLASS(Sand, Active)
public:
    bool disappear = false;
    double alpha = 1;  // kept here: a sprite's alpha stops at 0 and the fade ends below it

    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    bool heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) override;
    bool powerAction(const rt::String& power, int32_t level, Continuation next) override;
    // One step of the blow-away; true once the heap is gone.
    bool blowStep(double dt);
};

class Deflector : public Active {
    QV_CLASS(Deflector, Active)
public:
    void construct(const rt::String& kind, const rt::String& id, const rt::Value& value, double x, double y);
    void update(double dt) override;
    void heroHit() override;
    bool heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) override;
    // An angle brought into (-pi, pi].
    static double wrap(double a);

private:
    void turn();
};

}  // namespace ent::active
