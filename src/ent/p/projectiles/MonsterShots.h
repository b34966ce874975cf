// The projectiles platform monsters fire at the hero: rolling rocks (`Rock`, `BigRock`) that
// bounce, roll, fade and reverse at walls; the woodlouse's pike, the egg, the shell's shard and
// the totem's bullet that fly straight; the pustule's blobs that scatter and fall; the eye-bat's
// bolt on an arc aimed at the hero, with its trail of sparks; the cherry's bolts (two straight
// forms and a homing one). Each hurts the hero with itself as attacker and its weapon copy.
#pragma once

#include <vector>

#include "ent/p/Projectile.h"
#include "h2d/SpriteBatch.h"

namespace ent::p::projectiles {

// The rolling rocks' shared frame: bounce, roll and fade, "Kill" cells, the hero, walls.
class RollingRock : public Projectile {
    QV_CLASS(RollingRock, Projectile)
public:
    double cpt = 0;  // resting time
    double zAcc = 0;

    void construct(ProjectileKind::Tag k, Entity* owner, double x, double y);
    void update(double dt) override;
    void updateZ(double dt);
    // Lava splash in a lava trigger, else a burst; then removal.
    void kill();

protected:
    double fadeAfter = 300, killDepth = 0.8, ahead = 0.3;
    // Whether the rock faces right.
    bool facingRight() const;
    virtual void afterRoll() {}
};

class Rock : public RollingRock {
    QV_CLASS(Rock, RollingRock)
public:
    void construct(Entity* owner, double x, double y);
};

class BigRock : public RollingRock {
    QV_CLASS(BigRock, RollingRock)
public:
    double lifetime = 0;
    void construct(Entity* owner, int32_t lifetime, double x, double y);
    // The point lies in the hit box of one of the game's lifts.
    bool onLift(double x, double y);

protected:
    void afterRoll() override;
};

class CloportePike : public Projectile {
    QV_CLASS(CloportePike, Projectile)
public:
    double cpt = 0;
    void construct(Entity* owner, double x, double y, double angle);
    void update(double dt) override;
};

class EggBolt : public Projectile {
    QV_CLASS(EggBolt, Projectile)
public:
    double cpt = 0, ang = 0;
    void construct(Entity* owner, double x, double y, double angle);
    void update(double dt) override;
};

class ShellBolt : public Projectile {
    QV_CLASS(ShellBolt, Projectile)
public:
    double cpt = 0, ang = 0;
    void construct(Entity* owner, double x, double y, double angle);
    void update(double dt) override;
};

class RockBullet : public Projectile {
    QV_CLASS(RockBullet, Projectile)
public:
    double ang = 0, cpt = 0;
    void construct(Entity* owner, double x, double y);
    void update(double dt) override;
};

class PustuleBolt : public Projectile {
    QV_CLASS(PustuleBolt, Projectile)
public:
    double ang = 0, dy = 0, cpt = 0;
    int32_t size = 0;
    double oldx = 0, oldy = 0;
    void construct(Entity* owner, std::optional<int32_t> size, double x, double y);
    void update(double dt) override;
    void explode();
};

class EyeBatBolt : public Projectile {
    QV_CLASS(EyeBatBolt, Projectile)
public:
    struct Spark {
        rt::Ref<h2d::BatchElement> bmp;
        double speed = 0, dz = 0, t = 0;
    };
    bool kill = false;
    rt::Ref<h2d::SpriteBatch> s;
    rt::Ref<h2d::Tile> tile;
    std::vector<Spark> parts;
    double a = 0, pow = 0, ox = 0, oy = 0, tx = 0, ty = 0, scale = 1;
    bool hasGravity = true;
    double t = 0, sp = 0.05;

    void construct(Entity* owner, std::optional<bool> gravity, double x, double y);
    void update(double dt) override;
    void remove() override;
    // The launch power whose arc at angle `a` meets the offset (dx, dy), by bisection, capped at 40.
    double calcPow(double dx, double dy) const;
    void updateParts(double dt);

private:
    void burst(double density);
};

class CherryBolt : public Projectile {
    QV_CLASS(CherryBolt, Projectile)
public:
    double cpt = 0;
    double vx = 0, vy = 0;    // flight direction of the homing form
    double sp = 0;            // acceleration or steering strength
    double ox = 0;            // aim offset
    int32_t min = 0;          // homing delay
    int32_t id = 0;           // form
    double a = 0;
    void construct(Entity* owner, std::optional<int32_t> form, double x, double y);
    void update(double dt) override;

private:
    void burst();
};

}  // namespace ent::p::projectiles
