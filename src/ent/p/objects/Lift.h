// Moving scenery of the platform levels: the lift (`ent.p.objects.Lift`) that shuttles between
// the two ends of its trigger rectangle and carries what lands on it, the falling rock ledge
// (`ent.p.objects.FallingRock`) that shakes under the hero, drops and comes back, and the
// stalactite (`ent.p.objects.Stalactite`) that falls, hurts the hero once and shatters. None of
// them joins the game's colliding entities: lifts and ledges hold their riders by placing them.
#pragma once

#include "ent/Entity.h"
#include "ent/p/Fighter.h"

namespace ent::p::objects {

class Lift : public Entity {
    QV_CLASS(Lift, Entity)
public:
    int32_t size = 0;
    int32_t sx = 0, sy = 0, ex = 0, ey = 0;
    int32_t sign = 1;  // +1 towards the end point, -1 towards the start
    double wait = 0;   // pause left, in sixtieths
    bool vertical = false;
    double speed = 0;  // tiles per sixtieth
    double sleep = 0;  // pause at each end, in seconds
    bool hasHero = false;
    rt::Callback<void()> onChange;  // called each time the lift reverses at an end

    // The position and path in tiles, speed in tiles per second, sleep in seconds.
    void construct(int32_t x, int32_t y, int32_t size, int32_t sx, int32_t sy, int32_t ex, int32_t ey, double speed,
                   double sleep);
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;

protected:
    void releaseCallbacks() override;
};

class FallingRock : public Entity {
    QV_CLASS(FallingRock, Entity)
public:
    bool hasHero = false;
    bool countDown = false;
    bool fall = false;
    double time = 0;
    double tmax = 0;  // the trigger's delay times 600
    double sx = 0, sy = 0;
    double zAcc = 0;
    bool hide = false;

    void construct(double x, double y, double delay);
    void update(double dt) override;
    virtual void updateZ(double dt);
    void reset();
    // Hides the fallen rock at home until the hero is far away or 300 sixtieths have passed.
    void wait();
};

class Stalactite : public Fighter {
    QV_CLASS(Stalactite, Fighter)
public:
    double time = 0;  // before it collides with the level: 50 to 100
    bool stopCollide = true;
    double sleep = 0;
    bool hitted = false;

    void construct(double x, double y, double sleep);
    bool move(double dx, double dy) override;
    void update(double dt) override;
    void updateZ(double dt) override;
    int32_t get_totalDrops();
    void explode();
};

}  // namespace ent::p::objects
