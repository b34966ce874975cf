// The lake boss Jabba's three projectiles (3D levels only). `JabbaMeteor` rises from his body,
// hangs, flies to a marked point and bursts there (or, for one meteor of a volley, drops a ball).
// `JabbaBall` lies on the ground as a hazard; the hero's sword sends it back (`hurtBy`), and a
// returned ball that reaches the boss hurts him: the only way to stun him. `JabbaBreathe` is one
// particle of his fire breath: it flies, falls, lies flat and spreads, and burns without pushing.
#pragma once

#include <optional>

#include "ent/z/Projectile.h"
#include "game/Sprite3d.h"
#include "h3d/Vector.h"

namespace ent::z::projectiles {

class JabbaMeteor : public Projectile {
    QV_CLASS(JabbaMeteor, Projectile)
public:
    double zAcc = 0;
    bool ground = false;  // reached the ground: bursts on the next update
    double wait = 0;      // steps before it starts towards its target
    double sleep = 0;     // steps it hangs at the top of its climb
    bool goUp = true;
    double tx = 0, ty = 0;
    double ray = 1;  // blast radius
    rt::Ref<Sprite3d> zone;  // the target marker
    bool canExplode = true;  // false: it drops a ball

    void construct(const rt::Ref<Entity>& owner, std::optional<double> sleep, double x, double y, double tx, double ty);
    void update(double dt) override;
    void remove() override;
    void explode();
};

class JabbaBall : public Projectile {
    QV_CLASS(JabbaBall, Projectile)
public:
    double ang = 0;
    double zAcc = 0;
    bool ground = false;
    double wait = 0;
    bool heroShoot = false;  // sent back by the sword: it now hits the boss
    double clear = 60;       // steps it survives under water

    void construct(const rt::Ref<Entity>& owner, double x, double y);
    void update(double dt) override;
    void hurtBy(const rt::Ref<Entity>& attacker);
    void explode();
};

class JabbaBreathe : public Projectile {
    QV_CLASS(JabbaBreathe, Projectile)
public:
    rt::Ref<h3d::Vector> vect;
    double zAcc = 0;
    double sc = 0;  // growth still to come
    double max = 0;
    bool onGround = false;
    double clear = 0;

    void construct(const rt::Ref<h3d::Vector>& vect, const rt::Ref<Entity>& owner, double x, double y, double z);
    void update(double dt) override;
    void spread(double dt);
};

}  // namespace ent::z::projectiles
