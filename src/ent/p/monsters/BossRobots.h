// The flying final boss's robots: the laser robot, which flies out to a point, spins there while
// four faint aiming lines turn with it, fires four beams at right angles for a second and blows
// up, its beams sliding outward; and the gun robot, which hovers round an anchor that its owner
// steers and fires, every 80 to 100 steps, a bullet that flies left across the level.
#pragma once

#include <vector>

#include "ent/p/Mob.h"

#include "h2d/Bitmap.h"
#include "hxd/snd/Channel.h"

namespace ent::p::monsters {

class LaserBot : public Mob {
    QV_CLASS(LaserBot, Mob)
public:
    struct Beam {
        rt::Ref<h2d::Bitmap> l;
        double da = 0;
    };
    double tx = 0, ty = 0;
    rt::Ref<Fighter> owner;
    double time = 0;
    double ang = 0;
    double sp = 0;
    double sc = 0;
    std::vector<Beam> lasers;
    rt::Ref<hxd::snd::Channel> chanLaser;
    double dAng = 0;

    // Waits `delay` seconds before its spin may slow; flies from (x, y) to (tx, ty).
    void construct(double delay, Fighter* owner, double tx, double ty, double x, double y);
    // The factory's form: [delay, owner, tx, ty].
    void construct(const rt::Value& data, double x, double y);
    void update(double dt) override;
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;
    void remove() override;
    void kill();

protected:
    void releaseCallbacks() override;

private:
    void buildBeams();
    void fire();
    void beamHits();
};

class HybridBot : public Mob {
    QV_CLASS(HybridBot, Mob)
public:
    double ox = 0, oy = 0;
    rt::Ref<Fighter> owner;
    double time = 0;
    double dx = 0, dy = 0;
    double vx = 0, vy = 0;

    // Placed at the owner's position + (ax, ay); without an owner at (ax, ay).
    void construct(Fighter* owner, double ax, double ay);
    void update(double dt) override;
    bool canBeHit() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    MobState set_state(MobState s) override;
    void bolt();

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::p::monsters
