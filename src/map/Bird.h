// The world maps' flock: `map.Bird`, a top-down monster of the 2D world map with its own
// animations, and `map.Bird3d`, a fighter with a 3D model on the 3D world map. The world map
// steers them through `targetRotation` and wraps them at its edges; they turn towards that
// heading, fly on by themselves and now and then speed up in a short burst. They never hurt or
// block anything.
#pragma once

#include "ent/z/Mob.h"

namespace map {

class Bird : public ent::z::Mob {
    QV_CLASS(Bird, ent::z::Mob)
public:
    bool lock = false;  // a speed burst is running

    // The burst: the speed gained, how fast it is reached and lost; a state change's chance.
    static constexpr double BURST = 0.015, GAIN = 0.0002, LOSS = 0.0001, CHANCE = 0.01;

    void construct(double x, double y, double speed, double rotation);
    void update(double dt) override;
    void set_state(const ent::z::MobState& s) override;
    void updateState(double dt) override;

    // One steering step from rotation r towards t: the turn is the short way round, faster the
    // further off the heading, and snaps onto t within one step. The new rotation.
    static double steer(double r, double t, double dt);
    // Where a newcomer enters a map of W × H cells: from the left or the top, just outside.
    static void entryPoint(double W, double H, double& x, double& y);
    // The speed burst on a queue: up by BURST, a glide of 0.5 to 1.5 s, back down; `done` at
    // its end. `speed` is the fighter's.
    static void burst(WaitEvent& queue, ent::z::Fighter& f, rt::Callback<void()> onGlide, rt::Callback<void()> done);
};

class Bird3d : public ent::z::Fighter {
    QV_CLASS(Bird3d, ent::z::Fighter)
public:
    rt::String state;  // "fly" or "stand"
    bool lock = false;

    void construct(double x, double y, double speed, double rotation);
    void update(double dt) override;
    void stand();
    void fly();
};

}  // namespace map
