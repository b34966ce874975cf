// The final boss's shots in the platform mode: star bolts with four flight patterns (an orbit that
// wraps round the screen, a wavy line, a shot that bursts into eight small bolts at its target,
// a straight one), the small bolts, homing missiles that stop steering near the hero, and meteors
// that pass through ground until they near their target and then explode on it. Explosions finish
// while time is stopped.
#pragma once

#include "ent/p/Projectile.h"

namespace ent::p::projectiles {

class HybridBolt : public Projectile {
    QV_CLASS(HybridBolt, Projectile)
public:
    double ta = 0, ang = 0, dist = 0, life = 0;
    int32_t type = 0;
    double tx = 0, ty = 0, sleep = 15, cpt = 0;
    bool soundPlayed = false;

    // b and c by pattern: 0 orbit radius and angle, 1 and 3 - and angle, 2 the target point.
    void construct(Entity* owner, std::optional<int32_t> pattern, double x, double y, double b, double c, double delay);
    void update(double dt) override;
    void explode();
};

class HybridBoltSmall : public Projectile {
    QV_CLASS(HybridBoltSmall, Projectile)
public:
    double life = 180;
    void construct(Entity* owner, double x, double y, double angle);
    void update(double dt) override;
};

class HybridMissile : public Projectile {
    QV_CLASS(HybridMissile, Projectile)
public:
    double ang = 0, time = 300;
    bool canRotate = true;
    void construct(Entity* owner, double x, double y);
    void update(double dt) override;
    // One steering step: grow in, then turn towards the hero until within 4 tiles; then fly.
    bool steer(double dt, double& grow);
};

class HybridMeteor : public Projectile {
    QV_CLASS(HybridMeteor, Projectile)
public:
    double tx = 0, ty = 0, ang = 0, ds = 0;
    bool canExplode = false;
    double time = 0;
    void construct(const rt::String& anim, Entity* owner, double x, double y, double angle, double tx, double ty);
    void update(double dt) override;
    void play(const rt::String& name, std::optional<Sprite::PlayOptions> options = std::nullopt) override;
};

// The explosion advanced by hand while time is stopped; true while "explode" plays.
bool advanceExplosion(Entity& e, double dt);

}  // namespace ent::p::projectiles
